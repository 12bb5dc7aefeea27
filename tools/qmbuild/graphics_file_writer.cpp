/*
 * Turns direct-colour or indexed images into the bytes of a graphics file: header, optional gap,
 * pixels, then any palette. Both public writers clear the caller's output, refuse bad depths and
 * shapes, and build the file in a local vector that is swapped in at the end, so a refusal leaves
 * the output empty. For indexed images the palette size and the indices are also checked before a
 * byte is written. Stored alpha goes through gfxAlpha, and the 8-bit palette order through
 * gfxClutIndex.
 */
#include "tools/qmbuild/graphics_file_writer.h"

#include <cstring>

#include "engine/files/graphics_file.h"
#include "tools/qmbuild/byte_writer.h"

namespace {

using qmbuild::fail;

// v & (v - 1) clears the lowest set bit, so one-bit values give zero: 64 & 63 is 0, but 96 & 95 is
// 64. Zero would pass that test too, hence the separate check.
bool powerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Checks the shape shared by every depth; the pixel bytes must keep the palette 16-aligned.
bool checkShape(uint32_t width, uint32_t height, int bits, size_t given, const GfxFileOptions& options,
                std::string* error) {
  if (!powerOfTwo(width) || !powerOfTwo(height) || width > 4096 || height > 4096)
    return fail(error, "width and height must be powers of two up to 4096, not " + std::to_string(width) + " x " +
                           std::to_string(height));
  // The count is of vector elements, not bytes: a 4-bit image still arrives as one index per
  // element and is packed later.
  if (given != uint64_t{width} * height)
    return fail(error,
                "expected " + std::to_string(uint64_t{width} * height) + " pixels, got " + std::to_string(given));
  // A 2 x 2 image at 32 bits has 16 pixel bytes and passes; at 24 bits it has 12 and is refused.
  if (fsBitmapPixelBytes(width, height, static_cast<uint32_t>(bits)) % 16 != 0)
    return fail(error, "the pixel bytes of a " + std::to_string(width) + " x " + std::to_string(height) + " image at " +
                           std::to_string(bits) + " bits are not a multiple of 16");
  if (options.texName.size() > 15) return fail(error, "texture name '" + options.texName + "' is over 15 characters");
  return true;
}

// Lowest byte first: 0x12345678 goes out as 78 56 34 12.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putColour(std::vector<uint8_t>& out, GfxColour c) {
  out.push_back(c.r);
  out.push_back(c.g);
  out.push_back(c.b);
  out.push_back(gfxAlpha(c.a));
}

void putHeader(std::vector<uint8_t>& out, uint32_t width, uint32_t height, int bits, uint32_t numColors,
               const GfxFileOptions& options) {
  _FS_BITMAP h{};
  h.width = width;
  h.height = height;
  h.numColors = numColors;
  h.bitsPerPixel = static_cast<uint16_t>(bits);
  // Direct images pass 0 colours and indexed ones 16 or 256, so the count alone decides the flag.
  h.palettized = numColors > 0 ? 1 : 0;
  std::memcpy(h.id, kFsBitmapId, sizeof kFsBitmapId);
  // No terminator is copied; what follows the name in the field is zero because h was
  // value-initialised.
  std::memcpy(h.texName, options.texName.data(), options.texName.size());
  // Holds the gap alone, without the header's own size, so 0 means the pixels follow the header at
  // once.
  h.pixdata = options.gapBytes;
  out.clear();
  // Field by field, so the bytes are little-endian whatever the host.
  put32(out, h.width);
  put32(out, h.height);
  put32(out, h.numColors);
  out.push_back(static_cast<uint8_t>(h.bitsPerPixel));
  out.push_back(static_cast<uint8_t>(h.bitsPerPixel >> 8));
  out.push_back(static_cast<uint8_t>(h.palettized));
  out.push_back(static_cast<uint8_t>(h.palettized >> 8));
  out.insert(out.end(), h.id, h.id + sizeof h.id);
  out.insert(out.end(), h.texName, h.texName + sizeof h.texName);
  put32(out, h.pixdata);
  put32(out, h.coldata);
  put32(out, h.deviceInfo[0]);
  put32(out, h.deviceInfo[1]);
  out.insert(out.end(), options.gapBytes, 0);
}

}  // namespace

// Adding 127, half the divisor, rounds the integer division to nearest: 255 gives 32767 / 255 =
// 128, and 128 gives 16511 / 255 = 64.
uint8_t gfxAlpha(uint8_t a) { return static_cast<uint8_t>((a * 128 + 127) / 255); }

uint32_t gfxClutIndex(uint32_t k) {
  const uint32_t bit3 = (k >> 3) & 1;
  const uint32_t bit4 = (k >> 4) & 1;
  // Entry 8 holds colour 16 and entry 16 holds colour 8, while 0 and 24 stay put. The exchange is
  // its own inverse.
  return (k & ~0x18u) | (bit3 << 4) | (bit4 << 3);
}

bool gfxWriteDirect(uint32_t width, uint32_t height, int bits, const std::vector<GfxColour>& pixels,
                    const GfxFileOptions& options, std::vector<uint8_t>& out, std::string* error) {
  out.clear();
  if (bits != 16 && bits != 24 && bits != 32)
    return fail(error, "direct colour is 16, 24 or 32 bits, not " + std::to_string(bits));
  if (!checkShape(width, height, bits, pixels.size(), options, error)) return false;
  std::vector<uint8_t> bytes;
  putHeader(bytes, width, height, bits, 0, options);
  for (const GfxColour c : pixels) {
    if (bits == 32) {
      putColour(bytes, c);
    } else if (bits == 24) {
      bytes.push_back(c.r);
      bytes.push_back(c.g);
      bytes.push_back(c.b);
    } else {
      // Each channel keeps its top five bits and alpha is dropped: r 255, g 0, b 8 gives 31 | 0 |
      // 1 << 10 = 0x041F, stored as 1F 04.
      const uint16_t v = static_cast<uint16_t>((c.r >> 3) | ((c.g >> 3) << 5) | ((c.b >> 3) << 10));
      bytes.push_back(static_cast<uint8_t>(v));
      bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  out.swap(bytes);
  return true;
}

bool gfxWriteIndexed(uint32_t width, uint32_t height, int bits, const std::vector<uint8_t>& indices,
                     const std::vector<GfxColour>& palette, const GfxFileOptions& options, std::vector<uint8_t>& out,
                     std::string* error) {
  out.clear();
  if (bits != 4 && bits != 8) return fail(error, "indexed colour is 4 or 8 bits, not " + std::to_string(bits));
  if (!checkShape(width, height, bits, indices.size(), options, error)) return false;
  const uint32_t colours = bits == 4 ? 16 : 256;
  if (palette.size() > colours)
    return fail(error,
                std::to_string(palette.size()) + " colours do not fit a " + std::to_string(bits) + "-bit palette");
  // The bound is the palette as given, not the padded one: with 4 colours, index 4 is refused. It
  // also keeps 4-bit indices below 16, so the nibbles packed below cannot overlap.
  for (const uint8_t i : indices)
    if (i >= palette.size()) return fail(error, "index " + std::to_string(i) + " is past the palette");

  std::vector<uint8_t> bytes;
  putHeader(bytes, width, height, bits, colours, options);
  if (bits == 8) {
    bytes.insert(bytes.end(), indices.begin(), indices.end());
  } else {
    // Two indices share a byte: 3 then 10 gives 0xA3.
    for (size_t i = 0; i < indices.size(); i += 2)
      bytes.push_back(static_cast<uint8_t>(indices[i] | (i + 1 < indices.size() ? indices[i + 1] << 4 : 0)));
  }
  // The loop runs over file positions. With a 10-colour palette at 8 bits, entry 8 asks for colour
  // 16 and becomes a zero entry, while entry 16 takes colour 8.
  for (uint32_t k = 0; k < colours; ++k) {
    const uint32_t index = bits == 8 ? gfxClutIndex(k) : k;
    putColour(bytes, index < palette.size() ? palette[index] : GfxColour{0, 0, 0, 0});
  }
  out.swap(bytes);
  return true;
}
