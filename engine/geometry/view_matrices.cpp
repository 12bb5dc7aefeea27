/*
 * Fills per-draw matrix records in the frame's tables and queues them for VU1. The bone array and
 * scales are prepared first; a download function then takes the record at the table's cursor,
 * copies the current engine matrices into it, advances the cursor and queues one DMA tag that
 * points at the record. Room for both record and tag is checked before anything is written, so a
 * refused draw uses up neither. The frustum queries and the instance list share one corner test.
 */
#include "engine/geometry/view_matrices.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "engine/frame/dma_queue.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/view.h"
#include "engine/geometry/geo_block.h"
#include "engine/geometry/light.h"
#include "platform/kernel/bus.h"

// The boned head unpacks the 60 quadwords the record carries (not more: VIF1 would take later tasks' codes as data).
const uint32_t vc1a[4] = {0x10000000u, 0, 0, 0x6C3C0000u};
const uint32_t vc1b[4] = {0x10000000u, 0, 0, 0x6C140000u};
const uint32_t vc2[4] = {0, 0, 0, 0x14000000u};
const uint32_t gVifCommand[4] = {0, 0, 0x17000000u, 0x11000000u};
const uint32_t gVifCommand2[4] = {0x14000000u, 0, 0x10000000u, 0x6C370000u};
const uint32_t gVifCommand3[4] = {0, 0, 0x10000000u, 0x6C370000u};

namespace {

// Records left in a table pair from the cursor (0 when the cursor is in neither member).
uint32_t left(const uint8_t* cursor, uint8_t* const pair[2], uint32_t limit, uint32_t bytes) {
  // Widened to 64 bits so that a large limit times the record size cannot wrap.
  const uint64_t tableBytes = uint64_t{limit} * bytes;
  for (int p = 0; p < 2; ++p) {
    const uint8_t* base = pair[p];
    if (base == nullptr || cursor < base || static_cast<uint64_t>(cursor - base) >= tableBytes) continue;
    // With a limit of 100, 352-byte records and a cursor 704 bytes in, two are used and 98 are
    // left.
    return limit - static_cast<uint32_t>(static_cast<uint64_t>(cursor - base) / bytes);
  }
  return 0;  // at the end of its member (or in neither)
}

// The last frame in which a table was reported. Slots are matched by the address of the table
// text, not its characters, so equal text at another address counts as another table.
struct Reported {
  const char* table;
  uint64_t frame;  // +1
};
Reported g_reported[8];

void copyMatrix(_matrix4* dst, const _matrix4* src) { std::memcpy(dst, src, sizeof(_matrix4)); }

// The REFE tag sends the quadwords from the record's own address and ends the chain. Nothing is
// copied, so the record must keep its contents until the transfer is done. Returns 0 when no tag
// could be had.
int queueRecord(void* record, uint32_t qwords) {
  _sceDmaTag* tag = ovEngineAllocDmaTags(1);
  if (tag == nullptr) return 0;
  startRenderChain = tag;
  *tag = {static_cast<uint16_t>(qwords), 0, kDmaRefe, busAddr(record), {0, 0}};
  ovDmaAddDmaTask(busAddr(tag), 1, 1);
  return 1;
}

int nonBoned(const float* colourRow) {
  if (ovEngineNonBonedViewsLeft() == 0) {
    ovEngineReportTableFull("ovEngineHardwareDownloadMatrices", "non-boned view records");
    return 0;
  }
  // Tested before the cursor moves, so a record is not spent on a draw that cannot be queued.
  if (ovEngineDmaTagsLeft() == 0) return 0;
  auto* r = reinterpret_cast<_ov_vu_view2*>(ovNonBonedEngineViewsPtr);
  std::memcpy(r->vifCommand1, vc1b, 16);
  copyMatrix(&r->vuMats[0], ovEngineLocalToScreen);
  copyMatrix(&r->vuMats[1], ovEngineLocalToClip);
  copyMatrix(&r->vuMats[2], ovEngineClipToScreen);
  copyMatrix(&r->vuMats[3], ovLightGetLightMatrix());
  copyMatrix(&r->vuMats[4], ovLightGetColorMatrix());
  // Replaces the row in the record's copy only; the shared colour matrix keeps its first light
  // colour for later lit draws.
  if (colourRow != nullptr) std::memcpy(r->vuMats[4].M[0], colourRow, 16);
  std::memcpy(r->vifCommand2, vc2, 16);
  ovNonBonedEngineViewsPtr += sizeof(_ov_vu_view2);
  return queueRecord(r, 22);
}

}  // namespace

uint32_t ovEngineDmaTagsLeft() {
  return left(reinterpret_cast<const uint8_t*>(ovEngineDmaTagPtr), reinterpret_cast<uint8_t* const*>(ovEngineDmaTags),
              ovEngineDMACountLimit, sizeof(_sceDmaTag));
}
uint32_t ovEngineNonBonedViewsLeft() {
  return left(ovNonBonedEngineViewsPtr, ovNonBonedEngineViews, ovEngineNonBonedViewMatrixLimit, sizeof(_ov_vu_view2));
}
uint32_t ovEngineBonedViewsLeft() {
  return left(ovBonedEngineViewsPtr, ovBonedEngineViews, ovEngineBonedViewMatrixLimit, sizeof(_ov_vu_view));
}
uint32_t ovEngineInstanceTablesLeft() {
  return left(ovInstanceTablePtr, ovInstanceTable, ovEngineInstancedObjectLimit, sizeof(_matrixInfoTable));
}
uint32_t ovEngineMotionRecordsLeft() {
  return left(ovMotionInstanceTablePtr, ovMotionInstanceTable, ovEngineInstancedMotionLimit,
              sizeof(_motionInstanceData));
}

void ovEngineReportTableFull(const char* who, const char* table) {
  // Slots fill from the front, so meeting an empty one proves the table has not been reported yet.
  // If all eight belong to other tables, slot stays null and the line is printed on every call.
  Reported* slot = nullptr;
  for (Reported& r : g_reported) {
    if (r.table == table || r.table == nullptr) {
      slot = &r;
      break;
    }
  }
  if (slot != nullptr && slot->table == table && slot->frame == ovEngineFrame + 1) return;
  x_printf("%s: the frame's %s are used up; the draw is left out\n", who, table);
  if (slot != nullptr) *slot = {table, ovEngineFrame + 1};
}

void ovEngineResetTableReports() {
  for (Reported& r : g_reported) r = {};
}

int ovEngineHardwareDownloadMatrices() {
  if (!(ovDisplayGetMode() & 0x200)) return nonBoned(nullptr);
  if (ovEngineBonedViewsLeft() == 0) {
    ovEngineReportTableFull("ovEngineHardwareDownloadMatrices", "boned view records");
    return 0;
  }
  if (ovEngineDmaTagsLeft() == 0) return 0;
  auto* r = reinterpret_cast<_ov_vu_view*>(ovBonedEngineViewsPtr);
  std::memcpy(r->vifCommand1, vc1a, 16);
  copyMatrix(&r->vuMats[0], ovEngineLocalToScreen);
  copyMatrix(&r->vuMats[1], ovLightGetLightMatrix());
  copyMatrix(&r->vuMats[2], ovLightGetColorMatrix());
  // The first 12 entries go out whatever the skeleton's bone count; those not set for this object
  // carry whatever the array held before.
  for (int i = 0; i < 12; ++i) copyMatrix(&r->vuBones[i], &ovEngineBoneArray[i]);
  std::memcpy(r->vifCommand2, vc2, 16);
  ovBonedEngineViewsPtr += sizeof(_ov_vu_view);
  return queueRecord(r, 62);
}

int ovEngineHardwareDownLoadNonBonedPreLitMatrices() {
  const bool scale = (ovDisplayGetMode() & (0x100000 | 0x400000)) != 0;
  return nonBoned(scale ? ovEngineGeoRGBAScale : ovEngineGeoRGBAOverWrite);
}

void ovEngineSetBoneArray(const _matrix4* matrices, const _geo_skeleton* skeleton) {
  if (matrices == nullptr || skeleton == nullptr) return;
  // Clamped to the array's size; entries past the copied ones keep their earlier matrices.
  const uint32_t n = skeleton->boneCount < kOvEngineBoneCount ? skeleton->boneCount : kOvEngineBoneCount;
  std::memcpy(ovEngineBoneArray, matrices, n * sizeof(_matrix4));
}

// Works in place on matrices already loaded into the bone array, so it must follow
// ovEngineSetBoneArray and run once per load: a second run would apply scale and offset again.
void ovEngineInitBoneArray(void* block) {
  if (block == nullptr) return;
  const auto* h = static_cast<const _FS_GEO_HEADER*>(block);
  _geo_skeleton skeleton{};
  if (ovEngineGetSkeleton(block, &skeleton)) {
    const uint32_t n = skeleton.boneCount < kGeoMaxBones ? skeleton.boneCount : kGeoMaxBones;
    // Each bone matrix gets a step in front that scales the stored vertex and then subtracts the
    // bone's rest position. With scale 0.5 and a bone at x = 10, a stored x of 24 becomes 12 and
    // then 2, relative to the bone.
    for (uint32_t i = 0; i < n; ++i) {
      _matrix4 temp;
      M4_Identity(&temp);
      M4_SetUniScale(&temp, h->scaleXYZ);
      const _vector3d back = {-skeleton.boneArray[i].globalPos.x, -skeleton.boneArray[i].globalPos.y,
                              -skeleton.boneArray[i].globalPos.z};
      M4_SetTranslation(&temp, &back);
      M4_Mult(&ovEngineBoneArray[i], &ovEngineBoneArray[i], &temp);  // temp first, then the bone
    }
  } else if (h->geoType & kGeoLitKind) {
    // Without a skeleton the scale goes into the local-to-world matrix instead, and only for the
    // lit kind; other blocks leave the matrices as they are.
    ovMathUniScaleZeroTranslation(ovEngineLocalToWorld, &h->scaleXYZ);
  }
}

void ovEngineSetUniScaleInstanceGeo(const void* block, _matrix4* matrices, uint32_t count) {
  if (block == nullptr || matrices == nullptr) return;
  const float* s = &static_cast<const _FS_GEO_HEADER*>(block)->scaleXYZ;
  for (uint32_t i = 0; i < count; ++i) ovMathUniScaleZeroTranslation(&matrices[i], s);
}

namespace {
// Compares each clip-space corner with its own w, before any division, and sets one bit per plane
// it lies beyond. The AND keeps planes that all corners are outside of, which proves the box
// invisible; the OR only tells that some corner is out. Corners with w = 10 and x = 12 or 4 give
// codes 1 and 0, so the result is 0x8000: partly outside.
uint32_t boxTest(const _BBOX* box, const _matrix4* l2c) {
  uint32_t all = 0x3F, any = 0;
  for (const auto& corner : box->corner) {
    float c[4];
    for (int k = 0; k < 4; ++k)
      c[k] = corner[0] * l2c->M[0][k] + corner[1] * l2c->M[1][k] + corner[2] * l2c->M[2][k] + l2c->M[3][k];
    uint32_t code = 0;
    if (c[0] > c[3]) code |= 1;
    if (c[0] < -c[3]) code |= 2;
    if (c[1] > c[3]) code |= 4;
    if (c[1] < -c[3]) code |= 8;
    if (c[2] > c[3]) code |= 16;
    if (c[2] < -c[3]) code |= 32;
    all &= code;
    any |= code;
  }
  return all | (any != 0 ? 0x8000u : 0u);
}
}  // namespace

uint32_t ovEngineHardwareBBoxOutsideFrustum(const _BBOX* box) {
  // A null box reports all six planes, so a caller testing the low bits treats it as out of view.
  return box != nullptr ? boxTest(box, ovEngineLocalToClip) : 0x3Fu | 0x8000u;
}
uint32_t ovEngineBBoxOutsideFrustum(const _BBOX* box) { return ovEngineHardwareBBoxOutsideFrustum(box); }
uint32_t ovEngineGeoOutsideFrustum(const void* block) {
  return ovEngineHardwareBBoxOutsideFrustum(ovEngineGetGeoBoundingBox(block));
}

_matrixInfoTable* ovBuildMatrixList(const void* block, const _matrix4* instances, const _RGBA_GEO* colours,
                                    uint32_t count, uint32_t displayMode) {
  if (ovEngineInstanceTablesLeft() == 0) {
    ovEngineReportTableFull("ovBuildMatrixList", "instance tables");
    return nullptr;
  }
  ovEngineBuildView(ovDisplayActiveView);
  auto* table = reinterpret_cast<_matrixInfoTable*>(ovInstanceTablePtr);
  _matrixPacket& packet = table->matPacket[0];
  const bool culling = (displayMode & 0x40000) != 0;
  // Culling mode stores local-to-screen and local-to-clip side by side, so the 54 slots hold 27
  // instances.
  const uint32_t perInstance = culling ? 2 : 1;
  const uint32_t capacity = 54 / perInstance;
  const _BBOX* box = ovEngineGetGeoBoundingBox(block);
  uint32_t drawn = 0;
  bool dropped = false;
  for (uint32_t i = 0; i < count; ++i) {
    _matrix4 l2s, l2c;
    ovMathCreateLocalToScreenLocalToClip(&l2s, &l2c, &instances[i], ovEnginePerspective, ovEngineClip, ovEngineCamera);
    const uint32_t r = boxTest(box, &l2c);
    // A box wholly beyond one plane is skipped in both modes. One that merely crosses a plane is
    // kept in culling mode only.
    if ((r & 0x3F) != 0 || (!culling && (r & 0x8000) != 0)) continue;
    // Tested only when a visible instance needs a slot, so 54 visible ones followed by hidden ones
    // cause no report.
    if (drawn == capacity) {
      dropped = true;
      break;
    }
    // Indexed by drawn rather than i, which leaves no gaps for skipped instances and keeps
    // matrices and colours in step. In culling mode the instance with drawn = 3 takes matrices 6
    // and 7.
    copyMatrix(&packet.matrixList[perInstance * drawn], &l2s);
    if (culling) copyMatrix(&packet.matrixList[2 * drawn + 1], &l2c);
    packet.colorList[drawn] = colours != nullptr ? colours[i] : _RGBA_GEO{128, 128, 128, 128};
    ++drawn;
  }
  if (dropped) ovEngineReportTableFull("ovBuildMatrixList", "instance slots of one draw (54, or 27 culled)");
  table->numMatrixPackets = drawn > 0 ? 1 : 0;
  table->matrixCountPerPacket[0] = 4 * perInstance * drawn;
  // The packet's VIF words are not written here, so the caller must check numMatrixPackets before
  // sending it.
  if (drawn == 0) return table;
  const uint32_t qwords = table->matrixCountPerPacket[0];
  std::memcpy(packet.vifCommand1, gVifCommand2, 16);
  packet.matCount = drawn;
  packet.pad[0] = packet.pad[1] = packet.pad[2] = 0;
  std::memcpy(packet.vifCommand2, gVifCommand3, 16);
  // Puts the real count into the UNPACK code. The destination 0x37 is quadword 55, just after the
  // count quadword and 54 colours. A full list is 54 * 4 = 216 quadwords, which still fits the
  // code's 8-bit count.
  packet.vifCommand2[3] = 0x6C000037u | qwords << 16;
  // The closing codes follow the last used matrix directly; the 55th element of matrixList leaves
  // room for them when all 54 are taken.
  std::memcpy(&packet.matrixList[perInstance * drawn], gVifCommand, 16);
  return table;
}

// Clears out before reading m, so the two must be different matrices.
void ovEngineCofactorMatrix(_matrix4* out, const _matrix4* m) {
  const auto& a = m->M;
  std::memset(out, 0, sizeof *out);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Wrapping the indices cyclically builds in the alternating sign. For r = 0, c = 1 it yields
      // a[1][2] * a[2][0] - a[1][0] * a[2][2], the minor already negated.
      const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      out->M[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
    }
  }
}

void ovEngineDmaViewMatrices() {
  _ov_view* view = ovDisplayActiveView;
  if (view == nullptr || !(view->sytemFlags & kOvView3D)) return;
  ovEngineBuildView(view);
  ovEngineHardwareDownloadMatrices();
}

void ovActivateView() { ovEngineHardwareDownloadMatrices(); }
