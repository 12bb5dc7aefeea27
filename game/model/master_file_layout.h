// The master-file container: the layout that the game's file manager reads
// and qmbuild's container writer writes (docs/formats.md, "Master files").
//
// Little-endian 32-bit words from the file's first byte: N, then N + 1
// entries, then the label table (labelStart[0..L], L known to the readers
// only), then the sub-files. An entry packs the sub-file's offset (bits 4-31,
// so every sub-file starts on a 16-byte boundary) with its pad bytes (bits
// 0-3: the zero bytes after the sub-file's last byte); entry[N] holds the
// end of the last sub-file. Labels group consecutive sub-files.
#pragma once

#include <cstdint>

namespace master_file {

constexpr uint32_t kOffsetMask = ~0xFu;
constexpr uint32_t kPadMask = 0xFu;

inline uint32_t entryOffset(uint32_t entry) { return entry & kOffsetMask; }
inline uint32_t entryPad(uint32_t entry) { return entry & kPadMask; }
// Byte offset of entry i (0..N).
inline uint64_t entryAt(uint64_t i) { return 4 + 4 * i; }
// Byte offset of labelStart[0] in a file of n sub-files.
inline uint64_t labelTableAt(uint64_t n) { return 8 + 4 * n; }

}  // namespace master_file
