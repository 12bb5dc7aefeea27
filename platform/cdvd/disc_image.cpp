/*
 * Lays a host folder out as a run of disc sectors and serves lookups and reads from that layout.
 * The scan collects the files, sorts them by disc name and hands out sectors in that order, so the
 * one list is sorted both by name and by first sector. Find and read both rely on this for their
 * binary searches. File contents are not cached: a read opens the host files it overlaps.
 */
#include "platform/cdvd/disc_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// Keeps sizes and in-file offsets within a signed 32-bit range, so the cast to long in
// readHostFile holds even where long is 32 bits.
constexpr uint64_t kLargestFile = 0x7FFFFFFFu;

HostString discNameOf(const fs::path& relative) {
  const std::string generic = relative.generic_string();
  HostString name = "\\";
  for (char c : generic) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    name += c;
  }
  return name;
}

// Reads `bytes` of a host file from `offset`; the rest of dst stays as it is.
bool readHostFile(const HostString& path, uint64_t offset, uint8_t* dst, size_t bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bool ok = std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0;
  if (ok) ok = std::fread(dst, 1, bytes, f) == bytes;
  std::fclose(f);
  return ok;
}

}  // namespace

bool discImageScan(DiscImage& image, const char* folder) {
  image.files.clear();
  image.endSector = kCdFirstFileSector;
  if (folder == nullptr || folder[0] == '\0') return false;

  std::error_code ec;
  const fs::path root(folder);
  if (!fs::is_directory(root, ec)) return false;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  if (ec) return false;

  struct Found {
    HostString discName;
    HostString hostPath;
    HostString hostName;
    uint64_t size;
  };
  std::vector<Found, HostAllocator<Found>> found;
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!it->is_regular_file(ec)) continue;
    const uint64_t size = it->file_size(ec);
    if (ec) continue;
    const fs::path relative = it->path().lexically_relative(root);
    if (size > kLargestFile) {
      std::fprintf(stderr, "cdvd: %s is 2 GB or more and is left off the disc\n", it->path().c_str());
      continue;
    }
    found.push_back(
        {discNameOf(relative), HostString(it->path().c_str()), HostString(relative.generic_string().c_str()), size});
  }

  // Equal disc names are ordered by host name, which makes the survivor of a case clash
  // independent of the directory listing order.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.discName != b.discName) return a.discName < b.discName;
    return a.hostName < b.hostName;
  });

  uint32_t lsn = kCdFirstFileSector;
  for (size_t i = 0; i < found.size(); ++i) {
    // Clashing names are adjacent after the sort, so comparing with the previous entry drops all
    // but the first of a run.
    if (i > 0 && found[i].discName == found[i - 1].discName) continue;
    const uint32_t size = static_cast<uint32_t>(found[i].size);
    // Rounds up to whole sectors: 2049 bytes take 2, and an empty file still takes 1, so no two
    // files share a first sector.
    const uint32_t sectors = std::max<uint32_t>(1, (size + 2047) / 2048);
    image.files.push_back({found[i].discName, found[i].hostPath, lsn, size, sectors});
    lsn += sectors;
  }
  image.endSector = lsn;
  return true;
}

const DiscImageFile* discImageFind(const DiscImage& image, const char* name, size_t length) {
  const std::string_view wanted(name, length);
  const auto it =
      std::lower_bound(image.files.begin(), image.files.end(), wanted,
                       [](const DiscImageFile& f, std::string_view n) { return std::string_view(f.discName) < n; });
  if (it == image.files.end() || std::string_view(it->discName) != wanted) return nullptr;
  return &*it;
}

bool discImageRead(const DiscImage& image, uint32_t lsn, uint32_t sectors, uint8_t* dst) {
  // Widened to 64 bits so that neither the end sector nor the byte positions below can wrap.
  const uint64_t begin = lsn;
  const uint64_t end = begin + sectors;
  std::memset(dst, 0, static_cast<size_t>(sectors) * 2048);
  bool ok = true;
  // The files are in sector order: start at the last one beginning at or before `begin`.
  auto it = std::upper_bound(image.files.begin(), image.files.end(), begin,
                             [](uint64_t s, const DiscImageFile& f) { return s < f.lsn; });
  // The search gives the first file starting after `begin`; the one before it may still cover
  // `begin`. With files at 32 and 37, a read from 35 steps back to the file at 32.
  if (it != image.files.begin()) --it;
  for (; it != image.files.end() && it->lsn < end; ++it) {
    const uint64_t fileBegin = uint64_t{it->lsn} * 2048;
    const uint64_t fileEnd = fileBegin + it->size;
    const uint64_t from = std::max(fileBegin, begin * 2048);
    const uint64_t to = std::min(fileEnd, end * 2048);
    // Nothing to copy when the range touches just the padding after a file's end, or an empty
    // file.
    if (from >= to) continue;
    // Example: a 3000-byte file at sector 32, read at sector 33 for one sector, copies 952 bytes
    // from file offset 2048 to the start of dst; the other 1096 stay zero.
    if (!readHostFile(it->hostPath, from - fileBegin, dst + (from - begin * 2048), static_cast<size_t>(to - from))) {
      // A short read may have written part of the span, so it is zeroed again.
      std::memset(dst + (from - begin * 2048), 0, static_cast<size_t>(to - from));
      ok = false;
    }
  }
  return ok;
}
