// The geometry payload: what the engine's geometry packets leave in vector-unit
// data memory for the geometry programs, and the VIF codes that put it there.
// Shared by the engine's senders, the VU programs and qmbuild's writer
// (docs/formats.md, "Geometry payload", is the prose version).
//
// Batch at TOP: header {1, n vertices, g tags, flags (1 float, 2 skinned)};
// g GIF tags (PACKED ST RGBAQ XYZ2, NLOOP = the run's vertices, PRIM 3
// triangle list or 4 strip, IIP, TME, ABE, CTXT as the material wants); then
// three quadwords a vertex: (x, y, z, slots a + 16 b), (s, t, wb, 0),
// (r, g, b, a) pre-lit or (nx, ny, nz, 0) lit. Unpacked V4-16 (signed: x, y, z
// in stored units, s, t, wb and normals in 1/4096, colours 0-255) or V4-32
// floats (flag 1; the slot word stays an integer).
//
// VU1 memory (quadwords): view record at 0 (L2S 0, L2C 4, C2S 8, light 12,
// colour 16) or boned (L2S 0, light 4, colour 8, palette 12-59); instanced
// draws: count 0, colours 1-54, matrices 55 on, batch 522; double buffer
// TOPS 64 / 544. The programs write their GIF output at 800 on and kick it.
// VU0: palette 0-47, results 48 on, bind pose 144 on.
#pragma once

#include <cstdint>

namespace geo {

constexpr uint32_t kBatch = 1;   // header word 0 of a batch
constexpr uint32_t kMotion = 8;  // header word 0 of a motion record
constexpr uint32_t kFlagFloat = 1, kFlagSkinned = 2;
constexpr uint32_t kMaxVerts = 80, kMaxTags = 16;
constexpr uint32_t kMaxVu0Verts = 32;

constexpr uint32_t kBase = 64, kOffset = 480;  // TOPS 64 and 544
constexpr uint32_t kViewL2S = 0, kViewL2C = 4, kViewC2S = 8, kViewLight = 12, kViewColour = 16;
constexpr uint32_t kBonedLight = 4, kBonedColour = 8, kBonedPalette = 12, kPaletteBones = 12;
constexpr uint32_t kInstCount = 0, kInstColours = 1, kInstMatrices = 55, kInstBatch = 522, kInstMax = 54;
constexpr uint32_t kOutput = 800;  // GIF output area (to the end of memory)
constexpr uint32_t kVu0Palette = 0, kVu0Results = 48, kVu0BindPose = 144;

constexpr float kFixed = 1.0f / 4096.0f;  // s, t, wb and normals in V4-16

// VIF codes: IMM 0-15, NUM 16-23, CMD 24-30.
constexpr uint32_t kVifNop = 0, kVifFlushe = 0x10000000u, kVifFlush = 0x11000000u;
constexpr uint32_t kVifMscal0 = 0x14000000u, kVifMscnt = 0x17000000u;
constexpr uint32_t kTopsRelative = 0x8000u;
constexpr uint32_t vifUnpackV4_32(uint32_t num, uint32_t addr) { return 0x6C000000u | (num & 0xFF) << 16 | addr; }
constexpr uint32_t vifUnpackV4_16(uint32_t num, uint32_t addr) { return 0x6D000000u | (num & 0xFF) << 16 | addr; }
// ITOP n with n also in NUM, where the VU0 path reads the sub-packet's vertex count.
constexpr uint32_t vifItop(uint32_t n) { return 0x04000000u | (n & 0xFF) << 16 | (n & 0x3FF); }

// GIF tag register list of a batch tag: ST, RGBAQ, XYZ2.
constexpr uint64_t kTagRegs = 0x512;

}  // namespace geo
