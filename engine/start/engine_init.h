// Engine start-up: ovEngineInit brings up, in order, the base library, the
// per-frame tables (engine_state.h), the scratchpad matrices, the DMA queue
// with its handler, the display with its vertical-blank handler, texture
// memory, the default VU1 program, the default view and camera, the render
// contexts, the debug font, the 2D primitives, the geometry programs and the
// pads. It returns 1. Called again it releases what the previous start-up
// allocated and starts afresh (the engine has no shut-down otherwise).
//
// It sits above every other engine folder because it starts each of them.
#pragma once

#include "engine/frame/engine_state.h"

int ovEngineInit(int argc, char** argv);
