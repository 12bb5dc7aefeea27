/*
 * Chooses the vector-unit program for a kind of drawing and queues its upload. A request passes
 * from ovEngineSetMicroCode, which may add display-mode bits, to ovEngineHardwareSetMicroCode,
 * which drops it if the mode word is unchanged and otherwise looks up a constant packet and queues
 * its bus address. ovEngineMicroCode remembers the last word and is the only state kept here. The
 * packets are built at compile time and differ in program id and buffer layout.
 */
#include "engine/frame/microcode.h"

#include "engine/frame/dma_queue.h"
#include "engine/frame/engine_state.h"
#include "platform/kernel/bus.h"
#include "platform/vu/vu.h"

namespace {

// VIF codes of the packets.
constexpr uint32_t kVifFlushe = 0x10000000u;
constexpr uint32_t kVifStcycl11 = 0x01000101u;   // CL 1, WL 1
constexpr uint32_t kVifMpgOneAt0 = 0x4A010000u;  // one 64-bit instruction at micro address 0
// The count is ORed into the code unmasked and must fit the immediate field: vifBase(64) is
// 0x03000040 and vifOffset(480) is 0x020001E0.
constexpr uint32_t vifBase(uint32_t qw) { return 0x03000000u | qw; }
constexpr uint32_t vifOffset(uint32_t qw) { return 0x02000000u | qw; }

// END tag of two quadwords; its VIF words flush and set the write cycle.
constexpr _ov_vu_program packet(uint32_t id, uint32_t base, uint32_t offset) {
  return {{0x70000002u, 0, kVifFlushe, kVifStcycl11, vifBase(base), vifOffset(offset), 0, kVifMpgOneAt0,
           kVuProgramMagic, id, 0, 0}};
}
// Base 64 and offset 480 give two buffers, at quadwords 64 and 544, the second ending at 1024, the
// size of VU1 data memory.
constexpr _ov_vu_program geometry(uint32_t id) { return packet(id, 64, 480); }

}  // namespace

const _ov_vu_program vu1VertexCacheInst = geometry(kVuVertexCacheInst);
const _ov_vu_program vu1VertexCacheMicroCode = geometry(kVuVertexCacheMicroCode);
const _ov_vu_program vertexCacheLit16 = geometry(kVuVertexCacheLit16);
const _ov_vu_program primitiveMicroCode = packet(kVuPrimitiveMicroCode, 16, 496);
const _ov_vu_program vuPreLitSCull16 = geometry(kVuPreLitSCull16);
const _ov_vu_program vuPreLitTCull16 = geometry(kVuPreLitTCull16);
const _ov_vu_program vuPreLitTClip16 = geometry(kVuPreLitTClip16);
const _ov_vu_program vuRGBAOverWrite16ObjectCull = geometry(kVuRGBAOverWrite16ObjectCull);
const _ov_vu_program vuRGBAScale16ObjectCull = geometry(kVuRGBAScale16ObjectCull);
const _ov_vu_program vuPreLit16 = geometry(kVuPreLit16);
const _ov_vu_program vuPreLitTClip32 = geometry(kVuPreLitTClip32);
const _ov_vu_program vu1TransNoLightNoClipNoCull = geometry(kVuTransNoLightNoClipNoCull);
const _ov_vu_program vuLitTCull16 = geometry(kVuLitTCull16);
const _ov_vu_program vuLit16 = geometry(kVuLit16);
const _ov_vu_program vu1TransLightNoClipNoCull32 = geometry(kVuTransLightNoClipNoCull32);
const _ov_vu_program vuIPreLitTCull16 = geometry(kVuIPreLitTCull16);
const _ov_vu_program vuIPreLit16 = geometry(kVuIPreLit16);
// The selection table does not lead to the terrain packets, so code drawing with them has to queue
// them itself.
const _ov_vu_program vu1TerrainLod0New = geometry(kVuTerrainLod0New);
const _ov_vu_program vu1TerrainLod0ClipNew = geometry(kVuTerrainLod0ClipNew);
const _ov_vu_program vu1TerrainLod1New = geometry(kVuTerrainLod1New);
const _ov_vu_program vu1TerrainStitching0 = geometry(kVuTerrainStitching0);
const _ov_vu_program vu1TerrainStitchingCull = geometry(kVuTerrainStitchingCull);
const _ov_vu_program vu1TerrainStitchingMultiTexture = geometry(kVuTerrainStitchingMultiTexture);
const _ov_vu_program vu1TerrainLod1Clip = geometry(kVuTerrainLod1Clip);
// VIF0 has no double buffer: NOPs where VIF1 packets set BASE and OFFSET.
const _ov_vu_program vu0deform16 = {
    {0x70000002u, 0, kVifFlushe, kVifStcycl11, 0, 0, 0, kVifMpgOneAt0, kVuProgramMagic, kVu0Deform16, 0, 0}};

uint32_t ovEngineMicroCode = 0;

// Word 9 is the second half of the MPG instruction, where the packet builder put the id.
uint32_t ovVuProgramId(const _ov_vu_program* program) { return program != nullptr ? program->words[9] : 0; }

// A row matches when all its bits are set, whatever else is set, so rows with more bits must stand
// before the plainer ones. Mode 0x20800 gives vuPreLitSCull16 with allowCullClip set; without it
// the search falls through to vuPreLit16.
const _ov_vu_program* ovEngineSelectMicroCode(uint32_t m, uint32_t allowCullClip) {
  const bool f = allowCullClip != 0;
  auto has = [m](uint32_t bits) { return (m & bits) == bits; };
  if (has(0x8000 | 0x800 | 0x80000)) return &vu1VertexCacheInst;
  if (has(0x8000 | 0x800)) return &vu1VertexCacheMicroCode;
  if (has(0x8000)) return &vertexCacheLit16;
  if (has(0x10000)) return &primitiveMicroCode;
  if (has(0x800 | 0x20000) && f) return &vuPreLitSCull16;
  if (has(0x800 | 0x40000) && f) return &vuPreLitTCull16;
  if (has(0x800 | 0x80000) && f) return &vuPreLitTClip16;
  if (has(0x800 | 0x800000)) return &vuRGBAOverWrite16ObjectCull;
  if (has(0x800 | 0x400000)) return &vuRGBAScale16ObjectCull;
  if (has(0x800)) return &vuPreLit16;
  if (has(0x1000 | 0x80000) && f) return &vuPreLitTClip32;
  if (has(0x1000)) return &vu1TransNoLightNoClipNoCull;
  if (has(0x2000 | 0x40000)) return &vuLitTCull16;
  if (has(0x2000)) return &vuLit16;
  if (has(0x4000)) return &vu1TransLightNoClipNoCull32;
  if (has(0x20000)) return &vuIPreLitTCull16;
  if (has(0x40000)) return &vuIPreLit16;
  return nullptr;
}

void ovEngineHardwareSetMicroCode(uint32_t mode, uint32_t allowCullClip) {
  // Only the mode word is compared, so a change of allowCullClip alone queues nothing.
  if (mode == ovEngineMicroCode) return;
  // Remembered even when the table has no program for the mode, in which case nothing is queued.
  ovEngineMicroCode = mode;
  if (const _ov_vu_program* program = ovEngineSelectMicroCode(mode, allowCullClip)) {
    ovDmaSendVuMicroCode(busAddr(program));
  }
}

// The one argument both merges the display bits and allows the cull and clip rows. With mode 0x800
// and display mode 0x40200, a non-zero value gives 0x40800 and vuPreLitTCull16, while 0 gives
// vuPreLit16.
void ovEngineSetMicroCode(uint32_t mode, uint32_t keepDisplayMode) {
  if (keepDisplayMode != 0) mode |= ovDisplayGetMode() & 0xF0000u;
  ovEngineHardwareSetMicroCode(mode, keepDisplayMode);
}

// Skips the display-mode merge, so the remembered word is exactly 0x10000 and repeated primitive
// batches queue no second upload.
void ovEngineSetPrimitiveMicroCode() { ovEngineHardwareSetMicroCode(0x10000, 0); }

void ovEngineHardwareSetDefaultMicroCode() { ovEngineSetMicroCode(0x800, 0); }

// Needed after a program was uploaded by another route: the remembered word would otherwise still
// match, and the next request for that mode would be skipped.
void ovEngineResetMicroCode() { ovEngineMicroCode = 0; }
