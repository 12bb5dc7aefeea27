// Geometry draws: a fixed-up geometry block (engine/geometry/geo_block.h) sent to VU1
// through the DMA task queue.
//
// Per draw: the frustum test of the block's box, the VU1 program (microcode.h),
// the view record (view_matrices.h) and, per material, the texture's draw
// environment (contexts 1 and 2 alternate) and the material's packet by
// reference. Paths: plain (one REFE per material packet), chained (display
// modes 0x40000, 0x1000000, 0x800000, 0x400000: a task per sub-packet),
// instanced (one chain per material with the instance matrix packets
// inserted), terrain (one chain, no program, matrices or textures) and the
// two skinned strip paths (geo_strip.h). A draw checks the frame's tag and
// record tables first and queues nothing (one line per table and frame) when
// it would not fit. Lit blocks (mode words 0x2000, 0x4000) get their
// normal-light matrix built from the cofactor matrix of the local-to-world
// matrix before their view record. The steps the paths share, and the
// bounding-box display, are in geo_draw_steps.h.
#pragma once

#include <cstdint>

#include "engine/geometry/geo_block.h"
#include "engine/geometry/view_matrices.h"
#include "platform/dma/dma.h"

// Non-zero: the plain path's materials draw from the frame buffer (ovTextureDisplayBuffer).
extern uint32_t GrabDisplayBuffFlag;

void ovEngineDrawGeometry(void* block);
void ovEngineHardwareDrawGeometry(void* block);
void ovChainGeo(void* block);
void ovEngineDrawInstanceGeometry(void* block, const _matrix4* instances, const _RGBA_GEO* colours, uint32_t count);
void ovEngineHardwareDrawInstancedGeo(void* block, const _matrix4* instances, const _RGBA_GEO* colours, uint32_t count);
void ovEngineDrawTerrain(void* block);
void ovEngineHardwareDrawTerrain(void* block);
