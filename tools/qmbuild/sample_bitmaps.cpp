/*
 * Draws one 64 x 64 colour-bar picture at five depths, adds the files to a data folder and later
 * loads them back through the engine's bitmap loader. The bytes built in memory are both what gets
 * written and what the loaded bitmaps are compared with, so the same vector has to serve both
 * steps. Depths up to 8 bits go through a palette, the others through direct pixel colours.
 */
#include "tools/qmbuild/sample_bitmaps.h"

#include <cstdio>
#include <cstring>

#include "engine/base/heap.h"
#include "engine/files/graphics_file.h"
#include "tools/qmbuild/disc_read_back.h"
#include "tools/qmbuild/graphics_file_writer.h"

namespace {

constexpr uint32_t kSide = 64;
constexpr GfxColour kBars[8] = {{255, 255, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {0, 255, 0, 255},
                                {255, 0, 255, 255},   {255, 0, 0, 255},   {0, 0, 255, 255},   {0, 0, 0, 255}};

// Darkens in equal steps and leaves alpha alone. Band 0 keeps the full colour; band 7 of 8 turns
// 255 into 255 * 1 / 8 = 31, so the last band is still not black.
GfxColour shade(GfxColour c, uint32_t band, uint32_t bands) {
  auto s = [&](uint8_t v) { return static_cast<uint8_t>(v * (bands - band) / bands); };
  return {s(c.r), s(c.g), s(c.b), c.a};
}

uint32_t barOf(uint32_t x) { return x / (kSide / 8); }

bool makeIndexed(int bits, std::vector<uint8_t>& out, std::string* error) {
  // Each band needs eight palette entries, one per bar: two bands fill the 16 that 4 bits can
  // address, and eight bands use 64 at 8 bits.
  const uint32_t bands = bits == 4 ? 2 : 8;
  std::vector<GfxColour> palette;
  for (uint32_t band = 0; band < bands; ++band)
    for (const GfxColour bar : kBars) palette.push_back(shade(bar, band, bands));
  std::vector<uint8_t> indices;
  // The index must follow the palette's order, band first and then bar. At 8 bits, x = 10 and y =
  // 20 give band 2 and bar 1, so index 2 * 8 + 1 = 17.
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) indices.push_back(static_cast<uint8_t>(y / (kSide / bands) * 8 + barOf(x)));
  return gfxWriteIndexed(kSide, kSide, bits, indices, palette, {"BARS" + std::to_string(bits), 0}, out, error);
}

bool makeDirect(int bits, std::vector<uint8_t>& out, std::string* error) {
  std::vector<GfxColour> pixels;
  for (uint32_t y = 0; y < kSide; ++y) {
    const uint32_t band = y / 8;
    for (uint32_t x = 0; x < kSide; ++x) {
      GfxColour c = shade(kBars[barOf(x)], band, 8);
      // The lowest band is 7, giving 255 - 224 = 31, so the value never wraps below zero.
      c.a = static_cast<uint8_t>(255 - band * 32);  // the 32-bit file carries alpha too
      pixels.push_back(c);
    }
  }
  return gfxWriteDirect(kSide, kSide, bits, pixels, {"BARS" + std::to_string(bits), 0}, out, error);
}

// Little-endian. The top byte is widened before its shift, since a byte of 128 or more moved up 24
// bits would not fit a signed int.
uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

// Compares one loaded bitmap with the file it came from; the first difference, or "".
std::string difference(const SampleBitmap& file, const _FS_BITMAP& loaded) {
  const std::vector<uint8_t>& b = file.bytes;
  if (loaded.width != read32(b, 0) || loaded.height != read32(b, 4) || loaded.numColors != read32(b, 8))
    return "size or colour count";
  if (loaded.bitsPerPixel != (b[12] | (b[13] << 8)) || loaded.palettized != (b[14] | (b[15] << 8)))
    return "depth or palette flag";
  if (std::memcmp(loaded.id, &b[16], 16) != 0 || std::memcmp(loaded.texName, &b[32], 16) != 0)
    return "identifier or texture name";
  // The offset stored at byte 48 counts from the end of the header, not from the start of the
  // file.
  const size_t start = kFsBitmapHeaderBytes + read32(b, 48);
  const size_t pixelBytes = fsBitmapPixelBytes(loaded.width, loaded.height, loaded.bitsPerPixel);
  if (std::memcmp(fsBitmapPixels(&loaded), &b[start], pixelBytes) != 0) return "pixels";
  const size_t paletteBytes = loaded.palettized ? size_t{loaded.numColors} * 4 : 0;
  // Pixels and palette must end exactly where the file does. Testing this before the palette
  // compare also keeps that compare inside the file's bytes.
  if (start + pixelBytes + paletteBytes != b.size()) return "file length";
  if (paletteBytes > 0 && std::memcmp(fsBitmapPalette(&loaded), &b[start + pixelBytes], paletteBytes) != 0)
    return "palette";
  return "";
}

}  // namespace

bool makeSampleBitmaps(std::vector<SampleBitmap>& out) {
  out.clear();
  for (const int bits : {4, 8, 16, 24, 32}) {
    SampleBitmap bitmap{"SAMPLES\\BARS" + std::to_string(bits) + ".GFX", {}};
    std::string error;
    const bool made = bits <= 8 ? makeIndexed(bits, bitmap.bytes, &error) : makeDirect(bits, bitmap.bytes, &error);
    if (!made) {
      std::fprintf(stderr, "qmbuild: %s: %s\n", bitmap.discName.c_str(), error.c_str());
      return false;
    }
    out.push_back(std::move(bitmap));
  }
  return true;
}

bool writeSampleBitmaps(DataFolder& folder, const std::vector<SampleBitmap>& bitmaps) {
  for (const SampleBitmap& bitmap : bitmaps)
    if (!folder.addFile(bitmap.discName, bitmap.bytes)) return false;
  return true;
}

bool verifySampleBitmaps(const std::string& root, const std::vector<SampleBitmap>& bitmaps) {
  const DiscReadBack disc(root, DiscReadBack::Quiet::kDisc);
  for (const SampleBitmap& bitmap : bitmaps) {
    _FS_BITMAP loaded{};
    if (!fsLoadBitmap(&loaded, bitmap.discName.c_str())) {
      std::fprintf(stderr, "qmbuild: %s does not load back\n", bitmap.discName.c_str());
      return false;
    }
    const std::string diff = difference(bitmap, loaded);
    // Freed after the comparison, which reads the pixels, and before its result is tested, so a
    // mismatch does not leak them.
    x_free(fsBitmapPixels(&loaded));
    if (!diff.empty()) {
      std::fprintf(stderr, "qmbuild: %s loads back with a different %s\n", bitmap.discName.c_str(), diff.c_str());
      return false;
    }
  }
  return true;
}
