// Skinned strips: geometry blocks of type 0x10 (skinned on VU1) and 0x200
// (skinned on VU0, results written back into the block).
//
// After the header: the bone count and bones; per material a 16-byte
// _FS_TRILIST_HEADER whose third word counts strip groups. A group: its first
// sub-packet record, u16 sub-packet count, u16 bone count (at most 12), the
// bone indices, zeros to 16; each sub-packet a record {next, geometry, first
// size, second size} and two parts (docs/formats.md). Each group gets a boned
// view record whose palette holds its bones; a group over 12 bones or naming
// bone 38 or above is skipped with a line (the scratchpad's work space
// overlaps bones 38 and 39). With display mode 0x4000000 a motion record
// (the local-to-clip matrix) rides before each sub-packet's second part for
// the clipping program.
#pragma once

void engineHardwareDrawStripMotion(void* block);
void engineHardwareDrawStripMotionVU0(void* block);
// Reads `count` quadwords (rounded up to 8) of VU0 data memory from quadword 48.
void transferFromVu0Memory(unsigned count, void* destination);
