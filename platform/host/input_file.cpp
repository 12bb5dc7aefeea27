/*
 * Reads a whole regular file into memory, or leaves the vector empty and a reason in the caller's
 * text buffer. The path is opened first and the descriptor then examined, so the kind and size
 * checked belong to the very file that is read. Once opened, every outcome passes through the one
 * close at the end.
 */
#include "platform/host/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
  if (S_ISFIFO(mode)) return "it is a pipe, not a file";
  return "it is not a regular file";
}

}  // namespace

bool readInputFile(const char* path, size_t maxBytes, std::vector<uint8_t>* bytes, char* why, size_t whySize) {
  bytes->clear();
  // Not blocking: opening a pipe no program writes would wait for ever.
  const int fd = path != nullptr ? ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (fd < 0) {
    // A null path never reaches open, so errno would be stale; ENOENT stands in for it.
    std::snprintf(why, whySize, "cannot be read: %s", std::strerror(path != nullptr ? errno : ENOENT));
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    std::snprintf(why, whySize, "cannot be read: %s", std::strerror(errno));
  } else if (!S_ISREG(st.st_mode)) {
    std::snprintf(why, whySize, "%s", kindOf(st.st_mode));
    ok = false;
  } else if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    std::snprintf(why, whySize, "%lld bytes, more than the %zu such a file may hold",
                  static_cast<long long>(st.st_size), maxBytes);
    ok = false;
  }
  if (ok) {
    bytes->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (ok && done < bytes->size()) {
      // A read may return fewer bytes than asked, so the loop goes on from what has arrived. Bytes
      // appended after the size was taken are not read.
      const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Zero means the end came before the size measured earlier.
        std::snprintf(why, whySize, "cannot be read: %s", n < 0 ? std::strerror(errno) : "it shrank while read");
        ok = false;
      } else {
        done += static_cast<size_t>(n);
      }
    }
    if (!ok) bytes->clear();
  }
  ::close(fd);
  return ok;
}
