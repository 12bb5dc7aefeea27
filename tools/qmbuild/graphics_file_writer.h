// The graphics-file writer: images into the engine's graphics file.
//
// Writes the 64-byte `_FS_BITMAP` header (identifier "VELDRAN ENT.INC"),
// an optional gap of zero bytes (tests use it; the build writes none) and the
// pixels, then the palette directly after them. Width and height are powers of
// two and the pixel bytes a multiple of 16, so the palette lies 16-aligned.
// Encodings:
//   32 bits  R, G, B, A bytes; alpha 0x80 is opaque (255 -> 0x80, see gfxAlpha)
//   24 bits  R, G, B bytes
//   16 bits  R in bits 0-4, G in 5-9, B in 10-14, bit 15 clear
//    8 bits  indices; 256 palette entries in the graphics chip's CLUT order:
//            file entry k holds colour gfxClutIndex(k) (bits 3 and 4 exchanged)
//    4 bits  indices, first pixel in the low nibble; 16 palette entries in order
// Palette entries are 32-bit R, G, B, A like the pixels; a shorter palette is
// padded with zero entries. Bad arguments give false and a reason, no bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GfxColour {
  uint8_t r, g, b, a;  // a: 0 transparent .. 255 opaque
};

struct GfxFileOptions {
  std::string texName;    // up to 15 characters
  uint32_t gapBytes = 0;  // zero bytes between the header and the pixels
};

// The stored alpha: a x 128 / 255, rounded (255 -> 0x80).
uint8_t gfxAlpha(uint8_t a);
// The colour index held by 8-bit palette entry k: k with bits 3 and 4 exchanged.
uint32_t gfxClutIndex(uint32_t k);

// 16, 24 or 32 bits from width x height colours, row by row.
bool gfxWriteDirect(uint32_t width, uint32_t height, int bits, const std::vector<GfxColour>& pixels,
                    const GfxFileOptions& options, std::vector<uint8_t>& out, std::string* error);
// 4 or 8 bits from width x height indices and a palette of at most 16 or 256 colours.
bool gfxWriteIndexed(uint32_t width, uint32_t height, int bits, const std::vector<uint8_t>& indices,
                     const std::vector<GfxColour>& palette, const GfxFileOptions& options, std::vector<uint8_t>& out,
                     std::string* error);
