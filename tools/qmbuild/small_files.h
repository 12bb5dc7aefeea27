// Small whole files for the fuzz seeds, the tests and qmbuild's own screens:
// the pieces that each would otherwise write again. Each returns the same
// content on every call, so the seeds qmbuild writes from them stay byte for
// byte the same and a test reads the same file the seeds start from.
//
// Not here: writing the bytes (the writers: anim_writer, ui_resource_writer)
// or the game's data (common/, frontend/, tracks/).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/qmbuild/anim_writer.h"
#include "tools/qmbuild/ui_resource_writer.h"

// A screen resource node with its type, parent (index in its screen, -1 for the screen node), id
// and rectangle; everything else as UiNode leaves it.
UiNode uiNode(uint16_t type, int parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h);

// Screen 1 of a small menu file: the screen node (640 x 448, saved focus on button 100) > group 10
// > sprite 11 (sprite `spriteIndex`), text 12 (string `stringId`), red rectangle 13; buttons 100
// and 101 under the screen node, linked down and up to each other.
void addSmallMenuScreen(UiResourceBuilder& b, int32_t spriteIndex, int32_t stringId);

// A two-bone motion in every format: six pose keys over 0.1 s (root moving, each bone turning
// about its own axis) for the frame formats, a few curve keys over 1 s (a root track too) for the
// curve formats. `name` is the file name the seeds give it.
struct SmallMotion {
  AnimFormat format;
  AnimMotion motion;
  const char* name;
};
std::vector<SmallMotion> smallMotions();
