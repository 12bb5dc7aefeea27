/*
 * Owns the engine's per-frame tables, the scratchpad matrices and the plain view and colour
 * settings. At start-up the limits size two copies of each table, and a cursor per table is then
 * pointed at one copy. From there each frame begin moves the cursors to the copy named by the low
 * bit of ovEngineFrame, and producers take DMA tags by advancing ovEngineDmaTagPtr. Allocation has
 * to come before the cursors are selected, because a cursor is only a copy of a pair's pointer. A
 * limit of 0 stands for an empty table, and the tag allocator refuses requests on that basis.
 */
#include "engine/frame/engine_state.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/frame/display_env.h"
#include "engine/frame/dma_queue.h"
#include "engine/frame/prim.h"
#include "platform/kernel/scratchpad.h"

uint32_t ovEngineDMACountLimit = 10000;
uint32_t ovEngineNonBonedViewMatrixLimit = 1000;
uint32_t ovEngineBonedViewMatrixLimit = 200;
uint32_t ovEngineInstancedObjectLimit = 40;
uint32_t ovEngineInstancedMotionLimit = 300;
uint32_t ovEnginePrimBufferLimit = 0x80000;
uint32_t ovEngineClearDMACountLimit = 32;

_sceDmaTag* ovEngineDmaTags[2];
_sceDmaTag* ovEngineDmaTagPtr;
uint8_t* ovNonBonedEngineViews[2];
uint8_t* ovNonBonedEngineViewsPtr;
uint8_t* ovBonedEngineViews[2];
uint8_t* ovBonedEngineViewsPtr;
uint8_t* ovInstanceTable[2];
uint8_t* ovInstanceTablePtr;
uint8_t* ovMotionInstanceTable[2];
uint8_t* ovMotionInstanceTablePtr;
_sceDmaTag* startRenderChain;

// These pointers lead into the scratchpad, not the heap: ovEngineHardwareAllocateMatrices assigns
// them and the release function leaves them alone.
_matrix4* ovEnginePerspective;
_matrix4* ovEngineClip;
_matrix4* ovEngineLocalToWorld;
_matrix4* ovEngineLocalToClip;
_matrix4* ovEngineClipToScreen;
_matrix4* ovEngineLocalToScreen;
_matrix4* ovEngineCamera;
_matrix4* ovEngineTempMatrix;
_matrix4* ovEngineTemp2Matrix;
uint32_t* ovEngineTempVector;
uint32_t* ovEngineTemp2Vector;
uint32_t* ovEngineTemp3Vector;
uint32_t* ovEngineTemp4Vector;
_matrix4* ovEngineBoneArray;
uint8_t* ovEngineSPRTop;

float ovEngineGeoRGBAScale[4];
float ovEngineGeoRGBAOverWrite[4];
float ovDefaultGeoRGBAScale[4];
float ovDefaultGeoRGBAOverWrite[4];

float ovEngineNearPlane, ovEngineFarPlane;
float ovEngineScreenOffsetX, ovEngineScreenOffsetY;
float ovEngineFrustumX, ovEngineFrustumY;
float ovEngineMinZ, ovEngineMaxZ;
float ovEngineAspectRatioX, ovEngineAspectRatioY;
float ovDisplay2DZPlane;
// The low bit chooses the table half being filled. ovEngineHardwareEndFrame advances it, while the
// cursors follow only at the next frame begin.
uint64_t ovEngineFrame;

_ov_view defaultEngineView;
float defaultEngineCameraPos[4] = {0, 0, 0, 1};
float defaultEngineCameraRot[4] = {0, 0, 0, 1};
_matrix4 ovEngineDefaultLocalToWorld;

namespace {

// Bits 0xF0000 of this word can be merged into a microcode mode by ovEngineSetMicroCode.
uint32_t g_displayMode = 0;
// The frame (+1) whose tag buffer last refused tags: one line a frame.
uint64_t g_tagsRefusedFrame = 0;

// One pair of a per-frame table: both members allocated and zeroed, or both
// null and the limit 0 when the heap cannot hold them.
template <typename T>
void allocatePair(T* pair[2], uint32_t& limit, uint32_t recordBytes, const char* what) {
  // The product is taken in 64 bits so that a large limit cannot wrap to a small size: 4500000
  // records of 992 bytes are 4464000000 bytes, which 32 bits would turn into 169032704.
  const uint64_t bytes = uint64_t{limit} * recordBytes;
  for (int i = 0; i < 2; ++i) {
    // x_fn_malloc takes an int, so a size of 0x7FFFFFFF or more is treated like a failed
    // allocation. A size of 0 asks for nothing and leaves null.
    void* p = bytes > 0 && bytes < 0x7FFFFFFF ? x_fn_malloc(static_cast<int>(bytes), "engine_init", 0) : nullptr;
    if (p != nullptr) std::memset(p, 0, bytes);
    pair[i] = static_cast<T*>(p);
  }
  // A limit that was already 0 passes silently; only a table that was wanted and not obtained is
  // reported. One surviving half is given back too, since the frame parity needs both.
  if (bytes > 0 && (pair[0] == nullptr || pair[1] == nullptr)) {
    x_printf("ovEngineInit: no memory for the %s (%u records); the table stays empty\n", what, limit);
    x_free(pair[0]);
    x_free(pair[1]);
    pair[0] = pair[1] = nullptr;
    // The caller's global limit is changed here, so it stays 0 for a later allocation as well
    // unless it is set again.
    limit = 0;
  }
}

template <typename T>
void releasePair(T* pair[2]) {
  x_free(pair[0]);
  x_free(pair[1]);
  pair[0] = pair[1] = nullptr;
}

}  // namespace

// Sets the pair pointers to null but leaves the cursors at their old values. ovEngineAllocDmaTags
// refuses while its base is null, and the cursors become valid again once new tables are allocated
// and selected.
void ovEngineReleaseDynamicVariables() {
  releasePair(ovEngineDmaTags);
  releasePair(ovNonBonedEngineViews);
  releasePair(ovBonedEngineViews);
  releasePair(ovInstanceTable);
  releasePair(ovMotionInstanceTable);
  ovPrimReleaseBuffers();
  x_free(ovClearFrameEnv[0]);
  x_free(ovClearFrameEnv[1]);
  ovClearFrameEnv[0] = ovClearFrameEnv[1] = nullptr;
}

namespace {

// Rounds up to a multiple of `to`, which must be a power of two for the mask to work. With 16, an
// address ending in 0x51 becomes 0x60 and one ending in 0x50 stays.
uint8_t* alignUp(uint8_t* p, uintptr_t to) {
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + to - 1) & ~(to - 1));
}

_matrix4* takeMatrix() {
  ovEngineSPRTop = alignUp(ovEngineSPRTop, 16);
  auto* m = reinterpret_cast<_matrix4*>(ovEngineSPRTop);
  ovEngineSPRTop += sizeof(_matrix4);
  return m;
}

// Reserves a single 4-byte word, so consecutive calls return neighbouring words.
uint32_t* takeWord() {
  ovEngineSPRTop = alignUp(ovEngineSPRTop, 4);
  auto* w = reinterpret_cast<uint32_t*>(ovEngineSPRTop);
  ovEngineSPRTop += 4;
  return w;
}

}  // namespace

void ovEngineSetDMACountLimit(uint32_t n) { ovEngineDMACountLimit = n; }
void ovEngineSetNonBonedViewMatrixLimit(uint32_t n) { ovEngineNonBonedViewMatrixLimit = n; }
void ovEngineSetBonedViewMatrixLimit(uint32_t n) { ovEngineBonedViewMatrixLimit = n; }
void ovEngineSetInstancedObjectLimit(uint32_t n) { ovEngineInstancedObjectLimit = n; }

// Unlike the other limits this one takes effect at once when the buffers exist; before that,
// start-up picks it up.
void ovEngineSetPrimBufferLimit(uint32_t n) {
  ovEnginePrimBufferLimit = n;
  if (ovPrimBuffersAllocated) ovPrimAllocateBuffers();
}

_sceDmaTag* ovEngineAllocDmaTags(uint32_t count) {
  const uint32_t parity = static_cast<uint32_t>(ovEngineFrame & 1);
  _sceDmaTag* base = ovEngineDmaTags[parity];
  // The sum is formed in 64 bits, so a huge count cannot wrap past the test. With a limit of 10000
  // and 9990 tags used, 10 more fit and 11 are refused. A cursor still in the other half also
  // fails, as happens between the end of one frame and the begin of the next.
  if (base != nullptr && ovEngineDmaTagPtr >= base &&
      ovEngineDmaTagPtr - base + uint64_t{count} <= ovEngineDMACountLimit) {
    _sceDmaTag* tags = ovEngineDmaTagPtr;
    // The tags are handed out as they are, without clearing, so the producer must fill each one. A
    // refused request does not move the cursor, and a smaller one may still succeed.
    ovEngineDmaTagPtr += count;
    return tags;
  }
  // Storing the frame plus one keeps 0 free to mean that nothing was refused yet; otherwise a
  // refusal in frame 0 would go unreported.
  if (g_tagsRefusedFrame != ovEngineFrame + 1) {
    x_printf("ovEngineAllocDmaTags: the frame's %u DMA quadwords are used up; refused\n", ovEngineDMACountLimit);
    g_tagsRefusedFrame = ovEngineFrame + 1;
  }
  return nullptr;
}

// Copies pointers only, so an empty table gives a null cursor. Whatever the newly chosen half held
// before is overwritten from its start.
void ovEngineSelectFrameTables(uint32_t parity) {
  const uint32_t p = parity & 1;
  ovEngineDmaTagPtr = ovEngineDmaTags[p];
  ovNonBonedEngineViewsPtr = ovNonBonedEngineViews[p];
  ovBonedEngineViewsPtr = ovBonedEngineViews[p];
  ovInstanceTablePtr = ovInstanceTable[p];
  ovMotionInstanceTablePtr = ovMotionInstanceTable[p];
}

void ovEngineGetGeoRGBAScale(float out[4]) { std::memcpy(out, ovEngineGeoRGBAScale, sizeof ovEngineGeoRGBAScale); }
void ovEngineSetGeoRGBAOverWrite(const float in[4]) {
  std::memcpy(ovEngineGeoRGBAOverWrite, in, sizeof ovEngineGeoRGBAOverWrite);
}
void ovEngineGetGeoRGBAOverWrite(float out[4]) {
  std::memcpy(out, ovEngineGeoRGBAOverWrite, sizeof ovEngineGeoRGBAOverWrite);
}

void ovEngineSetNearPlane(float n) { ovEngineNearPlane = n; }
void ovEngineSetFarPlane(float f) { ovEngineFarPlane = f; }
void ovEngineSetScreenOffsetXY(float x, float y) {
  ovEngineScreenOffsetX = x;
  ovEngineScreenOffsetY = y;
}
void ovEngineSetFrustumXY(float x, float y) {
  ovEngineFrustumX = x;
  ovEngineFrustumY = y;
}
void ovEngineSetMinMaxZ(float minZ, float maxZ) {
  ovEngineMinZ = minZ;
  ovEngineMaxZ = maxZ;
}
void ovEngineSetAspectXY(float x, float y) {
  ovEngineAspectRatioX = x;
  ovEngineAspectRatioY = y;
}
int ovDisplaySetEngine2DZPlane(float z) {
  ovDisplay2DZPlane = z;
  return 1;
}

void ovDisplaySetMode(uint32_t mode) { g_displayMode = mode; }
uint32_t ovDisplayGetMode() { return g_displayMode; }

// This is where the limits are read, so changing one later does not resize its table, apart from
// the primitive buffer's.
void ovEngineAllocateDynamicVariables() {
  g_tagsRefusedFrame = 0;  // fresh tables: their first refusal is reported again
  allocatePair(ovEngineDmaTags, ovEngineDMACountLimit, sizeof(_sceDmaTag), "DMA tag buffers");
  allocatePair(ovNonBonedEngineViews, ovEngineNonBonedViewMatrixLimit, kOvVuView2Bytes, "non-boned view records");
  allocatePair(ovBonedEngineViews, ovEngineBonedViewMatrixLimit, kOvVuViewBytes, "boned view records");
  allocatePair(ovInstanceTable, ovEngineInstancedObjectLimit, kOvMatrixInfoTableBytes, "instance tables");
  allocatePair(ovMotionInstanceTable, ovEngineInstancedMotionLimit, kOvMotionInstanceDataBytes,
               "motion-instance records");
  ovPrimAllocateBuffers();
  ovDisplayClearAllocateBuffers();
}

// Lays the matrices out by bumping ovEngineSPRTop, so the call order fixes every address. Nine
// matrices of 64 bytes and four words take 592 bytes, already a multiple of 16, and 40 bone
// matrices add 2560, which gives 3152. The top restarts at the base, so a second call yields the
// same layout.
void ovEngineHardwareAllocateMatrices() {
  ovEngineSPRTop = kernelScratchpad();
  ovEnginePerspective = takeMatrix();
  ovEngineClip = takeMatrix();
  ovEngineLocalToWorld = takeMatrix();
  ovEngineLocalToClip = takeMatrix();
  ovEngineClipToScreen = takeMatrix();
  ovEngineLocalToScreen = takeMatrix();
  ovEngineCamera = takeMatrix();
  ovEngineTempMatrix = takeMatrix();
  ovEngineTemp2Matrix = takeMatrix();
  ovEngineTempVector = takeWord();
  ovEngineTemp2Vector = takeWord();
  ovEngineTemp3Vector = takeWord();
  ovEngineTemp4Vector = takeWord();
  ovEngineSPRTop = alignUp(ovEngineSPRTop, 16);
  ovEngineBoneArray = reinterpret_cast<_matrix4*>(ovEngineSPRTop);
  ovEngineSPRTop += kOvEngineBoneCount * sizeof(_matrix4);
}

// Must follow ovEngineAllocateDynamicVariables, or the cursors would be copied from null pairs.
void ovEngineHardwareInit() { ovEngineSelectFrameTables(0); }

