// VU1 microcode selection: which vector-unit program draws the next batch.
//
// The engine names the kind of drawing in a mode word (below) and a
// first-match table picks the program; its upload packet is queued as a DMA
// task (channel 1) unless the same mode word was selected last. Tasks run in
// frame order, so the draws queued after an upload find its program.
//
// Each program is a ready DMA packet of three quadwords (docs/formats.md):
// an END tag whose VIF words are FLUSHE and STCYCL 1,1, then BASE, OFFSET and
// an MPG that loads the program id at micro address 0 (the id's C++ program is
// registered with the VU1 stand-in by the code that draws with it). Geometry
// programs use BASE 64 / OFFSET 480, primitiveMicroCode BASE 16 / OFFSET 496;
// vu0deform16 is a VIF0 packet (no BASE or OFFSET) sent on channel 0.
//
// Mode word bits: 0x800 pre-lit, 0x1000 unlit, 0x2000 lit, 0x4000 lit through
// vu1TransLightNoClipNoCull32, 0x8000 vertex cache, 0x10000 primitives,
// 0x20000 cull S, 0x40000 cull T, 0x80000 clip T (with 0x8000: instanced),
// 0x400000 colour scale, 0x800000 colour overwrite.
#pragma once

#include <cstdint>

// Program ids carried by the MPG payloads.
enum ovVuProgramId : uint32_t {
  kVuVertexCacheInst = 1,
  kVuVertexCacheMicroCode = 2,
  kVuVertexCacheLit16 = 3,
  kVuPrimitiveMicroCode = 4,
  kVuPreLitSCull16 = 5,
  kVuPreLitTCull16 = 6,
  kVuPreLitTClip16 = 7,
  kVuRGBAOverWrite16ObjectCull = 8,
  kVuRGBAScale16ObjectCull = 9,
  kVuPreLit16 = 10,
  kVuPreLitTClip32 = 11,
  kVuTransNoLightNoClipNoCull = 12,
  kVuLitTCull16 = 13,
  kVuLit16 = 14,
  kVuTransLightNoClipNoCull32 = 15,
  kVuIPreLitTCull16 = 16,
  kVuIPreLit16 = 17,
  kVuTerrainLod0New = 32,
  kVuTerrainLod0ClipNew = 33,
  kVuTerrainLod1New = 34,
  kVuTerrainStitching0 = 35,
  kVuTerrainStitchingCull = 36,
  kVuTerrainStitchingMultiTexture = 37,
  kVuTerrainLod1Clip = 38,
  kVu0Deform16 = 64,
};

// One program upload packet: three quadwords.
struct alignas(16) _ov_vu_program {
  uint32_t words[12];
};

extern const _ov_vu_program vu1VertexCacheInst, vu1VertexCacheMicroCode, vertexCacheLit16, primitiveMicroCode,
    vuPreLitSCull16, vuPreLitTCull16, vuPreLitTClip16, vuRGBAOverWrite16ObjectCull, vuRGBAScale16ObjectCull, vuPreLit16,
    vuPreLitTClip32, vu1TransNoLightNoClipNoCull, vuLitTCull16, vuLit16, vu1TransLightNoClipNoCull32, vuIPreLitTCull16,
    vuIPreLit16;
extern const _ov_vu_program vu1TerrainLod0New, vu1TerrainLod0ClipNew, vu1TerrainLod1New, vu1TerrainStitching0,
    vu1TerrainStitchingCull, vu1TerrainStitchingMultiTexture, vu1TerrainLod1Clip;
extern const _ov_vu_program vu0deform16;

// The program id an upload packet loads.
uint32_t ovVuProgramId(const _ov_vu_program* program);

// The last mode word given to the selection; 0 at start and after a reset.
extern uint32_t ovEngineMicroCode;

// The table below, first match wins; the program is queued unless `mode` equals
// ovEngineMicroCode. `allowCullClip` enables the cull and clip variants that need it.
void ovEngineHardwareSetMicroCode(uint32_t mode, uint32_t allowCullClip);
// With keepDisplayMode non-zero the display mode's bits 0xF0000 join the mode word.
void ovEngineSetMicroCode(uint32_t mode, uint32_t keepDisplayMode);
void ovEngineSetPrimitiveMicroCode();
void ovEngineHardwareSetDefaultMicroCode();
void ovEngineResetMicroCode();
// The program the table picks for a mode word (null: none); the selection without its side effects.
const _ov_vu_program* ovEngineSelectMicroCode(uint32_t mode, uint32_t allowCullClip);
