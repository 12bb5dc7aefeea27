/*
 * Packs sub-files into one container: count, entries, label table, then the data. The label starts
 * are checked first, one pass over the sub-files then fixes the offsets, and a last pass copies
 * into a zeroed buffer, so padding needs no writes. The output is cleared at the start and
 * assigned only on success.
 */
#include "tools/qmbuild/master_file_writer.h"

#include <cstring>

#include "game/model/master_file_layout.h"

namespace {
void putWord(std::vector<uint8_t>& out, uint64_t at, uint32_t w) { std::memcpy(out.data() + at, &w, 4); }
}  // namespace

bool masterWriteContainer(const std::vector<std::vector<uint8_t>>& subFiles, const std::vector<uint32_t>& labelStart,
                          std::vector<uint8_t>& out, std::string* error) {
  out.clear();
  const uint64_t n = subFiles.size();
  for (std::size_t l = 0; l < labelStart.size(); ++l) {
    // Equal neighbours are allowed, as is a start equal to n, so a label may hold no sub-files.
    if (labelStart[l] > n || (l > 0 && labelStart[l] < labelStart[l - 1])) {
      if (error)
        *error = "label " + std::to_string(l) + " starts at " + std::to_string(labelStart[l]) +
                 ", which falls or passes the sub-file count";
      return false;
    }
  }
  const uint64_t headerBytes = master_file::labelTableAt(n) + 4 * labelStart.size();
  uint64_t at = (headerBytes + 15) & ~uint64_t{15};
  std::vector<uint32_t> entries;
  for (const std::vector<uint8_t>& f : subFiles) {
    // A 20-byte sub-file gets 12 pad bytes; the outer % 16 turns 16 into 0 for a length already
    // aligned.
    const uint64_t pad = (16 - f.size() % 16) % 16;
    if (at + f.size() + pad > 0xFFFFFFF0u) {
      if (error) *error = "the sub-files pass 4 GB";
      return false;
    }
    // at is a multiple of 16 here, so its low four bits are free for the pad: offset 48 with pad
    // 12 gives 0x3C.
    entries.push_back(static_cast<uint32_t>(at | pad));
    at += f.size() + pad;
  }
  entries.push_back(static_cast<uint32_t>(at));

  std::vector<uint8_t> bytes(at, 0);
  putWord(bytes, 0, static_cast<uint32_t>(n));
  for (uint64_t i = 0; i <= n; ++i) putWord(bytes, master_file::entryAt(i), entries[i]);
  for (std::size_t l = 0; l < labelStart.size(); ++l)
    putWord(bytes, master_file::labelTableAt(n) + 4 * l, labelStart[l]);
  for (uint64_t i = 0; i < n; ++i) {
    // An empty vector's data() may be null, which memcpy must not be given.
    if (!subFiles[i].empty())
      std::memcpy(bytes.data() + master_file::entryOffset(entries[i]), subFiles[i].data(), subFiles[i].size());
  }
  out = std::move(bytes);
  return true;
}
