// Views: where and how the engine draws, and the projection built from them.
//
// A view (`_ov_view`, owned by the caller) is a viewport on the screen, a 2D
// or 3D projection, a camera and optionally a clear of its rectangle. One
// view is active at a time (null after every frame begin: each frame must
// activate one before drawing). Activation sets the engine's aspect and
// screen offset, the scissor and drawing offset of both GS contexts, queues
// the view's clear when it asks for one, and flags the matrices for a
// rebuild; the next ovEngineBuildView builds the perspective, clip and
// screen matrices in the scratchpad (engine_init.h). Matrices are row-vector
// (p' = p M); GS depth is larger nearer: the near plane maps to the engine's
// maximum depth and the far plane to its minimum.
//
// A view's clear packet (`_ov_clear_region`) is filled by
// ovDisplayFillClearRegion and read by DMA in place, so it must live in low
// memory (engine heap or static data, never the stack) and stay unchanged
// until the frame after the one that queued it has run.
#pragma once

#include <cstdint>

#include "engine/base/vector_matrix.h"
#include "engine/frame/texture_handle.h"
#include "platform/dma/dma.h"

struct _ov_vector3d {
  float x, y, z, w;
};

// sytemFlags bits.
constexpr uint16_t kOvViewCentre = 0x1;  // projection centred on the viewport (else on its origin)
constexpr uint16_t kOvViewClear = 0x2;   // clear the viewport when activated
constexpr uint16_t kOvView2D = 0x8;
constexpr uint16_t kOvViewAspect = 0x10;  // aspect from the viewport's share of the display
constexpr uint16_t kOvView3D = 0x8000;

// A quad's colour and its four corners (x, y in 12.4 primitive coordinates, z depth, w unused).
struct _ov_prim_quad_packet {
  uint32_t r, g, b, a;
  uint32_t corner[4][4];
};

// A self-contained DMA packet: REFE tag with IRQ (10 quadwords from the
// quadword after it), VIF NOP x3 and DIRECT 9, a GIF tag (PACKED, NREG 8:
// A+D, A+D, RGBAQ, XYZ2 x4, A+D; PRE with a triangle strip), then SCISSOR,
// TEST (always, depth written), the quad and TEST restored.
struct alignas(16) _ov_clear_region {
  _sceDmaTag tag;
  uint32_t vifCode[4];
  uint64_t gif[2];
  uint64_t scissor, scissorAddr;
  uint64_t gsTest1, gsTestAdr1;
  _ov_prim_quad_packet clear;
  uint64_t gsTest2, gsTestAdr2;
};
static_assert(sizeof(_ov_clear_region) == 176, "tag and ten quadwords");

struct _ov_view {
  float nearPlane, farPlane;
  float offsetX, offsetY;  // projection centre in GS coordinates (2048 is the screen centre)
  uint32_t ioffsetX, ioffsetY;
  _ov_vector3d cameraPosition;     // (x, y, z, 1)
  _ov_vector3d cameraOrientation;  // degrees about x, y, z (w = 1)
  _matrix4 cameraMatrix;
  uint16_t originX, originY, viewPortWidth, viewPortHeight;  // pixels
  uint16_t sytemFlags;
  float zplane2d;  // depth of a 2D view's primitives
  float zbump;     // running depth of 2D primitives
  float ovViewAspectRatioX, ovViewAspectRatioY;
  float ovViewPlaneDist;  // 512
  _matrix4 ovViewLocalToWorld;
  _ov_clear_region* clearRegion;
};

extern _ov_view* ovDisplayActiveView;
extern uint32_t ovEngineViewBuildFlag;
extern const ov_texture_handle* ovDisplayActiveTexture;

void ovDisplayCreateView3D(_ov_view* view, uint16_t originX, uint16_t originY, uint16_t width, uint16_t height,
                           uint16_t flags, float nearPlane, float farPlane);
void ovDisplayCreateView2D(_ov_view* view, uint16_t originX, uint16_t originY, uint16_t width, uint16_t height,
                           uint16_t flags, float z);
void ovDisplaySetCameraPositionOrientation(_ov_view* view, const float position[3], const float rotationDegrees[3]);
void ovDisplaySetCameraMatrix(_ov_view* view, const _matrix4* m);

void ovDisplayActivateView(_ov_view* view);
void ovDisplaySetActiveView(_ov_view* view);
_ov_view* ovDisplayGetActiveView();

void ovEngineBuildView(_ov_view* view);
void ovEngineSetViewBuildFlag();
void ovEngineConcatenateView(const _matrix4* camera);
void ovEngineBuildViewMatricesf(float planeDist);
_matrix4* ovEngineGetLocalToScreen();
_matrix4* ovEngineGetLocalToClip();
_matrix4* ovEngineGetClipToScreen();
void ovEngineSetLocalToWorld(const _matrix4* m);
void ovEngineReSetLocalToWorld();

void ovConvertZviewport2D(_ov_view* view, float z);
void ovChangeZviewport2D(_ov_view* view);
void ovDisplaySetActiveTexture(const ov_texture_handle* handle);

// Fills `region` as a clear of the view's rectangle in the colour given and
// makes it the view's clear packet.
void ovDisplayFillClearRegion(_ov_view* view, _ov_clear_region* region, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Queues the view's clear packet (channel 1); a view without one queues nothing (one printed line).
void ovDisplayClearViewPort(_ov_view* view);
