// 2D primitives: lines, triangles and quads written as VU1 packets into a
// primitive buffer, two buffers alternating by frame.
//
// Each primitive becomes one packet for the primitive VU1 program
// (platform/vu/primitive_program.h): its header, GIF tag and vertices
// unpacked at TOPS, then MSCNT. The program transforms the vertices by the
// active view's local-to-screen matrix and kicks them to the GS. Render
// environment changes (render_context.h) and view-matrix packets ride in the
// same buffer in drawing order. Packets accumulate in one pending DMA packet
// (its first quadword reserved for the tag) until it is closed: by
// ovPrimSendBuffers, ovPrimFlushBuffers (frame begin) or an added
// environment; closing writes an END tag over the packet and queues it on
// DMA channel 1 after selecting the primitive program. The frame begin
// flushes the buffer filled during the frame before and flips, so a buffer
// is rewritten two frames after it was filled.
//
// PRIM = type (1 line, 3 triangle, 5 fan) + 8 shading + 16 texturing + 32 fog
// + 64 alpha + 512 in GS context 2. In a 2D view (system flag 8) every
// vertex's z becomes the view's zbump, which then moves up by one, so later
// primitives lie in front. What does not fit in the rest of the buffer is
// left out silently. Vertex colours are 0-255, 128 being full intensity.
#pragma once

#include <cstdint>

#include "engine/frame/render_context.h"

struct _ov_vertex {
  float x, y, z, w;
  float s, t, q, pad;
  uint32_t r, g, b, a;
};
static_assert(sizeof(_ov_vertex) == 48, "three quadwords");

struct _ov_line {
  _ov_vertex v1, v2;
};
struct _ov_triangle {
  _ov_vertex v1, v2, v3;
};
struct _ov_quad {
  _ov_vertex v1, v2, v3, v4;
};

// Packet sizes in bytes.
constexpr uint32_t kOvPrimLineBytes = 192, kOvPrimTriBytes = 240, kOvPrimQuadBytes = 288;
constexpr uint32_t kOvPrimMatrixBytes = 208;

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
// Also registers the primitive VU1 program.
void ovPrimInitSystem();
void ovPrimDrawLine(const _ov_line* line);
void ovPrimDrawTri(const _ov_triangle* triangle);
void ovPrimDrawQuad(const _ov_quad* quad);
// Closes the pending packet (queued when it holds a primitive) and starts the next.
void ovPrimSendBuffers();
void ovPrimFlushBuffers();
void ovPrimFlipBuffers();
// Closes the pending packet, then appends `header->size` bytes from `header->env` when they fit.
void ovPrimAddDrawEnvironment(const _ov_render_environment_header* header);
// Puts both contexts' render environments into the buffer (ending in the
// context it was in) and queues them at once rather than with the next
// primitive: for a caller whose restored state must reach the GS before 3D
// drawing queued after it.
void ovPrimSendDrawEnvironments();
void ovPrimSetProjectionReady();
void ovPrimSetNewDrawEnvironment();
void ovPrimFlipContext();
uint32_t ovPrimGetContext();
void ovPrimSetTexturing(uint32_t on);
void ovPrimSetShading(uint32_t on);
void ovPrimSetFog(uint32_t on);
// Blending is a GS state: a change makes the next primitive fetch an environment.
void ovPrimSetAlpha(uint32_t on);
// Releases the buffers (a second engine start-up).
void ovPrimReleaseBuffers();
