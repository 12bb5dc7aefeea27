/*
 * Checks a texture sub-file against its length, then keeps a private copy of its header with the
 * offsets replaced by addresses. Colour lookups read pixels and palette through those addresses,
 * so they depend on the checks made at construction.
 */
#include "game/model/texture.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "platform/kernel/bus.h"

namespace {

uint64_t roundUp16(uint64_t n) { return (n + 15) & ~uint64_t{15}; }

float clampUnit(float t) { return t >= 0.0f ? (t <= 1.0f ? t : 1.0f) : 0.0f; }  // NaN -> 0

}  // namespace

const char* textureFault(const _FS_BITMAP& h, int32_t length) {
  // This comes first because it also rules out negative lengths, which the unsigned casts below
  // would turn into huge ones.
  if (length < kFsBitmapHeaderBytes) return "shorter than its header";
  const uint64_t pixels = uint64_t{kFsBitmapHeaderBytes} + h.pixdata;
  const uint64_t pixelBytes = fsBitmapPixelBytes(h.width, h.height, h.bitsPerPixel);
  if (pixels + pixelBytes > static_cast<uint64_t>(length)) return "its pixels pass the end of the sub-file";
  if (h.bitsPerPixel == 4 || h.bitsPerPixel == 8) {
    const uint64_t entries = h.bitsPerPixel == 4 ? 16 : 256;
    // The palette starts at the next multiple of 16 after the pixels, with 4 bytes per entry. With
    // pixels at 64 and 100 bytes long, 164 rounds up to 176, so 256 entries need a length of 1200.
    const uint64_t palette = roundUp16(pixels + pixelBytes);
    if (palette + 4 * entries > static_cast<uint64_t>(length)) return "its palette passes the end of the sub-file";
  }
  return nullptr;
}

CTexture::CTexture(_FS_BITMAP* bitmap, int32_t length) {
  // Zeroed first so that each early return leaves an empty texture.
  std::memset(&fsBitmap, 0, sizeof fsBitmap);
  if (bitmap == nullptr) return;
  _FS_BITMAP header;
  if (length >= kFsBitmapHeaderBytes) std::memcpy(&header, bitmap, sizeof header);
  // The length is tested again because a short sub-file leaves header unfilled, and textureFault
  // must not be given it.
  if (const char* fault = length >= kFsBitmapHeaderBytes ? textureFault(header, length) : "shorter than its header") {
    x_printf("CTexture: a %d-byte texture sub-file is refused: %s\n", static_cast<int>(length), fault);
    return;
  }
  fsBitmap = header;
  auto* base = reinterpret_cast<uint8_t*>(bitmap);
  uint8_t* pixels = base + kFsBitmapHeaderBytes + header.pixdata;
  fsBitmap.pixdata = busAddr(pixels);
  fsBitmap.coldata = 0;
  if (header.bitsPerPixel == 4 || header.bitsPerPixel == 8) {
    const uint64_t pixelBytes = fsBitmapPixelBytes(header.width, header.height, header.bitsPerPixel);
    // Must use the same rounding as textureFault, or the palette read would not be the range that
    // was checked.
    fsBitmap.coldata = busAddr(base + roundUp16(kFsBitmapHeaderBytes + header.pixdata + pixelBytes));
  }
}

qmColour CTexture::getPixelColor(float u, float v) {
  if (fsBitmap.bitsPerPixel != 8 || fsBitmap.width == 0 || fsBitmap.height == 0 || fsBitmap.pixdata == 0)
    return {0, 0, 0, 0};
  uint32_t x = static_cast<uint32_t>(static_cast<float>(fsBitmap.width) * clampUnit(u));
  uint32_t y = static_cast<uint32_t>(static_cast<float>(fsBitmap.height) * clampUnit(v));
  // A coordinate of 1 lands one past the edge: at width 256, x is 256 and becomes 255.
  if (x >= fsBitmap.width) x = fsBitmap.width - 1;
  if (y >= fsBitmap.height) y = fsBitmap.height - 1;
  const uint8_t index = static_cast<const uint8_t*>(busPtr(fsBitmap.pixdata))[x + y * fsBitmap.width];
  const uint8_t* entry = static_cast<const uint8_t*>(busPtr(fsBitmap.coldata)) + 4u * index;
  return {static_cast<float>(entry[0]), static_cast<float>(entry[1]), static_cast<float>(entry[2]),
          static_cast<float>(entry[3])};
}
