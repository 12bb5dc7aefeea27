// View matrices: the per-draw matrix records of the 3D pipeline, the bone
// matrices, the bounding-box frustum test and the instance matrix lists.
//
// Each draw sends its transforms to VU1 as a record in the frame's view
// tables (engine_init.h), queued as its own DMA task (a REFE tag) before the
// geometry: non-boned {FLUSHE, UNPACK 20 to 0; local-to-screen, -clip,
// clip-to-screen, light and colour matrices; MSCAL 0} (22 quadwords) or, with
// display mode 0x200, boned {FLUSHE, UNPACK 60 to 0; local-to-screen, light,
// colour, 12 bones; MSCAL 0} (62). An instanced draw fills one matrix table
// (up to 54 instances, 27 in culling mode) after testing each instance with
// its own local-to-clip matrix.
//
// Nothing is written past a table: a record that no longer fits is refused
// (the function reports 0) with one printed line per table and frame, and
// instances beyond a table's one packet are dropped the same way.
#pragma once

#include <cstdint>

#include "engine/base/skeleton.h"
#include "engine/base/vector_matrix.h"

struct _BBOX;

// A colour of the instanced and colour programs: four floats, 128 = 1.0.
struct _RGBA_GEO {
  float r, g, b, a;
};

struct alignas(16) _ov_vu_view2 {
  uint32_t vifCommand1[4];
  _matrix4 vuMats[5];  // local-to-screen, local-to-clip, clip-to-screen, light, colour
  uint32_t vifCommand2[4];
};
static_assert(sizeof(_ov_vu_view2) == 22 * 16, "the non-boned record is 22 quadwords");

struct alignas(16) _ov_vu_view {
  uint32_t vifCommand1[4];
  _matrix4 vuMats[3];  // local-to-screen, light, colour
  _matrix4 vuBones[12];
  uint32_t vifCommand2[4];
};
static_assert(sizeof(_ov_vu_view) == 62 * 16, "the boned record is 62 quadwords");

struct alignas(16) _matrixPacket {
  uint32_t vifCommand1[4];
  uint32_t matCount;
  uint32_t pad[3];
  _RGBA_GEO colorList[54];
  uint32_t vifCommand2[4];
  _matrix4 matrixList[55];  // the quadword after the last used matrix holds gVifCommand
};

struct alignas(16) _matrixInfoTable {
  _matrixPacket matPacket[1];
  uint32_t matrixCountPerPacket[1];  // quadwords of matrices
  uint32_t numMatrixPackets;
};
static_assert(sizeof(_matrixInfoTable) == 4448, "the instance table keeps its size");

struct alignas(16) _motionInstanceData {
  uint32_t vifCommand0[4];
  _matrix4 l2s;  // the skinned strip path stores the local-to-clip matrix here
  _RGBA_GEO rgbaScale;
  uint32_t vifCommand1[4];
};
static_assert(sizeof(_motionInstanceData) == 112, "the motion record is 7 quadwords");

extern const uint32_t vc1a[4], vc1b[4], vc2[4], gVifCommand[4], gVifCommand2[4], gVifCommand3[4];

// The view record for the next draw; 1 when queued, 0 when a table was full.
int ovEngineHardwareDownloadMatrices();
// Builds the active 3D view and sends its matrices (nothing without one).
void ovEngineDmaViewMatrices();
// Sends the active view's matrices as they stand.
void ovActivateView();
// The non-boned record with the colour matrix's first row replaced by the colour-scale
// (display mode 0x100000 or 0x400000) or overwrite colour.
int ovEngineHardwareDownLoadNonBonedPreLitMatrices();

void ovEngineSetBoneArray(const _matrix4* matrices, const _geo_skeleton* skeleton);
void ovEngineInitBoneArray(void* block);
void ovEngineSetUniScaleInstanceGeo(const void* block, _matrix4* matrices, uint32_t count);

// Bits 0-5: the planes that every corner lies outside; 0x8000: some corner outside.
uint32_t ovEngineHardwareBBoxOutsideFrustum(const _BBOX* box);
uint32_t ovEngineBBoxOutsideFrustum(const _BBOX* box);
uint32_t ovEngineGeoOutsideFrustum(const void* block);

// Fills the table at ovInstanceTablePtr (which the caller advances); its address, or null when the
// instance tables are used up. numMatrixPackets 0: nothing visible.
_matrixInfoTable* ovBuildMatrixList(const void* block, const _matrix4* instances, const _RGBA_GEO* colours,
                                    uint32_t count, uint32_t displayMode);

// What is left of the frame's tables, for draws that check before queueing anything.
uint32_t ovEngineDmaTagsLeft();
uint32_t ovEngineNonBonedViewsLeft();
uint32_t ovEngineBonedViewsLeft();
uint32_t ovEngineInstanceTablesLeft();
uint32_t ovEngineMotionRecordsLeft();
// One printed line per table and frame: "<who>: the frame's <table> are used up; ...".
void ovEngineReportTableFull(const char* who, const char* table);
// Forgets which tables were reported in which frame: a start-up counts frames from 0 again.
void ovEngineResetTableReports();
// The cofactor matrix of m's upper 3 x 3 (normals' transform), the rest zero.
void ovEngineCofactorMatrix(_matrix4* out, const _matrix4* m);
