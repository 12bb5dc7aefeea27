// The race screens' 2D drawing (pause menu, race end): images of the common
// master file as textures of the store, its fonts, and textured quads in the
// active 2D view (centre origin, y down).
#pragma once

#include <cstdint>

struct _font;

// A new texture over common master image `sub`, appended to the texture
// store; -1 with a console line naming `owner` when the image is missing
// (no line for a null owner).
int32_t loadScreenTexture(void* commonMaster, unsigned sub, const char* owner);
// Font `name` from common master sub-file `sub`, spacing 0; null with a line
// naming `owner` when missing (no line for a null owner).
_font* loadScreenFont(void* commonMaster, unsigned sub, const char* name, const char* owner);

struct ov_texture_handle;

struct ScreenColour {
  uint32_t r, g, b, a;
};

// Texture `textureId` on (x0,y0) (x1,y0) (x1,y1) (x0,y1) with texture
// coordinates (0,0) (1,0) (1,1) (0,1), alpha and texturing on; nothing for an
// id that names no texture.
// Returns the texture handle it drew with, or null when nothing was drawn.
const ov_texture_handle* drawScreenImage(int32_t textureId, float x0, float y0, float x1, float y1, ScreenColour colour,
                                         float z = 0.0f);

// Texture `textureId` on the quad as it stands (corners, texture coordinates,
// colours), alpha and texturing on; nothing for an id that names no texture.
// Returns the handle drawn with, or null.
struct _ov_quad;
const ov_texture_handle* drawScreenQuad(int32_t textureId, const _ov_quad& quad);

// Prints text as written (never taken as a format); nothing for a null font or text.
void printScreenText(_font* font, int32_t x, int32_t y, const char* text);
