// Geometry blocks: models prepared offline as ready VU1 packets, loaded whole
// into memory (quadword-aligned) and fixed up once by ovEngineInitGeo.
//
// Layout (docs/formats.md, "Geometry block"): the 160-byte _FS_GEO_HEADER;
// for strip blocks (0x10, 0x200) a bone count and the bones; one material
// packet per material; at materialOffset the material table (one 32-bit slot
// per material, padded to four slots; on disc 1 for a material with a bitmap,
// 0 without) and the bitmaps packed one after another. After the fix-up a
// slot holds the bitmap's console address (0: none).
//
// geoValidate walks every path that the fix-up and the draw paths follow and
// says whether all of it lies inside `size` bytes; a loader calls it first.
#pragma once

#include <cstdint>

#include "engine/base/skeleton.h"
#include "engine/files/graphics_file.h"

struct _BBOX {
  float corner[8][4];  // the corner order of the game's bounding boxes, w = 1
};

struct _FS_GEO_HEADER {
  uint16_t geoType;
  uint16_t numMeshes;
  int32_t numTriangles;
  int32_t numMaterials;
  uint32_t materialOffset;  // from the block start
  float scaleXYZ;
  uint32_t xref;              // after the fix-up: the block's address
  uint32_t vertexInfoOffset;  // after the fix-up: absolute
  uint32_t vertexInfoSize;
  _BBOX bBox;
};
static_assert(sizeof(_FS_GEO_HEADER) == 160, "the geometry block header is 160 bytes");

struct _FS_TRILIST_HEADER {
  int32_t materialId;
  int32_t numTriangles;
  int32_t numPackets;  // strip blocks: the material's strip groups
  int32_t numVerts;
};

struct _FS_SUBPACKETINFO {
  int32_t offsetToNextSubPacket;  // bytes, from the end of this record
  int32_t offsetToSubPacketGeometry;
  int32_t offsetToExecuteVifCommand;  // strip blocks: the first part's size
  int32_t pad2;                       // strip blocks: the second part's size
};

// geoType bits.
constexpr uint16_t kGeoPreLitBit = 0x1, kGeoUnlitKind = 0x4, kGeoLitKind = 0x8, kGeoStrips = 0x10,
                   kGeoKeepProgram = 0x20, kGeoSkeleton = 0x40, kGeoAllowCullClip = 0x80, kGeoStripsVu0 = 0x200;

constexpr uint32_t kGeoMaterialHeaderBytes = 32;  // plain blocks: trilist header, packet quadwords, padding
constexpr uint32_t kGeoMaxBones = 38;             // strip blocks (the scratchpad's 0xC00 work space follows)

// Whether the block (its first `size` bytes) is whole: header, skeleton,
// material packets, sub-packets and the bitmaps all inside. False with one
// printed line naming what is wrong.
bool geoValidate(const void* block, uint64_t size);

// The fix-up (may run again; docs/formats.md).
void ovEngineInitGeo(void* block);

const _BBOX* ovEngineGetGeoBoundingBox(const void* block);
uint32_t* ovEngineGetGeoMaterialTbl(void* block);
int32_t ovEngineGetGeoNumMaterials(const void* block);
// 1 and the skeleton when the block has one (0x40); else 0, out untouched.
int ovEngineGetSkeleton(const void* block, _geo_skeleton* out);

// The bitmap of material i after the fix-up (null: none).
_FS_BITMAP* geoMaterialBitmap(void* block, int32_t i);
// The first material packet (after the header, and after the bones of strip blocks).
uint8_t* geoFirstMaterial(void* block);
