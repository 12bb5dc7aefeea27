/*
 * Draws skinned strip blocks, either with the bone palette sent to VU1 or with VU0 deforming the
 * vertices first. Both draws test visibility, reserve table room for the whole block, choose the
 * program, build the light matrix and then share one walk over materials, groups and sub-packets.
 * The walk has no stored sizes for materials or groups, so every callback must hand back the
 * address where the next one starts. The VU0 draw runs each batch at once and writes the results
 * into the block, which VU1 then reads by reference.
 */
#include "engine/geometry/geo_strip.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "engine/frame/dma_queue.h"
#include "engine/frame/draw_env.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/frame.h"
#include "engine/frame/microcode.h"
#include "engine/frame/view.h"
#include "engine/geometry/geo_draw_steps.h"
#include "engine/geometry/light.h"
#include "engine/geometry/view_matrices.h"
#include "platform/kernel/bus.h"
#include "platform/kernel/interrupts.h"
#include "platform/kernel/scratchpad.h"
#include "platform/vu/geo_payload.h"
#include "platform/vu/vu.h"

namespace {

// The last word unpacks 0x3C = 60 quadwords: three view matrices (12) and twelve bone matrices
// (48).
const uint32_t stripVifCommand1[4] = {0, 0, 0, 0x6C3C0000u};
const uint32_t stripVifCommand2[4] = {0, 0, 0, 0x14000000u};
// The last word unpacks 5 quadwords: the clip matrix (4) and the colour scale (1).
const uint32_t clipCacheCommand0[4] = {0x6D018000u, 8, 0, 0x6C058001u};
const uint32_t clipCacheCommand1[4] = {0, 0, 0, 0x17000000u};
// The last word unpacks 12 quadwords, the three view matrices alone; the bones go to VU0 instead.
const uint32_t vu0ViewHead[4] = {0x10000000u, 0, 0, 0x6C0C0000u};

_FS_GEO_HEADER* header(void* block) { return static_cast<_FS_GEO_HEADER*>(block); }

struct Group {
  uint8_t* firstRecord;
  uint32_t subCount;
  uint32_t bones;
  const uint16_t* indices;
};

// The counts and bone indices follow the group's first sub-packet record: two 16-bit counts at 16,
// the indices from 20. The indices pointer looks into the block, so it lives only as long as the
// block does.
Group groupAt(uint8_t* rec) {
  Group g;
  g.firstRecord = rec;
  uint16_t counts[2];
  std::memcpy(counts, rec + 16, 4);
  g.subCount = counts[0];
  g.bones = counts[1];
  g.indices = reinterpret_cast<const uint16_t*>(rec + 20);
  return g;
}

// Walks a strip block: f(material index, trilist header, groups) per material; returns nothing.
template <typename F>
void forEachStripMaterial(void* block, F f) {
  uint8_t* at = geoFirstMaterial(block);
  for (int32_t i = 0; i < header(block)->numMaterials; ++i) {
    auto* tri = reinterpret_cast<_FS_TRILIST_HEADER*>(at);
    // A strip material's header holds no byte size, so f must return the address after its last
    // group; anything else would make the next header garbage.
    at = f(i, tri, at + 16);
  }
}

// The sub-packets of a group: g(record, geometry) each; returns where the next group starts.
template <typename G>
uint8_t* forEachSub(const Group& grp, G g) {
  uint8_t* rec = grp.firstRecord;
  for (uint32_t k = 0; k < grp.subCount; ++k) {
    auto* info = reinterpret_cast<_FS_SUBPACKETINFO*>(rec);
    // The geometry offset counts from the end of the record, which lets the first record of a
    // group keep its counts and indices in between.
    g(info, rec + 16 + info->offsetToSubPacketGeometry);
    rec += 16 + info->offsetToNextSubPacket;
  }
  return rec;
}

// Must pass before gatherPalette, which indexes the bone array without a check. The count is
// tested first, since it bounds how many indices are read.
bool groupUsable(const Group& g) {
  if (g.bones > geo::kPaletteBones) {
    x_printf("skinned strips: a group of %u bones (at most %u); group skipped\n", g.bones, geo::kPaletteBones);
    return false;
  }
  for (uint32_t b = 0; b < g.bones; ++b) {
    if (g.indices[b] >= kGeoMaxBones) {
      x_printf("skinned strips: a group names bone %u (bones 0-%u only); group skipped\n", g.indices[b],
               kGeoMaxBones - 1);
      return false;
    }
  }
  return true;
}

// Slots from g.bones on become identity, so no matrix of an earlier group is left in them.
// kPaletteBones must not exceed the array's 12.
void gatherPalette(const Group& g, _matrix4 palette[12]) {
  for (uint32_t b = 0; b < geo::kPaletteBones; ++b) {
    if (b < g.bones) {
      palette[b] = ovEngineBoneArray[g.indices[b]];
    } else {
      M4_Identity(&palette[b]);
    }
  }
}

_sceDmaTag* ref(const void* data, uint32_t qwc) {
  _sceDmaTag* t = ovEngineAllocDmaTags(1);
  if (t != nullptr) *t = {static_cast<uint16_t>(qwc), 0, kDmaRef, busAddr(data), {0, 0}};
  return t;
}

// The cofactor matrix is only a work value, so it sits in the scratchpad at 0xC00, and each call
// overwrites it.
void normalLight() {
  auto* cofactor = reinterpret_cast<_matrix4*>(kernelScratchpad() + 0xC00);
  ovEngineCofactorMatrix(cofactor, ovEngineLocalToWorld);
  ovLightCreateNormalizedLightMatrix(cofactor);
}

// Tags, boned records and the count of groups a draw needs.
struct Needs {
  uint32_t tags = 0, boned = 0;
};

// Must match what the draws allocate. For one material with 2 groups of 3 sub-packets, the VU1
// draw needs 1 + 2 * (1 + 2 * 3) = 15 tags and 2 records, or 21 tags with motion; the VU0 draw
// needs 1 + 1 + 2 * 3 = 8 tags and 1 record. Groups that will be skipped are counted too, so the
// total can only be too high.
Needs needsOf(void* block, uint32_t tagsPerSub, bool vu0) {
  Needs n;
  forEachStripMaterial(block, [&](int32_t, _FS_TRILIST_HEADER* tri, uint8_t* rec) {
    n.tags += 1;
    if (vu0 && tri->numPackets > 0) {
      n.tags += 1;
      n.boned += 1;
    }
    for (int32_t k = 0; k < tri->numPackets; ++k) {
      const Group g = groupAt(rec);
      if (!vu0) {
        n.tags += 1;
        n.boned += 1;
      }
      n.tags += tagsPerSub * g.subCount;
      rec = forEachSub(g, [](_FS_SUBPACKETINFO*, uint8_t*) {});
    }
    return rec;
  });
  return n;
}

bool fits(const char* who, const Needs& n, bool motion) {
  if (ovEngineDmaTagsLeft() < n.tags) {
    ovEngineReportTableFull(who, "DMA tags");
    return false;
  }
  if (ovEngineBonedViewsLeft() < n.boned) {
    ovEngineReportTableFull(who, "boned view records");
    return false;
  }
  if (motion && ovEngineMotionRecordsLeft() == 0) {
    ovEngineReportTableFull(who, "motion records");
    return false;
  }
  return true;
}

// A boned view record with the view's matrices (local-to-screen, light, colour) after `head`; the caller adds
// what follows them.
_ov_vu_view* newBonedView(const uint32_t head[4]) {
  // Takes the record without a room check; fits must have passed for the whole draw. The light
  // matrix is copied here, so normalLight has to run earlier.
  auto* view = reinterpret_cast<_ov_vu_view*>(ovBonedEngineViewsPtr);
  ovBonedEngineViewsPtr += sizeof(_ov_vu_view);
  std::memcpy(view->vifCommand1, head, 16);
  view->vuMats[0] = *ovEngineLocalToScreen;
  view->vuMats[1] = *ovLightGetLightMatrix();
  view->vuMats[2] = *ovLightGetColorMatrix();
  return view;
}

// The material walk both draws share: per material its draw environment, counts and one chain queued as a
// task, and the odd-material environment sync after the last. Each usable group goes to
// drawGroup(k, group), which sends it and returns where the next group starts; unusable ones are passed over.
template <typename D>
void drawStripMaterials(void* block, D drawGroup) {
  forEachStripMaterial(block, [&](int32_t i, _FS_TRILIST_HEADER* tri, uint8_t* rec) {
    _sceDmaTag* env = geoMaterialEnvironment(block, i, false);
    _sceDmaTag* first = env != nullptr ? env : ovEngineDmaTagPtr;
    geoCountMaterial(tri);
    for (int32_t k = 0; k < tri->numPackets; ++k) {
      const Group g = groupAt(rec);
      // A skipped group is still walked, because its end is where the next group begins.
      rec = groupUsable(g) ? drawGroup(k, g) : forEachSub(g, [](_FS_SUBPACKETINFO*, uint8_t*) {});
    }
    geoQueueChain(first, ovEngineDmaTagPtr - 1);
    return rec;
  });
  if (header(block)->numMaterials & 1) ovSyncEnv2();
}

// DMA reads these: static, never on the stack.
struct alignas(16) PaletteTransfer {
  uint32_t head[4];
  _matrix4 palette[12];
  // Zero words are VIF NOPs; they fill the closing quadword of the 50 that are sent (1 + 48 + 1).
  uint32_t zero[4];
};
PaletteTransfer g_paletteTransfer;
// 96 quadwords hold the results for n up to 32, at three quadwords each; transferFromVu0Memory
// rounds up to eight, so n = 30 (90) also fills all 96.
alignas(16) uint8_t g_vu0Work[16 * 96];

}  // namespace

void engineHardwareDrawStripMotion(void* block) {
  const int64_t r = geoVisibility(block);
  if (r < 0) return;
  const uint32_t mode = ovDisplayGetMode();
  const bool motion = (mode & 0x4000000) != 0;
  // With motion each sub-packet takes a third tag, for the motion record.
  if (!fits("engineHardwareDrawStripMotion", needsOf(block, motion ? 3 : 2, false), motion)) return;
  _motionInstanceData* record = nullptr;
  if (motion) {
    // One record serves the whole draw; every sub-packet refers to it.
    record = reinterpret_cast<_motionInstanceData*>(ovMotionInstanceTablePtr);
    ovMotionInstanceTablePtr += sizeof(_motionInstanceData);
    std::memcpy(record->vifCommand0, clipCacheCommand0, 16);
    record->l2s = *ovEngineLocalToClip;
    std::memcpy(&record->rgbaScale, ovEngineGeoRGBAScale, 16);
    std::memcpy(record->vifCommand1, clipCacheCommand1, 16);
  }
  ovEngineSetMicroCode(header(block)->geoType & kGeoPreLitBit ? 0x8800 : 0xA000, static_cast<uint32_t>(r));
  normalLight();
  drawStripMaterials(block, [&](int32_t, const Group& g) {
    _ov_vu_view* view = newBonedView(stripVifCommand1);
    gatherPalette(g, view->vuBones);
    std::memcpy(view->vifCommand2, stripVifCommand2, 16);
    // The head, 60 quadwords of matrices and the closing command: 62 in all.
    ref(view, 62);
    return forEachSub(g, [&](_FS_SUBPACKETINFO* info, uint8_t* geometry) {
      // The sub-packet goes out in two parts so that the motion record can sit between them. Both
      // sizes are in bytes: 160 gives 10 quadwords.
      ref(geometry, static_cast<uint32_t>(info->offsetToExecuteVifCommand) / 16);
      if (record != nullptr) ref(record, 7);
      ref(geometry + info->offsetToExecuteVifCommand, static_cast<uint32_t>(info->pad2) / 16);
    });
  });
}

// Copies in blocks of eight quadwords, so the destination needs room for count rounded up: 9
// copies 16.
void transferFromVu0Memory(unsigned count, void* destination) {
  const uint8_t* mem = vuDataMemory(0);
  const unsigned rounded = (count + 7) & ~7u;
  for (unsigned q = 0; q < rounded; q += 8) {
    // Shortens the block that would run past the end of VU0 data memory.
    const unsigned n = geo::kVu0Results + q + 8 <= kVu0DataQwords ? 8 : kVu0DataQwords - geo::kVu0Results - q;
    std::memcpy(static_cast<uint8_t*>(destination) + 16 * q, mem + 16 * (geo::kVu0Results + q), 16 * n);
  }
}

void engineHardwareDrawStripMotionVU0(void* block) {
  const int64_t r = geoVisibility(block);
  if (r < 0) return;
  if (!fits("engineHardwareDrawStripMotionVU0", needsOf(block, 1, true), false)) return;
  sceDmaChan* vif0 = sceDmaGetChan(0);
  // With TTE set, the channel also sends the DMA tags' upper halves, so VIF codes placed there
  // reach VIF0.
  vif0->chcr |= kDmaChcrTte;
  sceDmaSend(vif0, busAddr(&vu0deform16));
  ovEngineSetMicroCode(0xA000, static_cast<uint32_t>(r));
  normalLight();
  drawStripMaterials(block, [&](int32_t k, const Group& g) {
    // Sent with group 0 only: 13 quadwords, the head and three matrices.
    if (k == 0) ref(newBonedView(vu0ViewHead), 13);
    const uint32_t head[4] = {0, 0, 0, 0x6C300000u};  // UNPACK V4-32 of 48 to 0
    std::memcpy(g_paletteTransfer.head, head, 16);
    gatherPalette(g, g_paletteTransfer.palette);
    std::memset(g_paletteTransfer.zero, 0, 16);
    // The DMA reads main memory, so the palette just written must leave the data cache before the
    // transfer starts.
    FlushCache(0);
    sceDmaSendN(vif0, busAddr(&g_paletteTransfer), 50);
    return forEachSub(g, [&](_FS_SUBPACKETINFO* info, uint8_t* geometry) {
      uint32_t itop, tags;
      std::memcpy(&itop, geometry + 12, 4);
      uint8_t* second = geometry + info->offsetToExecuteVifCommand;
      std::memcpy(&tags, second + 12, 4);
      // Bits 16-23 of the word hold the batch's count: 0x18 there gives n = 24, so 72 result
      // quadwords.
      const uint32_t n = (itop >> 16) & 0xFF;
      sceDmaSendN(vif0, busAddr(geometry), info->offsetToExecuteVifCommand / 16);
      // VU0 memory may be read only after the batch has gone through; otherwise the results could
      // still be those of the previous one.
      sceDmaSync(vif0, 0, 0);
      transferFromVu0Memory(3 * n, g_vu0Work);
      // The results go in after two quadwords and `tags` more. Only 3 * n are copied: for n = 5
      // the work buffer receives 16 quadwords and the packet 15, so the rounding does not
      // overwrite what follows.
      std::memcpy(second + 16 * (2 + tags), g_vu0Work, 48 * n);
      ref(second, static_cast<uint32_t>(info->pad2) / 16);
    });
  });
}
