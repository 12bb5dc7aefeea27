// 2D primitives: lines, triangles and quads written as VU1 packets into a
// primitive buffer, two buffers alternating by frame.
//
// So far the buffers are allocated and set up (ovPrimAllocateBuffers,
// ovPrimInitSystem) and the other calls keep their state only; drawing and
// queueing come with the primitive system proper.
#pragma once

#include <cstdint>

struct _ov_prim_header {
  uint8_t* bufAlloc;  // the buffer as allocated
  uint8_t* bufStart;
  uint8_t* bufCur;  // the packet being built (its first quadword is for the DMA tag)
  uint8_t* bufEnd;
  uint8_t* ptr;  // write position
  uint32_t dirty;
};

extern _ov_prim_header ovPrimHeaders[2];
extern _ov_prim_header* ovPrimBuild;
extern _ov_prim_header* ovPrimExecute;
extern uint32_t ovPrimTexture, ovPrimShading, ovPrimFog, ovPrimAlpha;
extern uint32_t ovPrimContext;
extern uint32_t ovPrimNewDrawEnvironment;
extern uint32_t ovPrimProjectionNeeded;
extern uint32_t ovPrimBuffersAllocated;

void ovPrimAllocateBuffers();
void ovPrimInitSystem();
void ovPrimSendBuffers();
void ovPrimFlushBuffers();
void ovPrimFlipBuffers();
void ovPrimSetProjectionReady();
void ovPrimSetNewDrawEnvironment();
void ovPrimFlipContext();
uint32_t ovPrimGetContext();
void ovPrimSetTexturing(uint32_t on);
void ovPrimSetShading(uint32_t on);
void ovPrimSetFog(uint32_t on);
void ovPrimSetAlpha(uint32_t on);
// Releases the buffers (a second engine start-up).
void ovPrimReleaseBuffers();
