// The steps every geometry draw path takes, whichever packets it sends: the
// plain, chained, instanced and terrain draws (geo_draw.h) and the skinned
// strip draws (geo_strip.h) are each a list of these.
//
// A draw first builds the active view and tests the block's box against the
// frustum (geoVisibility, which also draws the box in display mode
// 0x2000000); per material it starts a chain with the texture's draw
// environment (geoMaterialEnvironment: contexts 1 and 2 alternate), counts the
// material's triangles and vertices, and queues the chain as one VU1 task
// (geoQueueChain). Nothing here knows a path's packet layout.
#pragma once

#include <cstdint>

#include "engine/geometry/geo_block.h"
#include "platform/dma/dma.h"

// Builds the view of ovDisplayActiveView and tests the block: the frustum test's result (the program's
// allow flag) when the block is drawn, -1 when it is wholly outside (or, in display mode 0x1000000, touches a plane).
int64_t geoVisibility(void* block);
// The texture and draw environment of material i, started as a chain at
// startRenderChain (null when the environment was refused).
_sceDmaTag* geoMaterialEnvironment(void* block, int32_t i, bool displayBuffer);
// Makes the chain's last tag REFE and queues it from `first` (nothing when first is null or past last).
void geoQueueChain(_sceDmaTag* first, _sceDmaTag* last);
// Adds the material's triangles and vertices to the frame's counts.
void geoCountMaterial(const _FS_TRILIST_HEADER* tri);
// The normal-light matrix from the cofactor matrix of the local-to-world matrix.
void geoBuildLightMatrix();
// The box as 12 untextured grey (128) lines through the primitive system; the texturing state is kept.
void ovEngineShowBBox(const void* block);
