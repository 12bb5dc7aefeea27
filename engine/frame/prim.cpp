#include "engine/frame/prim.h"

#include <cstddef>
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/frame/dma_queue.h"
#include "engine/frame/draw_tag.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/microcode.h"
#include "engine/frame/view.h"
#include "platform/libgraph/libgraph.h"
#include "platform/kernel/bus.h"
#include "platform/kernel/interrupts.h"
#include "platform/kernel/vblank.h"
#include "platform/vu/primitive_program.h"

_ov_prim_header ovPrimHeaders[2];
_ov_prim_header* ovPrimBuild = nullptr;
_ov_prim_header* ovPrimExecute = nullptr;
uint32_t ovPrimTexture, ovPrimShading, ovPrimFog, ovPrimAlpha;
uint32_t ovPrimContext;
uint32_t ovPrimNewDrawEnvironment;
uint32_t ovPrimProjectionNeeded;
uint32_t ovPrimBuffersAllocated;

namespace {

uint8_t* g_buffers[2] = {nullptr, nullptr};
uint32_t g_bufferBytes = 0;

void setUpHeader(_ov_prim_header& h, uint8_t* buffer, uint32_t bytes) {
  h.bufAlloc = buffer;
  h.bufStart = buffer;
  h.bufCur = buffer;
  h.ptr = buffer != nullptr && bytes >= 16 ? buffer + 16 : buffer;  // the first quadword waits for the DMA tag
  h.bufEnd = buffer != nullptr ? buffer + bytes : buffer;
  h.dirty = 0;
}

// Blanks the DMA work of a frame may take at most before the buffers are released anyway.
constexpr int kDrainBlanks = 600;

// VIF codes.
constexpr uint32_t kVifFlush = 0x11000000u;
constexpr uint32_t kVifMscnt = 0x17000000u;
// UNPACK V4-32 of `count` quadwords to `addr`, relative to TOPS when `tops`.
constexpr uint32_t vifUnpackV4_32(uint32_t count, uint32_t addr, bool tops) {
  return 0x6C000000u | (count & 0xFF) << 16 | (tops ? 0x8000u : 0u) | (addr & 0x3FF);
}
// The largest packet one END tag can carry (QWC is 16 bits).
constexpr uint64_t kMaxPacketQwords = 0xFFFF;

void putWords(uint8_t*& p, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  const uint32_t w[4] = {a, b, c, d};
  std::memcpy(p, w, 16);
  p += 16;
}

// Whether `bytes` more fit below the buffer's end and in the pending packet's tag.
bool fits(const _ov_prim_header* h, uint32_t bytes) {
  if (h->ptr == nullptr || h->bufEnd - h->ptr <= static_cast<std::ptrdiff_t>(bytes)) return false;
  return static_cast<uint64_t>(h->ptr - h->bufCur + bytes) / 16 - 1 <= kMaxPacketQwords;
}

// Queues the pending packet when it holds a primitive and starts the next one
// after it; a packet of environments and matrices only stays pending, so they
// ride with the next primitive.
void closePending(_ov_prim_header* h) {
  if (h == nullptr || h->bufCur == nullptr || !h->dirty) return;
  const uint32_t qwc = static_cast<uint32_t>((h->ptr - h->bufCur) / 16 - 1);
  const _sceDmaTag tag = {static_cast<uint16_t>(qwc), 0, kDmaEnd, busAddr(h->bufCur + 16), {0, 0}};
  std::memcpy(h->bufCur, &tag, sizeof tag);
  ovEngineSetPrimitiveMicroCode();
  ovDrawTagClosePrimitives();
  if (ovDmaAddDmaTask(busAddr(h->bufCur), 1, 1) == 0) ovDrawTagDropPrimitives();
  h->dirty = 0;
  h->bufCur = h->ptr;
  if (h->bufEnd - h->ptr >= 16) h->ptr += 16;  // else full: nothing more fits, nothing is written
}

void writeMatrices(_ov_prim_header* h) {
  uint8_t* p = h->ptr;
  putWords(p, 0, 0, kVifFlush, vifUnpackV4_32(12, 0, false));
  std::memcpy(p, ovEngineGetLocalToScreen(), 64);
  std::memcpy(p + 64, ovEngineGetLocalToClip(), 64);
  std::memcpy(p + 128, ovEngineGetClipToScreen(), 64);
  h->ptr = p + 192;
}

uint32_t primBits(uint32_t type) {
  return type | (ovPrimShading ? 8u : 0u) | (ovPrimTexture ? 16u : 0u) | (ovPrimFog ? 32u : 0u) |
         (ovPrimAlpha ? 64u : 0u) | ((ovPrimContext & 1) ? 512u : 0u);
}

void drawPrimitive(const _ov_vertex* given, uint32_t n, uint32_t type) {
  _ov_prim_header* h = ovPrimBuild;
  if (h == nullptr || h->bufStart == nullptr || given == nullptr) return;
  _ov_vertex v[4];
  std::memcpy(v, given, n * sizeof(_ov_vertex));
  _ov_view* view = ovDisplayActiveView;
  if (view != nullptr && (view->sytemFlags & kOvView2D)) {
    for (uint32_t i = 0; i < n; ++i) v[i].z = view->zbump;
    ovChangeZviewport2D(view);
  }
  if (ovPrimNewDrawEnvironment) {
    _ov_render_environment_header env{};
    ovRenderGetEnvironment(&env);
    ovPrimAddDrawEnvironment(&env);
    ovPrimNewDrawEnvironment = 0;
  }
  if (ovPrimProjectionNeeded) {
    if (fits(h, kOvPrimMatrixBytes)) {
      ovEngineBuildView(view);
      writeMatrices(h);
    }
    ovPrimProjectionNeeded = 0;
  }
  const uint32_t bytes = 16 * (5 + 3 * n);
  if (!fits(h, bytes)) return;
  uint8_t* p = h->ptr;
  putWords(p, 0, 0, 0, vifUnpackV4_32(3, 0, true));
  putWords(p, 2, 1, 0, 0);
  putWords(p, 2 * n, 0, 0, 0);
  const GsGifTag tag = gsGifTag(n, true, true, primBits(type), 0, 3, 0x512);
  std::memcpy(p, &tag, 16);
  p += 16;
  putWords(p, 0, 0, 0, vifUnpackV4_32(3 * n, 3, true));
  std::memcpy(p, v, n * sizeof(_ov_vertex));
  p += n * sizeof(_ov_vertex);
  putWords(p, kVifMscnt, 0, 0, 0);
  h->ptr = p;
  h->dirty = 1;
  ovDrawTagNotePrimitive();
}

// The primitive program, each primitive drawn under the draw tag it was written with.
void taggedPrimitiveProgram(VuProgramCall& call) {
  ovDrawTagNextPrimitive();
  vu1PrimitiveProgram(call);
}

}  // namespace

void ovPrimReleaseBuffers() {
  x_free(g_buffers[0]);
  x_free(g_buffers[1]);
  g_buffers[0] = g_buffers[1] = nullptr;
  g_bufferBytes = 0;
  ovPrimBuffersAllocated = 0;
  for (_ov_prim_header& h : ovPrimHeaders) setUpHeader(h, nullptr, 0);
}

void ovPrimAllocateBuffers() {
  const bool existed = ovPrimBuffersAllocated != 0;
  if (existed) {
    // The DMA controller may still read the old buffers.
    for (int i = 0; i < kDrainBlanks && !ovDmaTasksAreComplete(); ++i) kernelVblankPump();
    ovPrimReleaseBuffers();
  }
  const uint32_t bytes = ovEnginePrimBufferLimit & ~15u;
  FlushCache(0);
  // The console wrote these through the uncached segment (address | 0x20000000); the
  // host has no cache to bypass, so they are used at their own addresses.
  for (int i = 0; i < 2; ++i) {
    g_buffers[i] = bytes > 0 && bytes < 0x7FFFFFFF
                       ? static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(bytes), "prim", 0))
                       : nullptr;
  }
  if (g_buffers[0] == nullptr || g_buffers[1] == nullptr) {
    if (bytes > 0)
      x_printf("ovPrimAllocateBuffers: no memory for two buffers of %u bytes; primitives are dropped\n", bytes);
    ovPrimReleaseBuffers();
    return;
  }
  std::memset(g_buffers[0], 0, bytes);
  std::memset(g_buffers[1], 0, bytes);
  g_bufferBytes = bytes;
  if (existed) {
    setUpHeader(ovPrimHeaders[0], g_buffers[0], bytes);
    setUpHeader(ovPrimHeaders[1], g_buffers[1], bytes);
  }
  ovPrimBuffersAllocated = 1;
}

void ovPrimInitSystem() {
  ovPrimContext = 0;
  setUpHeader(ovPrimHeaders[0], g_buffers[0], g_bufferBytes);
  setUpHeader(ovPrimHeaders[1], g_buffers[1], g_bufferBytes);
  ovPrimBuild = &ovPrimHeaders[1];
  ovPrimExecute = &ovPrimHeaders[0];
  vuRegisterProgram(1, kVuPrimitiveMicroCode, taggedPrimitiveProgram, nullptr);
}

void ovPrimDrawLine(const _ov_line* line) { drawPrimitive(line != nullptr ? &line->v1 : nullptr, 2, 1); }
void ovPrimDrawTri(const _ov_triangle* triangle) { drawPrimitive(triangle != nullptr ? &triangle->v1 : nullptr, 3, 3); }
void ovPrimDrawQuad(const _ov_quad* quad) { drawPrimitive(quad != nullptr ? &quad->v1 : nullptr, 4, 5); }

void ovPrimAddDrawEnvironment(const _ov_render_environment_header* header) {
  _ov_prim_header* h = ovPrimBuild;
  if (h == nullptr || h->bufStart == nullptr) return;
  closePending(h);
  if (header == nullptr || header->env == nullptr || header->size % 16 != 0 || !fits(h, header->size)) return;
  std::memcpy(h->ptr, header->env, header->size);
  h->ptr += header->size;
}

void ovPrimSendDrawEnvironments() {
  _ov_prim_header* h = ovPrimBuild;
  if (h == nullptr || h->bufStart == nullptr) return;
  for (int i = 0; i < 2; ++i) {
    _ov_render_environment_header env{};
    ovRenderGetEnvironment(&env);
    const uint8_t* before = h->ptr;
    ovPrimAddDrawEnvironment(&env);
    if (h->ptr != before) h->dirty = 1;  // queued when closed, with or without a primitive
  }
  ovPrimNewDrawEnvironment = 0;
  closePending(h);
}

void ovPrimSendBuffers() {
  if (ovPrimBuild == nullptr) return;
  closePending(ovPrimBuild);
}

void ovPrimFlushBuffers() {
  if (ovPrimBuild == nullptr) return;
  closePending(ovPrimBuild);
  setUpHeader(*ovPrimBuild, ovPrimBuild->bufAlloc, static_cast<uint32_t>(ovPrimBuild->bufEnd - ovPrimBuild->bufAlloc));
}

void ovPrimFlipBuffers() {
  _ov_prim_header* h = ovPrimBuild;
  ovPrimBuild = ovPrimExecute;
  ovPrimExecute = h;
}

void ovPrimSetProjectionReady() { ovPrimProjectionNeeded = 1; }
void ovPrimSetNewDrawEnvironment() { ovPrimNewDrawEnvironment = 1; }
void ovPrimFlipContext() { ovPrimContext ^= 1u; }
uint32_t ovPrimGetContext() { return ovPrimContext; }
void ovPrimSetTexturing(uint32_t on) { ovPrimTexture = on; }
void ovPrimSetShading(uint32_t on) { ovPrimShading = on; }
void ovPrimSetFog(uint32_t on) { ovPrimFog = on; }
void ovPrimSetAlpha(uint32_t on) {
  if (on != ovPrimAlpha) ovPrimNewDrawEnvironment = 1;
  ovPrimAlpha = on;
}
