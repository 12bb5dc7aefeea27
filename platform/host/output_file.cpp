/*
 * Writes a file under a temporary name beside its target and renames it over the target once every
 * byte is known to be out. open() has examine() resolve links and sort the path into new, regular
 * or in place, then createBeside() makes the temporary file; finish() flushes, closes, and renames
 * or removes it. Devices and pipes skip the temporary file and are written directly. Each step
 * that fails leaves its reason in why_, and an object can be opened again after finish() or
 * abandon().
 */
#include "platform/host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// Nothing at the path, a regular file to replace, or something that can only be written where it
// stands.
enum class Target { kNew, kRegular, kInPlace };

void say(char* why, size_t whySize, const char* format, ...) __attribute__((format(printf, 3, 4)));
void say(char* why, size_t whySize, const char* format, ...) {
  // Callers that want no reason may pass a null or empty buffer.
  if (why == nullptr || whySize == 0) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(why, whySize, format, args);
  va_end(args);
}

// The folder part of `path` ("." when it has none) into `folder`.
bool folderOf(const char* path, char* folder, size_t size) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return std::snprintf(folder, size, ".") > 0;
  // The root keeps its slash: "/x" gives "/", while "a/b" gives "a".
  const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
  if (length >= size) return false;
  std::memcpy(folder, path, length);
  folder[length] = '\0';
  return true;
}

// What stands at `path`, with a link followed to the file it names (written
// into `target`); false with the reason when it cannot be written.
bool examine(const char* path, char* target, size_t targetSize, Target* kind, mode_t* mode, char* why, size_t whySize) {
  if (path == nullptr || path[0] == '\0') {
    say(why, whySize, "no file name");
    return false;
  }
  const size_t length = std::strlen(path);
  if (path[length - 1] == '/') {
    say(why, whySize, "it names a folder, not a file");
    return false;
  }
  if (length >= targetSize || length >= PATH_MAX) {
    say(why, whySize, "the name is too long");
    return false;
  }
  std::memcpy(target, path, length + 1);
  struct stat st {};
  if (::lstat(path, &st) != 0) {
    // ENOTDIR passes as a new file so that the folder test below can name the culprit: for "a/b"
    // where "a" is a file, it reports that 'a' is not a folder.
    if (errno != ENOENT && errno != ENOTDIR) {
      say(why, whySize, "%s", std::strerror(errno));
      return false;
    }
    *kind = Target::kNew;
    *mode = 0;
  } else {
    if (S_ISLNK(st.st_mode)) {
      char resolved[PATH_MAX];
      // stat() overwrites the link's own details, so the type and mode tests below judge the file
      // it leads to.
      if (::stat(path, &st) != 0 || ::realpath(path, resolved) == nullptr) {
        say(why, whySize, "it is a link to nothing");
        return false;
      }
      if (std::strlen(resolved) >= targetSize) {
        say(why, whySize, "the name is too long");
        return false;
      }
      std::strcpy(target, resolved);
    }
    if (S_ISDIR(st.st_mode)) {
      say(why, whySize, "it is a folder");
      return false;
    }
    *mode = st.st_mode & 07777;
    // Returns before the folder checks, because nothing is created beside such a target.
    if (!S_ISREG(st.st_mode)) {
      *kind = Target::kInPlace;
      return true;
    }
    *kind = Target::kRegular;
    // Renaming needs only the folder's permission and would replace a read-only file, so the
    // file's own permission is asked for here.
    if (::access(target, W_OK) != 0) {
      say(why, whySize, "the file is read-only");
      return false;
    }
  }
  // A new file goes beside the target, so its folder must take one.
  char folder[PATH_MAX];
  if (!folderOf(target, folder, sizeof folder)) {
    say(why, whySize, "the name is too long");
    return false;
  }
  struct stat folderStat {};
  if (::stat(folder, &folderStat) != 0) {
    say(why, whySize, "the folder '%s' does not exist", folder);
    return false;
  }
  if (!S_ISDIR(folderStat.st_mode)) {
    say(why, whySize, "'%s' is not a folder", folder);
    return false;
  }
  if (::access(folder, W_OK | X_OK) != 0) {
    say(why, whySize, "the folder '%s' cannot be written", folder);
    return false;
  }
  return true;
}

// A name beside `target` that no file holds yet, created and opened; -1 with errno set.
int createBeside(const char* target, mode_t mode, char* temporary, size_t size) {
  // Moves on with each attempt and each call, so one process doesn't try the same name twice in a
  // row; the process number keeps programs apart. Process 4242 starts with "a.png.4242-0.part" for
  // "a.png".
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int written =
        std::snprintf(temporary, size, "%s.%ld-%u.part", target, static_cast<long>(::getpid()), serial++);
    if (written < 0 || static_cast<size_t>(written) >= size) {
      errno = ENAMETOOLONG;
      return -1;
    }
    // O_EXCL makes the call fail when the name is taken, even by a link, so another's file is
    // never opened. The umask narrows 0666.
    const int fd = ::open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // A file that is replaced keeps its permissions.
      if (mode != 0) (void)::fchmod(fd, mode);
      return fd;
    }
    // Only a taken name is worth another try; a full disk or a refused folder would fail again.
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

// Runs the same examination as open() and drops the result but for the reason. It describes this
// moment only, so open() examines the path again.
bool outputPathCheck(const char* path, char* why, size_t whySize) {
  char target[PATH_MAX];
  Target kind;
  mode_t mode;
  return examine(path, target, sizeof target, &kind, &mode, why, whySize);
}

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::open(const char* path) {
  // Must come before target_ and temporary_ are overwritten, since it removes the earlier file by
  // those names. It may also set why_, which is therefore cleared after it.
  abandon();
  why_[0] = '\0';
  Target kind;
  mode_t mode = 0;
  if (!examine(path, target_, sizeof target_, &kind, &mode, why_, sizeof why_)) return false;
  inPlace_ = kind == Target::kInPlace;
  targetExisted_ = kind == Target::kRegular;
  int fd = -1;
  if (inPlace_) {
    // Never created nor truncated; a pipe that no program reads is refused
    // rather than waited on.
    fd = ::open(target_, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      say(why_, sizeof why_, "%s", errno == ENXIO ? "no program reads it" : std::strerror(errno));
      return false;
    }
    // Only the opening must not wait. With the flag left on, a full pipe would fail a write
    // instead of holding it until the reader catches up.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  } else {
    fd = createBeside(target_, targetExisted_ ? mode : 0, temporary_, sizeof temporary_);
    if (fd < 0) {
      say(why_, sizeof why_, "no new file can be made beside it: %s", std::strerror(errno));
      return false;
    }
  }
  // On success the stream owns the descriptor and fclose() closes it; on failure it is closed by
  // hand.
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    say(why_, sizeof why_, "%s", std::strerror(errno));
    ::close(fd);
    if (!inPlace_) ::unlink(temporary_);
    return false;
  }
  return true;
}

bool OutputFile::finish(bool whole) {
  if (file_ == nullptr) {
    // The reason a failed open() left is kept.
    if (why_[0] == '\0') say(why_, sizeof why_, "it was not opened");
    return false;
  }
  // The stream's error flag is sticky, so a failed write long before this point still counts.
  bool ok = whole && std::ferror(file_) == 0;
  if (!ok) say(why_, sizeof why_, "the writing did not finish");
  // Buffered bytes may meet a full disk only here or at the close. Both calls run even after a
  // failure, and "&& ok" keeps the first reason.
  if (std::fflush(file_) != 0 && ok) {
    say(why_, sizeof why_, "writing failed: %s", std::strerror(errno));
    ok = false;
  }
  if (std::fclose(file_) != 0 && ok) {
    say(why_, sizeof why_, "closing failed: %s", std::strerror(errno));
    ok = false;
  }
  file_ = nullptr;
  if (inPlace_) return ok;
  if (ok) {
    int renamed = -1;
    if (!targetExisted_) {
      // Nothing stood at the path when it was opened: whatever came since is not ours.
      renamed = ::renameat2(AT_FDCWD, temporary_, AT_FDCWD, target_, RENAME_NOREPLACE);
      // The kernel or the file system may not know the flag; a plain rename does the work then.
      if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) renamed = ::rename(temporary_, target_);
    } else {
      struct stat st {};
      // target_ had its links resolved in open(), so a link found here appeared since. It is
      // refused, as is a target that has vanished or changed its type.
      if (::lstat(target_, &st) == 0 && S_ISREG(st.st_mode)) {
        renamed = ::rename(temporary_, target_);
      } else {
        errno = EEXIST;
      }
    }
    if (renamed == 0) return true;
    say(why_, sizeof why_, "the new file could not take its place: %s", std::strerror(errno));
  }
  ::unlink(temporary_);
  return false;
}

void OutputFile::abandon() {
  // finish() clears file_ whenever it was set, so a repeated call, or the destructor after
  // finish(), does nothing.
  if (file_ != nullptr) finish(false);
}
