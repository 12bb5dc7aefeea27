#include "platform/mc/card_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/mc/card_checks.h"

namespace {

// Appends what `fd` holds from here to its end to `out` (a string or a byte vector); false on a read error.
template <typename Bytes>
bool readToEnd(int fd, Bytes* out) {
  char chunk[8192];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out->insert(out->end(), chunk, chunk + n);
  }
}

constexpr char kMetaName[] = ".card";
constexpr char kMetaMagic[] = "qmcard 1";
constexpr int kMaxCapacityBlocks = 1 << 20;

bool isPlainDirectory(const HostString& hostPath) {
  struct stat st;
  return ::lstat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

HostString join(const HostString& a, const HostString& b) { return a + "/" + b; }

// The host path of a card directory path whose every component is a plain directory; empty otherwise.
HostString plainDirectory(const HostString& folder, const CardPath& path, size_t components) {
  HostString host = folder;
  for (size_t i = 0; i < components; ++i) {
    host = join(host, path.parts[i]);
    if (!isPlainDirectory(host)) return HostString();
  }
  return host;
}

uint32_t identityFor(const char* folder) {
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(folder, ec).string();
  uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : absolute) h = (h ^ c) * 16777619u;
  return h == 0 ? 1 : h;
}

constexpr char kMetaDamaged[] = ".card is damaged; the folder is not used";

// Reads the record; null when it is sound, else why it is refused.
const char* parseMeta(const HostString& text, CardMeta* meta) {
  char magic[16] = {};
  int formatted = -1;
  unsigned long identity = 0;
  int capacity = -1;
  int capacityEnd = -1;
  if (std::sscanf(text.c_str(), "%15[^\n]\nformatted %d\nidentity %lu\ncapacity %d%n", magic, &formatted, &identity,
                  &capacity, &capacityEnd) != 4)
    return kMetaDamaged;
  // The capacity is the last line: a record cut off (or zero-filled) inside it still scans, as 8, 80 or 800
  // blocks of a card of 8,000. The writer ends every line, so a capacity that the text (or its NULs) ends
  // before a newline is a cut record, whatever its digits say.
  size_t at = static_cast<size_t>(capacityEnd);
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
  if (at == text.size() || text[at] == '\0')
    return ".card is damaged (its capacity line is cut off); the folder is not used";
  if (std::strcmp(magic, kMetaMagic) != 0 || (formatted != 0 && formatted != 1) || identity > 0xFFFFFFFFul ||
      capacity < 0 || capacity > kMaxCapacityBlocks)
    return kMetaDamaged;
  meta->formatted = formatted == 1;
  meta->identity = static_cast<uint32_t>(identity);
  meta->capacityBlocks = capacity;
  return nullptr;
}

// Bytes the host disk still takes (tests); -1: as many as it has.
int64_t g_hostRoom = -1;

bool writeAll(int fd, const uint8_t* data, size_t size, int64_t* written) {
  while (size > 0) {
    if (g_hostRoom == 0) {
      errno = ENOSPC;
      return false;
    }
    const size_t chunk = g_hostRoom > 0 ? std::min(size, static_cast<size_t>(g_hostRoom)) : size;
    const ssize_t n = ::write(fd, data, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (g_hostRoom > 0) g_hostRoom -= n;
    *written += n;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool noRoom(int error) { return error == ENOSPC || error == EDQUOT; }

// A file's new contents in ".NAME.tmp~" beside it, synced, not yet in place.
struct Twin {
  HostString target;
  HostString temporary;
  int64_t written = 0;  // bytes the twin holds (the host room they take)

  Twin(const HostString& dir, const HostString& name)
      : target(join(dir, name)), temporary(join(dir, "." + name + ".tmp~")) {}

  // Writes and syncs the twin; `failAfter` >= 0 gives up after that many bytes (tests). A
  // failure removes it.
  CardWrite write(const uint8_t* data, size_t size, int64_t failAfter) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return noRoom(errno) ? CardWrite::kNoRoom : CardWrite::kFailed;
    int error = 0;
    bool ok;
    if (failAfter >= 0) {
      if (static_cast<uint64_t>(failAfter) > size) failAfter = static_cast<int64_t>(size);
      writeAll(fd, data, static_cast<size_t>(failAfter), &written);
      ok = false;  // the device gave up part way
    } else {
      ok = writeAll(fd, data, size, &written);
    }
    if (!ok) error = errno;
    if (ok && ::fsync(fd) != 0) ok = false, error = errno;
    if (::close(fd) != 0 && ok) ok = false, error = errno;
    if (ok) return CardWrite::kDone;
    drop();
    return noRoom(error) ? CardWrite::kNoRoom : CardWrite::kFailed;
  }
  void drop() {
    ::unlink(temporary.c_str());
    if (g_hostRoom >= 0) g_hostRoom += written;  // the twin's bytes are free again
    written = 0;
  }
  // Renames the twin over the target and syncs the directory; a failure removes the twin.
  CardWrite commit(const HostString& dir) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
      const int error = errno;
      drop();
      return noRoom(error) ? CardWrite::kNoRoom : CardWrite::kFailed;
    }
    // The rename itself must reach the disk before the card reports success.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      ::fsync(dirFd);
      ::close(dirFd);
    }
    return CardWrite::kDone;
  }
};

// Writes `data` to `target` through ".NAME.tmp~" beside it.
CardWrite replaceFile(const HostString& dir, const HostString& name, const uint8_t* data, size_t size,
                      int64_t failAfter) {
  Twin twin(dir, name);
  const CardWrite written = twin.write(data, size, failAfter);
  return written == CardWrite::kDone ? twin.commit(dir) : written;
}

CardWrite replaceFile(const HostString& dir, const HostString& name, const HostString& text) {
  return replaceFile(dir, name, reinterpret_cast<const uint8_t*>(text.data()), text.size(), -1);
}

enum class ChecksState { kNone, kSound, kDamaged };

ChecksState loadChecks(const HostString& folder, CardCheckList* checks) {
  checks->clear();
  const HostString path = join(folder, kCardChecksName);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? ChecksState::kNone : ChecksState::kDamaged;
  if (!S_ISREG(st.st_mode) || st.st_size > (64 << 20)) return ChecksState::kDamaged;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return ChecksState::kDamaged;
  HostString text;
  const bool ok = readToEnd(fd, &text);
  ::close(fd);
  if (ok && cardParseChecks(text, checks)) return ChecksState::kSound;
  checks->clear();
  return ChecksState::kDamaged;
}

CardWrite storeChecks(const HostString& folder, const CardCheckList& checks) {
  return replaceFile(folder, HostString(kCardChecksName), cardFormatChecks(checks));
}

// Whether the folder holds any card entry (a name not beginning with '.').
bool holdsCardEntries(const char* folder) {
  DIR* d = ::opendir(folder);
  if (d == nullptr) return false;
  bool any = false;
  while (const dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') any = true;
  ::closedir(d);
  return any;
}

bool globMatch(const char* pattern, const char* name) {
  if (*pattern == '\0') return *name == '\0';
  if (*pattern == '*') {
    for (const char* n = name;; ++n) {
      if (globMatch(pattern + 1, n)) return true;
      if (*n == '\0') return false;
    }
  }
  if (*name == '\0') return false;
  if (*pattern == '?' || *pattern == *name) return globMatch(pattern + 1, name + 1);
  return false;
}

int64_t usedBlocksBelow(const HostString& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return 0;
  int64_t blocks = 0;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const HostString path = join(dir, e->d_name);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) blocks += cardBlocksFor(st.st_size);
    if (S_ISDIR(st.st_mode)) blocks += 1 + usedBlocksBelow(path);
  }
  ::closedir(d);
  return blocks;
}

}  // namespace

HostString CardPath::text() const {
  if (parts.empty()) return "/";
  HostString t;
  for (const HostString& p : parts) t += "/" + p;
  return t;
}

bool cardValidName(const char* name, size_t length) {
  if (length == 0 || length >= kMcNameBytes || name[0] == '.') return false;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c > 0x7E || std::strchr("\\:*?\"<>|/", c) != nullptr) return false;
  }
  return true;
}

bool cardResolvePath(const CardPath& cwd, const char* path, bool allowPatternTail, CardPath* out) {
  if (path == nullptr || path[0] == '\0') return false;
  CardPath result;
  if (path[0] != '/') result = cwd;
  const char* p = path;
  while (*p) {
    while (*p == '/') ++p;
    if (*p == '\0') break;
    const char* end = std::strchr(p, '/');
    const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
    const bool last = end == nullptr || end[std::strspn(end, "/")] == '\0';
    if (length == 1 && p[0] == '.') {
      p += length;
      continue;
    }
    bool valid = cardValidName(p, length);
    if (!valid && last && allowPatternTail && p[0] != '.' && length < kMcNameBytes) {
      // Wildcards are allowed in a listing's last component; everything else as for names.
      HostString stripped(p, length);
      std::replace(stripped.begin(), stripped.end(), '*', 'x');
      std::replace(stripped.begin(), stripped.end(), '?', 'x');
      valid = cardValidName(stripped.c_str(), stripped.size());
    }
    if (!valid) return false;
    result.parts.emplace_back(p, length);
    p += length;
  }
  *out = std::move(result);
  return true;
}

bool cardOpenFolder(const char* folder, CardMeta* meta, HostString* error) {
  auto refuse = [&](const char* reason) {
    if (error) *error = HostString(folder ? folder : "(null)") + ": " + reason;
    return false;
  };
  if (folder == nullptr || folder[0] == '\0') return refuse("no folder given for the memory card");
  std::error_code ec;
  const std::filesystem::path dir(folder);
  const auto status = std::filesystem::status(dir, ec);
  if (!std::filesystem::exists(status)) {
    if (!std::filesystem::create_directories(dir, ec) && ec) return refuse("cannot create the memory card folder");
  } else if (!std::filesystem::is_directory(status)) {
    return refuse("is not a folder, so it cannot be a memory card");
  }
  const HostString metaPath = join(folder, kMetaName);
  struct stat st;
  if (::lstat(metaPath.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || st.st_size > 4096) return refuse(kMetaDamaged);
    std::FILE* f = std::fopen(metaPath.c_str(), "rb");
    HostString text;
    if (f != nullptr) {
      char chunk[512];
      size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
      std::fclose(f);
    }
    const char* damage = parseMeta(text, meta);
    if (damage != nullptr) return refuse(damage);
    // Formatting wipes a card: a record that says "not formatted" over files that are there is a
    // damaged record, not an invitation to wipe them.
    if (!meta->formatted && holdsCardEntries(folder))
      return refuse(".card says the card is not formatted but the folder holds its files; the folder is not used");
    // A damaged ".checks" costs the checks, never the card: its files read as a card's made before
    // the checks existed, and the next write records a new one.
    return true;
  }
  // A fresh card whose first ".card" write was cut off (the program killed while it synced) leaves
  // only that record's temporary twin: the folder is still the empty one it was, not someone's files.
  const HostString metaTwin = join(folder, HostString(".") + kMetaName + ".tmp~");
  if (::lstat(metaTwin.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    int entries = 0;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) ++entries;
    if (!ec && entries == 1) ::unlink(metaTwin.c_str());
  }
  if (!std::filesystem::is_empty(dir, ec) || ec)
    return refuse(
        "holds files but no .card, so it is not a memory card; it is left alone (formatting it would wipe them)");
  *meta = CardMeta{};
  meta->identity = identityFor(folder);
  if (!cardWriteMeta(folder, *meta)) return refuse("cannot write .card in the memory card folder");
  return true;
}

bool cardWriteMeta(const HostString& folder, const CardMeta& meta) {
  char text[128];
  const int n = std::snprintf(text, sizeof text, "%s\nformatted %d\nidentity %u\ncapacity %d\n", kMetaMagic,
                              meta.formatted ? 1 : 0, meta.identity, meta.capacityBlocks);
  return replaceFile(folder, HostString(kMetaName), reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(n),
                     -1) == CardWrite::kDone;
}

void cardSetHostRoom(int64_t bytes) { g_hostRoom = bytes < 0 ? -1 : bytes; }

bool cardFolderPresent(const HostString& folder) {
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::lstat(join(folder, kMetaName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool cardFileIntact(const HostString& folder, const CardPath& path, const McBytes& data) {
  CardCheckList checks;
  if (loadChecks(folder, &checks) != ChecksState::kSound) return true;  // none, or lost with a damaged record
  return cardChecksPass(checks, path.text(), data.data(), data.size());
}

HostString cardHostPath(const HostString& folder, const CardPath& path) {
  if (path.parts.empty()) return folder;
  const HostString dir = plainDirectory(folder, path, path.parts.size() - 1);
  return dir.empty() ? dir : join(dir, path.parts.back());
}

CardEntryKind cardEntryKind(const HostString& folder, const CardPath& path) {
  HostString host = folder;
  for (size_t i = 0; i < path.parts.size(); ++i) {
    host = join(host, path.parts[i]);
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0) return CardEntryKind::Missing;
    const bool last = i + 1 == path.parts.size();
    if (S_ISDIR(st.st_mode)) {
      if (last) return CardEntryKind::Directory;
      continue;
    }
    if (!last) return S_ISREG(st.st_mode) ? CardEntryKind::Missing : CardEntryKind::Other;
    return S_ISREG(st.st_mode) ? CardEntryKind::File : CardEntryKind::Other;
  }
  std::error_code ec;
  return std::filesystem::is_directory(folder.c_str(), ec) ? CardEntryKind::Directory : CardEntryKind::Missing;
}

int64_t cardFileSize(const HostString& folder, const CardPath& path) {
  if (cardEntryKind(folder, path) != CardEntryKind::File) return -1;
  struct stat st;
  return ::lstat(cardHostPath(folder, path).c_str(), &st) == 0 ? st.st_size : -1;
}

int64_t cardUsedBlocks(const HostString& folder) { return usedBlocksBelow(folder); }

bool cardReadFile(const HostString& folder, const CardPath& path, McBytes* out) {
  if (cardEntryKind(folder, path) != CardEntryKind::File) return false;
  const int fd = ::open(cardHostPath(folder, path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  out->clear();
  const bool ok = readToEnd(fd, out);
  ::close(fd);
  return ok;
}

CardWrite cardCommitFile(const HostString& folder, const CardPath& path, const McBytes& data, int64_t failAfter) {
  if (path.parts.empty()) return CardWrite::kFailed;
  const HostString dir = plainDirectory(folder, path, path.parts.size() - 1);
  if (dir.empty()) return CardWrite::kFailed;
  const CardEntryKind kind = cardEntryKind(folder, path);
  if (kind != CardEntryKind::File && kind != CardEntryKind::Missing) return CardWrite::kFailed;
  CardCheckList checks;
  loadChecks(folder, &checks);  // a damaged record is written anew, with this file's check
  Twin twin(dir, path.parts.back());
  const CardWrite written = twin.write(data.data(), data.size(), failAfter);
  if (written != CardWrite::kDone) return written;
  // The new check joins the old one before the rename, so that the file passes whichever bytes
  // it holds if the program stops between the two renames; once the file is in place the old
  // check goes.
  const CardCheck check{path.text(), cardCrc32(data.data(), data.size()), static_cast<int64_t>(data.size())};
  CardCheckList both = checks;
  cardSetCheck(&both, check, true);
  const CardWrite recorded = storeChecks(folder, both);
  if (recorded != CardWrite::kDone) {
    twin.drop();
    return recorded;
  }
  const CardWrite placed = twin.commit(dir);
  // A failed rename leaves an accepted check for bytes that never landed: harmless, and the next
  // commit of the file replaces it.
  if (placed != CardWrite::kDone) return placed;
  cardSetCheck(&both, check, false);
  storeChecks(folder, both);  // best effort: the file passes with both checks listed
  return CardWrite::kDone;
}

bool cardMakeDirectory(const HostString& folder, const CardPath& path) {
  const HostString host = cardHostPath(folder, path);
  return !host.empty() && ::mkdir(host.c_str(), 0755) == 0;
}

bool cardDeleteEntry(const HostString& folder, const CardPath& path) {
  const CardEntryKind kind = cardEntryKind(folder, path);
  const HostString host = cardHostPath(folder, path);
  if (host.empty() || path.parts.empty()) return false;
  if (kind == CardEntryKind::Directory) return ::rmdir(host.c_str()) == 0;
  if (kind != CardEntryKind::File || ::unlink(host.c_str()) != 0) return false;
  CardCheckList checks;
  if (loadChecks(folder, &checks) == ChecksState::kSound) {
    cardDropChecks(&checks, path.text());
    storeChecks(folder, checks);  // best effort: a check of a file that is gone is never asked
  }
  return true;
}

bool cardRenameFile(const HostString& folder, const CardPath& from, const CardPath& to) {
  if (cardEntryKind(folder, from) != CardEntryKind::File || cardEntryKind(folder, to) != CardEntryKind::Missing)
    return false;
  const HostString source = cardHostPath(folder, from);
  const HostString target = cardHostPath(folder, to);
  if (source.empty() || target.empty()) return false;
  CardCheckList checks;
  const ChecksState state = loadChecks(folder, &checks);  // a damaged record: no checks to carry
  // The new name takes the file's checks before the rename, so that it passes from the start.
  if (state == ChecksState::kSound) {
    CardCheckList moved = checks;
    cardDropChecks(&moved, to.text());  // left by a file of that name that is gone
    for (const CardCheck& c : checks)
      if (c.path == from.text()) cardSetCheck(&moved, CardCheck{to.text(), c.crc, c.size}, true);
    if (storeChecks(folder, moved) != CardWrite::kDone) return false;
    checks = moved;
  }
  if (::rename(source.c_str(), target.c_str()) != 0) return false;
  if (state == ChecksState::kSound) {
    cardDropChecks(&checks, from.text());
    storeChecks(folder, checks);  // best effort
  }
  return true;
}

bool cardErase(const HostString& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return false;
  std::vector<HostString, HostAllocator<HostString>> names;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0 || std::strcmp(e->d_name, kMetaName) == 0)
      continue;
    names.emplace_back(e->d_name);
  }
  ::closedir(d);
  bool ok = true;
  for (const HostString& name : names) {
    std::error_code ec;
    // remove_all takes a symbolic link itself away, never what it points at.
    std::filesystem::remove_all(std::filesystem::path(join(folder, name).c_str()), ec);
    if (ec) ok = false;
  }
  return ok;
}

std::vector<CardListEntry, HostAllocator<CardListEntry>> cardList(const HostString& folder, const CardPath& dirPath,
                                                                  const char* pattern) {
  std::vector<CardListEntry, HostAllocator<CardListEntry>> entries;
  const HostString dir = plainDirectory(folder, dirPath, dirPath.parts.size());
  if (dir.empty()) return entries;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return entries;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    if (pattern != nullptr && !globMatch(pattern, e->d_name)) continue;
    if (!cardValidName(e->d_name, std::strlen(e->d_name))) continue;
    struct stat st;
    if (::lstat(join(dir, e->d_name).c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    entries.push_back({HostString(e->d_name), S_ISDIR(st.st_mode), S_ISREG(st.st_mode) ? st.st_size : 0,
                       static_cast<int64_t>(st.st_mtime)});
  }
  ::closedir(d);
  std::sort(entries.begin(), entries.end(),
            [](const CardListEntry& a, const CardListEntry& b) { return a.name < b.name; });
  return entries;
}
