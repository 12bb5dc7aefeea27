// The engine's frame state and limits: the per-frame tables that ovEngineInit
// (engine/start/engine_init.h) sizes, the working matrices in the scratchpad
// and the engine's view and colour state.
//
// Before ovEngineInit the game may set the limits that size the per-frame
// tables; they are read once, by the start-up (the primitive buffer alone can
// be resized later). Every per-frame table exists twice and the parity of
// ovEngineFrame picks the member the CPU fills while the DMA controller reads
// the other (the frame begin points the cursors, frame.h).
//
// A table the heap cannot hold is left empty (limit 0, one printed line):
// whatever would go into it is refused instead of written out of bounds.
// DMA tags are handed out with ovEngineAllocDmaTags, which refuses what no
// longer fits in the frame's tag buffer (one printed line a frame).
#pragma once

#include <cstdint>

#include "engine/base/vector_matrix.h"
#include "engine/frame/view.h"
#include "platform/dma/dma.h"

// --- Limits ------------------------------------------------------------------
extern uint32_t ovEngineDMACountLimit;            // quadwords per DMA tag buffer, default 10000
extern uint32_t ovEngineNonBonedViewMatrixLimit;  // default 1000
extern uint32_t ovEngineBonedViewMatrixLimit;     // default 200
extern uint32_t ovEngineInstancedObjectLimit;     // default 40
extern uint32_t ovEngineInstancedMotionLimit;     // 300, no setter
extern uint32_t ovEnginePrimBufferLimit;          // bytes, default 0x80000
extern uint32_t ovEngineClearDMACountLimit;       // 32, no setter

void ovEngineSetDMACountLimit(uint32_t n);
void ovEngineSetNonBonedViewMatrixLimit(uint32_t n);
void ovEngineSetBonedViewMatrixLimit(uint32_t n);
void ovEngineSetInstancedObjectLimit(uint32_t n);
// Stores the limit; reallocates the primitive buffers at once when they exist.
void ovEngineSetPrimBufferLimit(uint32_t n);

// Record sizes of the view tables filled by the 3D pipeline (its records keep these sizes).
constexpr uint32_t kOvVuView2Bytes = 22 * 16;         // _ov_vu_view2
constexpr uint32_t kOvVuViewBytes = 62 * 16;          // _ov_vu_view
constexpr uint32_t kOvMatrixInfoTableBytes = 4448;    // _matrixInfoTable
constexpr uint32_t kOvMotionInstanceDataBytes = 112;  // _motionInstanceData

// --- Per-frame tables (pairs by frame parity) and their cursors ---------------
extern _sceDmaTag* ovEngineDmaTags[2];
extern _sceDmaTag* ovEngineDmaTagPtr;
extern uint8_t* ovNonBonedEngineViews[2];
extern uint8_t* ovNonBonedEngineViewsPtr;
extern uint8_t* ovBonedEngineViews[2];
extern uint8_t* ovBonedEngineViewsPtr;
extern uint8_t* ovInstanceTable[2];
extern uint8_t* ovInstanceTablePtr;
extern uint8_t* ovMotionInstanceTable[2];
extern uint8_t* ovMotionInstanceTablePtr;
// The first tag of the chain a producer is building.
extern _sceDmaTag* startRenderChain;

// Hands out `count` consecutive tags at ovEngineDmaTagPtr and advances it;
// null (one printed line a frame) when they no longer fit in the frame's buffer.
_sceDmaTag* ovEngineAllocDmaTags(uint32_t count);
// Points the cursors at member `parity` of each pair (frame begin and start-up).
void ovEngineSelectFrameTables(uint32_t parity);

// --- Scratchpad working matrices ------------------------------------------------
extern _matrix4* ovEnginePerspective;
extern _matrix4* ovEngineClip;
extern _matrix4* ovEngineLocalToWorld;
extern _matrix4* ovEngineLocalToClip;
extern _matrix4* ovEngineClipToScreen;
extern _matrix4* ovEngineLocalToScreen;
extern _matrix4* ovEngineCamera;
extern _matrix4* ovEngineTempMatrix;
extern _matrix4* ovEngineTemp2Matrix;
extern uint32_t* ovEngineTempVector;
extern uint32_t* ovEngineTemp2Vector;
extern uint32_t* ovEngineTemp3Vector;
extern uint32_t* ovEngineTemp4Vector;
extern _matrix4* ovEngineBoneArray;  // 40 matrices
constexpr int kOvEngineBoneCount = 40;
extern uint8_t* ovEngineSPRTop;  // the running top: 3152 bytes above the scratchpad base

// --- Colour and view state -------------------------------------------------------
extern float ovEngineGeoRGBAScale[4];
extern float ovEngineGeoRGBAOverWrite[4];
extern float ovDefaultGeoRGBAScale[4];
extern float ovDefaultGeoRGBAOverWrite[4];
void ovEngineGetGeoRGBAScale(float out[4]);
void ovEngineSetGeoRGBAOverWrite(const float in[4]);
void ovEngineGetGeoRGBAOverWrite(float out[4]);

extern float ovEngineNearPlane, ovEngineFarPlane;
extern float ovEngineScreenOffsetX, ovEngineScreenOffsetY;
extern float ovEngineFrustumX, ovEngineFrustumY;
extern float ovEngineMinZ, ovEngineMaxZ;
extern float ovEngineAspectRatioX, ovEngineAspectRatioY;
extern float ovDisplay2DZPlane;
extern uint64_t ovEngineFrame;  // frames ended since start

void ovEngineSetNearPlane(float n);
void ovEngineSetFarPlane(float f);
void ovEngineSetScreenOffsetXY(float x, float y);
void ovEngineSetFrustumXY(float x, float y);
void ovEngineSetMinMaxZ(float minZ, float maxZ);
void ovEngineSetAspectXY(float x, float y);
int ovDisplaySetEngine2DZPlane(float z);

// The display mode word (bits: microcode.h; 0x200 boned view records).
void ovDisplaySetMode(uint32_t mode);
uint32_t ovDisplayGetMode();

// --- Default view ---------------------------------------------------------------------
extern _ov_view defaultEngineView;
extern float defaultEngineCameraPos[4];
extern float defaultEngineCameraRot[4];
extern _matrix4 ovEngineDefaultLocalToWorld;

// --- Start-up tables -----------------------------------------------------------------
void ovEngineAllocateDynamicVariables();
// Frees what ovEngineAllocateDynamicVariables and the display's clear-frame
// set-up took, so that a later start-up begins afresh.
void ovEngineReleaseDynamicVariables();
void ovEngineHardwareAllocateMatrices();
void ovEngineHardwareInit();
