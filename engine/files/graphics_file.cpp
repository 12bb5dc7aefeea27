/*
 * Loads a bitmap file into one heap block and fills small descriptors that refer to bitmap data.
 * fsLoadBitmap reads the header straight into the caller's record, checks its fields against the
 * file size, then reads the pixels and optional palette and replaces two header fields with bus
 * addresses. Until that last step the record holds raw file values, so failures after the header
 * read clear both fields. The BMP functions are independent of the loader and store only what they
 * are given.
 */
#include "engine/files/graphics_file.h"

#include <cinttypes>
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "platform/kernel/bus.h"

namespace {

constexpr int kGapScratchBytes = 128;

// Every refusal ends here: the record must never hold a pointer that was not handed out.
bool refuse(_FS_BITMAP* bitmap, const char* fileName, const char* reason) {
  x_printf("fsLoadBitmap: %s: %s\n", fileName, reason);
  bitmap->pixdata = 0;
  bitmap->coldata = 0;
  return false;
}

bool validDepth(uint32_t bits) { return bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Reads and drops `bytes` bytes through a small scratch area.
bool skipGap(void* handle, uint32_t bytes) {
  char scratch[kGapScratchBytes];
  while (bytes > 0) {
    // The last chunk is cut to what remains: a gap of 300 bytes is read as 128, 128 and 44.
    const int chunk = bytes < kGapScratchBytes ? static_cast<int>(bytes) : kGapScratchBytes;
    if (x_fread(scratch, 1, chunk, handle) != chunk) return false;
    bytes -= static_cast<uint32_t>(chunk);
  }
  return true;
}

}  // namespace

uint64_t fsBitmapPixelBytes(uint32_t width, uint32_t height, uint32_t bits) {
  const uint64_t pixels = uint64_t{width} * height;
  // Two pixels share a byte, and an odd total is rounded up over the whole image, not per row: 5 x
  // 3 is 15 pixels and takes 8 bytes.
  if (bits == 4) return (pixels + 1) / 2;
  return pixels * (bits / 8);
}

// Rounds up to the next multiple of 16: 100 becomes 112, while 96 stays 96.
uint64_t fsBitmapPaletteOffset(uint64_t pixelBytes) { return (pixelBytes + 15) & ~uint64_t{15}; }

// On success the caller owns one heap block that starts at pixdata; coldata points inside the same
// block and must not be freed separately. On failure nothing stays allocated or open.
bool fsLoadBitmap(_FS_BITMAP* bitmap, const char* fileName) {
  if (bitmap == nullptr) return false;
  if (fileName == nullptr) return refuse(bitmap, "(null)", "no file name");
  void* handle = x_fopen(fileName, "rb");
  if (handle == nullptr) return refuse(bitmap, fileName, "cannot open the file");

  // Seeks to the end to learn the file size, then back to the start for the header read.
  x_fseek(handle, 0, 2);
  const int64_t fileSize = x_ftell(handle);
  x_fseek(handle, 0, 0);

  char text[160];
  // For failures while the file is open: closes it, then reports and clears the record. Later
  // exits that skip this must close the handle themselves.
  auto refuseClosing = [&](const char* reason) {
    x_fclose(handle);
    return refuse(bitmap, fileName, reason);
  };

  if (x_fread(bitmap, 1, kFsBitmapHeaderBytes, handle) != kFsBitmapHeaderBytes)
    return refuseClosing("shorter than the 64-byte header");

  if (std::strncmp(bitmap->id, kFsBitmapId, kFsBitmapIdChars) != 0) {
    x_printf("File ->%s.. is not a valid Veldran Studios Graphics File.....\n", fileName);
    x_fclose(handle);
    // This path prints its own message instead of calling refuse, so it has to clear the fields
    // here; otherwise pixdata would keep a number from the file that looks like an address.
    bitmap->pixdata = 0;
    bitmap->coldata = 0;
    return false;
  }

  // In the file this field is not an address but the number of bytes between the header and the
  // pixels.
  const uint32_t gap = bitmap->pixdata;
  const int64_t afterHeader = fileSize - kFsBitmapHeaderBytes;
  // Compared in 64 bits, so a gap of 2^31 or more stays positive.
  if (int64_t{gap} > afterHeader) {
    x_sprintf(text, "damaged header: a gap of %" PRIu32 " bytes runs past the end", gap);
    return refuseClosing(text);
  }
  if (!skipGap(handle, gap)) return refuseClosing("short read in the gap before the pixels");

  const uint32_t bits = bitmap->bitsPerPixel;
  if (!validDepth(bits)) {
    x_sprintf(text, "damaged header: %" PRIu32 " bits per pixel is not 4, 8, 16, 24 or 32", bits);
    return refuseClosing(text);
  }
  if (bitmap->width == 0 || bitmap->height == 0) {
    x_sprintf(text, "damaged header: empty image %" PRIu32 " x %" PRIu32, bitmap->width, bitmap->height);
    return refuseClosing(text);
  }

  const bool palettized = bitmap->palettized != 0;
  const uint64_t pixelBytes = fsBitmapPixelBytes(bitmap->width, bitmap->height, bits);
  // Each palette entry takes 4 bytes, so 256 colours need 1024.
  const uint64_t paletteBytes = palettized ? uint64_t{bitmap->numColors} * 4 : 0;
  const uint64_t paletteOffset = fsBitmapPaletteOffset(pixelBytes);
  // Not negative, because gap was checked against afterHeader above; the cast to unsigned below
  // relies on that.
  const int64_t available = afterHeader - gap;
  if (pixelBytes + paletteBytes > static_cast<uint64_t>(available)) {
    x_sprintf(text, "truncated: needs %" PRIu64 " bytes of pixels and palette, has %" PRId64, pixelBytes + paletteBytes,
              available);
    return refuseClosing(text);
  }
  // The uploads send whole quadwords, so pixels and a palette whose bytes are not a multiple
  // of 16 get zero bytes up to the next 16 rather than a read past the block.
  const uint64_t paletteArea = (paletteBytes + 15) & ~uint64_t{15};
  // A 10 x 10 image at 8 bits with 16 colours has 100 pixel bytes, its palette at 112 and 64
  // palette bytes, so the block is 176 bytes while the file holds 164.
  const uint64_t blockBytes = palettized ? paletteOffset + paletteArea : paletteOffset;
  // The allocation and the reads take int sizes, so larger blocks are refused before the casts.
  if (blockBytes > 0x7FFFFFF0u) return refuseClosing("damaged header: image too large");

  auto* block = static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(blockBytes), "", 0));
  if (block == nullptr) {
    x_sprintf(text, "no memory for %" PRIu64 " bytes", blockBytes);
    return refuseClosing(text);
  }

  // The palette follows the pixels directly in the file; in the block it starts at the
  // rounded offset, so an image whose pixel bytes are not a multiple of 16 is read in two parts.
  bool whole;
  if (!palettized || paletteOffset == pixelBytes) {
    const int bytes = static_cast<int>(pixelBytes + paletteBytes);
    whole = x_fread(block, 1, bytes, handle) == bytes;
  } else {
    whole = x_fread(block, 1, static_cast<int>(pixelBytes), handle) == static_cast<int>(pixelBytes);
    if (whole && paletteBytes > 0) {
      const int bytes = static_cast<int>(paletteBytes);
      whole = x_fread(block + paletteOffset, 1, bytes, handle) == bytes;
    }
  }
  if (!whole) {
    // The block is not in the record yet, so it must be freed here or it would be lost.
    x_free(block);
    return refuseClosing("short read of the pixels and palette");
  }
  x_fclose(handle);
  // Clears the padding between pixels and palette, 12 bytes when the pixels take 100; the length
  // is 0 when they already fill whole quadwords.
  std::memset(block + pixelBytes, 0, paletteOffset - pixelBytes);
  if (palettized) std::memset(block + paletteOffset + paletteBytes, 0, paletteArea - paletteBytes);

  // From here on the two fields hold bus addresses, to be turned back into pointers by
  // fsBitmapPixels and fsBitmapPalette.
  bitmap->pixdata = busAddr(block);
  bitmap->coldata = palettized ? busAddr(block + paletteOffset) : 0;
  return true;
}

void* fsBitmapPixels(const _FS_BITMAP* bitmap) { return bitmap ? busPtr(bitmap->pixdata) : nullptr; }
void* fsBitmapPalette(const _FS_BITMAP* bitmap) { return bitmap ? busPtr(bitmap->coldata) : nullptr; }

void BMP_InitInstance(_bmp_instance* descriptor) {
  if (descriptor) std::memset(descriptor, 0, sizeof *descriptor);
}

// Sizes are narrowed to 16 bits and format to 8, so larger values lose their upper bits. Only the
// addresses of pixels and palette are kept, so both buffers must outlive the descriptor.
void BMP_SetupBitmap(_bmp_instance* descriptor, int format, int width, int height, int bytesPerRow, int rows,
                     int firstFlag, uint32_t paletteOffset, void* pixels, int secondFlag, uint32_t paletteBytes,
                     void* palette, int numColors) {
  if (descriptor == nullptr) return;
  // Zeroes the whole record first, so fields not set below do not keep old contents.
  BMP_InitInstance(descriptor);
  descriptor->format = static_cast<uint8_t>(format);
  // Any non-zero flag counts: firstFlag sets bit 0 and secondFlag bit 1, so both together give 3.
  descriptor->flags = static_cast<uint8_t>((firstFlag ? 1 : 0) | (secondFlag ? 2 : 0));
  descriptor->numColors = static_cast<int16_t>(numColors);
  descriptor->width = static_cast<uint16_t>(width);
  descriptor->height = static_cast<uint16_t>(height);
  descriptor->bytesPerRow = static_cast<uint16_t>(bytesPerRow);
  descriptor->rows = static_cast<uint16_t>(rows);
  descriptor->paletteOffset = paletteOffset;
  descriptor->paletteBytes = paletteBytes;
  descriptor->palette = busAddr(palette);
  descriptor->pixels = busAddr(pixels);
}

void* BMP_Pixels(const _bmp_instance* descriptor) { return descriptor ? busPtr(descriptor->pixels) : nullptr; }
void* BMP_Palette(const _bmp_instance* descriptor) { return descriptor ? busPtr(descriptor->palette) : nullptr; }
