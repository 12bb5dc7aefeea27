/*
 * Owns the two primitive buffers and the headers that describe them, together with the drawing
 * flags callers set. ovPrimAllocateBuffers obtains the memory, and ovPrimInitSystem then points
 * the headers at it and picks which one is built and which is executed. ovPrimFlipBuffers swaps
 * those two roles, and ovPrimFlushBuffers rewinds the one being built. On first start, allocation
 * has to come before ovPrimInitSystem, because a first allocation leaves the headers alone.
 */
#include "engine/prim.h"

#include <cstring>

#include "engine/device_table.h"
#include "engine/dma_queue.h"
#include "engine/engine_init.h"
#include "engine/heap.h"
#include "platform/kernel/interrupts.h"
#include "platform/kernel/vblank.h"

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
  // For a 1024-byte buffer, writing starts at offset 16 and bufEnd is offset 1024. A null buffer
  // leaves every pointer null.
  h.ptr = buffer != nullptr && bytes >= 16 ? buffer + 16 : buffer;  // the first quadword waits for the DMA tag
  h.bufEnd = buffer != nullptr ? buffer + bytes : buffer;
  h.dirty = 0;
}

// Blanks the DMA work of a frame may take at most before the buffers are released anyway.
constexpr int kDrainBlanks = 600;

}  // namespace

void ovPrimReleaseBuffers() {
  x_free(g_buffers[0]);
  x_free(g_buffers[1]);
  g_buffers[0] = g_buffers[1] = nullptr;
  g_bufferBytes = 0;
  ovPrimBuffersAllocated = 0;
  // The headers are emptied in place, so ovPrimBuild and ovPrimExecute still point at valid
  // headers.
  for (_ov_prim_header& h : ovPrimHeaders) setUpHeader(h, nullptr, 0);
}

void ovPrimAllocateBuffers() {
  const bool existed = ovPrimBuffersAllocated != 0;
  if (existed) {
    // The DMA controller may still read the old buffers.
    for (int i = 0; i < kDrainBlanks && !ovDmaTasksAreComplete(); ++i) kernelVblankPump();
    ovPrimReleaseBuffers();
  }
  // Rounds down to whole quadwords: a limit of 1000 gives 992 bytes.
  const uint32_t bytes = ovEnginePrimBufferLimit & ~15u;
  FlushCache(0);
  // The console wrote these through the uncached segment (address | 0x20000000); the
  // host has no cache to bypass, so they are used at their own addresses.
  for (int i = 0; i < 2; ++i) {
    // The upper bound keeps the size within the int that x_fn_malloc takes.
    g_buffers[i] = bytes > 0 && bytes < 0x7FFFFFFF
                       ? static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(bytes), "prim", 0))
                       : nullptr;
  }
  // Both buffers or none: if one allocation failed, the release below gives back the other.
  if (g_buffers[0] == nullptr || g_buffers[1] == nullptr) {
    if (bytes > 0)
      x_printf("ovPrimAllocateBuffers: no memory for two buffers of %u bytes; primitives are dropped\n", bytes);
    ovPrimReleaseBuffers();
    return;
  }
  std::memset(g_buffers[0], 0, bytes);
  std::memset(g_buffers[1], 0, bytes);
  g_bufferBytes = bytes;
  // When buffers are replaced, ovPrimInitSystem need not run again, so the headers are pointed at
  // the new memory here.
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
}

void ovPrimSendBuffers() {
  if (ovPrimBuild == nullptr) return;
  ovPrimBuild->dirty = 0;
}

void ovPrimFlushBuffers() {
  if (ovPrimBuild == nullptr) return;
  // Rewinds the write position and drops what was built; the size is recovered from the header's
  // own ends, and the memory is not cleared.
  setUpHeader(*ovPrimBuild, ovPrimBuild->bufAlloc, static_cast<uint32_t>(ovPrimBuild->bufEnd - ovPrimBuild->bufAlloc));
}

void ovPrimFlipBuffers() {
  // Only the pointers change places; neither header is reset, so a rewind takes a separate
  // ovPrimFlushBuffers.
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
void ovPrimSetAlpha(uint32_t on) { ovPrimAlpha = on; }
