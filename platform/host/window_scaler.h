// Puts the 640 x 448 RGBA picture into a window's 32-bit pixel buffer in one
// pass: the letterbox's 4:3 rectangle (letterbox.h) takes the picture scaled
// by the nearest pixel (each window pixel takes the picture pixel under its
// centre, as a GPU's nearest filter does), the bars outside it are black, and
// each pixel is rewritten from the picture's R, G, B bytes into the buffer's
// channel positions. The picture's alpha (the GS's stored 0x80 or 0) is not a
// coverage and never reaches the window: the buffer's alpha bits, if any, are
// set opaque.
//
// The row and column maps are built when the buffer's or the picture's size
// changes, never per picture; a window row that shows the same picture row as
// the one above is copied from it. No SDL here: the SDL back end hands over
// its window surface's memory and channel masks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/letterbox.h"

// A 32-bit pixel buffer: `pitch` bytes a row; each channel's mask (8 bits, byte-aligned).
struct WindowBuffer {
  uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  int pitch = 0;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
};

class WindowScaler {
 public:
  // Whether scale() can write this buffer: 32-bit pixels whose red, green and
  // blue masks are each one whole byte (any order); alpha is a whole byte or none.
  static bool fits(const WindowBuffer& buffer);
  // Writes the picture (`width` x `height` RGBA, rows of width x 4 bytes) into
  // the buffer, letterboxed; false (and nothing written) when the buffer does
  // not fit or either size is empty.
  bool scale(const uint8_t* rgba, int width, int height, const WindowBuffer& buffer);
  // Where the picture went in the last buffer scaled.
  HostRect placed() const { return fit_; }

 private:
  void rebuildMaps(int width, int height, const WindowBuffer& buffer);

  int pictureWidth_ = 0, pictureHeight_ = 0, bufferWidth_ = 0, bufferHeight_ = 0;
  HostRect fit_;
  std::vector<uint32_t> columns_;  // per window column of the rectangle: the picture column
  std::vector<uint32_t> rows_;     // per window row of the rectangle: the picture row
};
