// The graphics file and the bitmap records built from it.
//
// A graphics file is a 64-byte header (`_FS_BITMAP`, also the record in
// memory), `pixdata` bytes of gap, the pixels and, when `palettized`, a
// palette of `numColors` 32-bit entries directly after the pixels.
// fsLoadBitmap reads one into a single heap block owned by the caller
// (x_free of fsBitmapPixels): pixels first, the palette at the pixel bytes
// rounded up to 16, so `coldata` is 16-aligned and the block holds the palette
// whole. In memory `pixdata` and `coldata` are 32-bit console addresses
// (busAddr), read through the accessors. Any failure leaves both 0 and
// nothing allocated; a file whose identifier does not begin "VELDRAN" prints
// the engine's "not a valid ... Graphics File" message, every other refusal
// names the file and the reason.
//
// `_bmp_instance` is the sprite descriptor the screen manager hands around;
// BMP_SetupBitmap fills it, the format codes and flags are the screen
// manager's.
#pragma once

#include <cstdint>

struct _FS_BITMAP {
  uint32_t width;         // pixels per row
  uint32_t height;        // rows
  uint32_t numColors;     // palette entries, 4 bytes each
  uint16_t bitsPerPixel;  // 4, 8, 16, 24 or 32
  uint16_t palettized;    // non-zero: a palette follows the pixels
  char id[16];            // "VELDRAN ENT.INC"
  char texName[16];
  uint32_t pixdata;        // on disc: gap bytes before the pixels; in memory: address of the pixels
  uint32_t coldata;        // in memory: address of the palette (when palettized)
  uint32_t deviceInfo[2];  // the texture manager's
};
static_assert(sizeof(_FS_BITMAP) == 64, "the graphics file header is 64 bytes");

struct _bmp_instance {
  uint8_t format;
  uint8_t flags;  // bit 0: first caller flag set; bit 1: second caller flag set
  int16_t numColors;
  uint16_t width;
  uint16_t height;
  uint16_t bytesPerRow;
  uint16_t rows;
  uint32_t paletteOffset;  // bytes from the pixels to the palette
  uint32_t paletteBytes;
  uint32_t palette;  // console address
  uint32_t pixels;   // console address
  uint32_t reserved;
};
static_assert(sizeof(_bmp_instance) == 32, "the sprite descriptor is 32 bytes");

constexpr char kFsBitmapId[] = "VELDRAN ENT.INC";
constexpr int kFsBitmapIdChars = 7;  // only "VELDRAN" is compared
constexpr int kFsBitmapHeaderBytes = 64;

// Pixel bytes of a width x height image at `bits` per pixel (4 bits: two pixels a byte,
// an odd count rounded up).
uint64_t fsBitmapPixelBytes(uint32_t width, uint32_t height, uint32_t bits);
// Where the palette starts: the pixel bytes rounded up to 16.
uint64_t fsBitmapPaletteOffset(uint64_t pixelBytes);

// Loads `fileName` into `bitmap`; whether it loaded.
bool fsLoadBitmap(_FS_BITMAP* bitmap, const char* fileName);
void* fsBitmapPixels(const _FS_BITMAP* bitmap);
void* fsBitmapPalette(const _FS_BITMAP* bitmap);

void BMP_InitInstance(_bmp_instance* descriptor);
void BMP_SetupBitmap(_bmp_instance* descriptor, int format, int width, int height, int bytesPerRow, int rows,
                     int firstFlag, uint32_t paletteOffset, void* pixels, int secondFlag, uint32_t paletteBytes,
                     void* palette, int numColors);
void* BMP_Pixels(const _bmp_instance* descriptor);
void* BMP_Palette(const _bmp_instance* descriptor);
