// CTexture: a texture resource over a graphics-file sub-file of a loaded
// master file. It copies the 64-byte header and turns `pixdata` and `coldata`
// into console addresses inside the file, so a CTexture* serves wherever the
// engine expects an _FS_BITMAP* (geometry material tables). The pixels stay
// in the file, which must outlive the texture.
//
// The sub-file's length bounds what the texture may read: a header, pixels or
// palette that pass it are refused with a message, leaving an empty texture
// (0 x 0, no pixels) whose colour is (0, 0, 0, 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/files/graphics_file.h"

struct qmColour {
  float r, g, b, a;  // 0 to 255
};

class CTexture {
 public:
  CTexture(_FS_BITMAP* bitmap, int32_t length);

  // The colour at texture coordinates (u, v), clamped to the edge: an 8-bit
  // texture's palette entry for that pixel, (0, 0, 0, 0) for any other depth.
  qmColour getPixelColor(float u, float v);

  _FS_BITMAP fsBitmap;
};
// Why a texture sub-file of `length` bytes with header h cannot be read, or null.
const char* textureFault(const _FS_BITMAP& h, int32_t length);

static_assert(offsetof(CTexture, fsBitmap) == 0, "a CTexture is read as its bitmap header");
