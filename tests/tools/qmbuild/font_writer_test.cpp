/*
 * Builds font images from the named faces and from hand-made glyphs, then checks them byte by
 * byte. An image is a header, a bitmap of one byte per pixel and a palette at the end, and the
 * helpers read it in place at those offsets. The fixture renders a face on first request and
 * shares the bytes between tests, which therefore treat them as read-only. The checks move from
 * header fields and loading in the engine, through glyph cells and palette, to repeatability and
 * refused input.
 */
#include "tools/qmbuild/font_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "engine/base/heap.h"
#include "engine/text/font.h"

namespace {

// The reference points into the vector's own buffer and nothing checks the size, so callers assert
// that the image is not empty first, and the vector must outlive the reference.
const _font_data& headerOf(const std::vector<uint8_t>& image) {
  return *reinterpret_cast<const _font_data*>(image.data());
}
// Rows are stored one after another with no range check: in a bitmap 128 wide, pixel (3, 2) is
// byte 2 * 128 + 3 = 259 after the header.
uint8_t pixelAt(const std::vector<uint8_t>& image, int x, int y) {
  return image[kFontHeaderBytes + static_cast<size_t>(y) * headerOf(image).bitmapWidth + static_cast<size_t>(x)];
}
// v & (v - 1) clears the lowest set bit, so 128 gives 0 while 96 leaves 64. Zero would pass that
// test and is excluded by hand.
bool powerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

class FontWriterTest : public testing::Test {
 protected:
  // Each face rendered once for the whole suite.
  static const std::vector<uint8_t>& image(const std::string& name) {
    // A map keeps its elements in place as others are added, so a reference returned for one face
    // stays valid while later faces are rendered.
    static std::map<std::string, std::vector<uint8_t>> made;
    if (const auto it = made.find(name); it != made.end()) return it->second;
    std::vector<uint8_t> bytes;
    std::string error;
    const FontFace* face = fontFaceNamed(name);
    // ASSERT macros return without a value and cannot be used in this function. An unknown face
    // therefore records a failure and yields empty bytes, which callers must test for; the empty
    // result is cached as well.
    EXPECT_NE(face, nullptr) << name;
    if (face != nullptr) {
      EXPECT_TRUE(fontWriteImage(*face, bytes, &error)) << error;
    }
    return made[name] = std::move(bytes);
  }
};

TEST_F(FontWriterTest, EveryFaceLoadsThroughTheEngine) {
  ASSERT_EQ(fontFaces().size(), 8u);
  for (const FontFace& face : fontFaces()) {
    SCOPED_TRACE(face.name);
    const std::vector<uint8_t>& bytes = image(face.name);
    ASSERT_FALSE(bytes.empty());
    const _font_data& h = headerOf(bytes);
    ASSERT_EQ(bytes.size(), kFontHeaderBytes + size_t{h.bitmapWidth} * h.bitmapHeight + kFontClutBytes);
    EXPECT_EQ(h.bitmapType, 1);
    EXPECT_EQ(h.clutSize, kFontClutBytes);
    // Codes 33 to 126 make 126 - 33 + 1 = 94 characters; the space has no glyph and is covered by
    // wordSpacing.
    EXPECT_EQ(h.numChars, 94);
    EXPECT_EQ(h.spacing, 0);
    EXPECT_EQ(h.leading, 0);
    EXPECT_EQ(h.bitmapData | h.texHandle | h.colData | h.systemFlags, 0u) << "runtime slots";
    EXPECT_EQ(h.useCount, 0);
    EXPECT_EQ(h.memStatus, 0);
    EXPECT_GT(h.wordSpacing, 0);
    EXPECT_GE(h.height, h.ascent);
    EXPECT_TRUE(powerOfTwo(h.bitmapWidth) && powerOfTwo(h.bitmapHeight));
    EXPECT_GE(h.bitmapWidth, h.bitmapHeight);
    EXPECT_GE(h.bitmapWidth, 128);
    // The engine gets a copy in its own heap because the cached bytes are const and shared with
    // the other tests.
    void* block = x_fn_malloc(static_cast<int>(bytes.size()), "font", 0);
    std::memcpy(block, bytes.data(), bytes.size());
    _font* font = ovFontCreateFromPointer(face.name.c_str(), block, 1, 0);
    ASSERT_NE(font, nullptr);
    EXPECT_GT(ovFontGetStrWidth(font, "Hello"), 0);
    ovFontDestroy(font);
  }
}

TEST_F(FontWriterTest, CellsHoldTheInkWithoutOverlapping) {
  for (const FontFace& face : fontFaces()) {
    SCOPED_TRACE(face.name);
    const std::vector<uint8_t>& bytes = image(face.name);
    ASSERT_FALSE(bytes.empty());
    const _font_data& h = headerOf(bytes);
    // One byte per bitmap pixel: 0 means unclaimed, otherwise the code of the glyph that claimed
    // it. Codes 33 to 126 are never 0 and fit the byte.
    std::vector<uint8_t> owner(size_t{h.bitmapWidth} * h.bitmapHeight, 0);
    int maxAdvance = 0;
    for (int code = 0; code < kFontChars; ++code) {
      const _char_data& c = h.charData[code];
      const bool printable = code >= 33 && code <= 126;
      ASSERT_EQ(c.defined != 0, printable) << "code " << code;
      if (!printable) continue;
      // botRight is one past the box.
      const _rect& r = c.bounds;
      ASSERT_LT(r.topLeft.x, r.botRight.x);
      ASSERT_LT(r.topLeft.y, r.botRight.y);
      ASSERT_GE(r.topLeft.x, 1) << "a pixel of gap at the edge";
      ASSERT_GE(r.topLeft.y, 1);
      // The claiming loop below reaches column botRight.x + 1, so in a bitmap 128 wide botRight.x
      // may be 126 at most. A larger value would run on into the next row of owner.
      ASSERT_LT(r.botRight.x, h.bitmapWidth - 1) << "code " << code;
      ASSERT_LT(r.botRight.y, h.bitmapHeight) << "code " << code;
      // Cells grown by their gap (two columns on the right, a row below) never meet.
      for (int y = r.topLeft.y; y <= r.botRight.y; ++y)
        for (int x = r.topLeft.x; x <= r.botRight.x + 1; ++x) {
          uint8_t& o = owner[static_cast<size_t>(y) * h.bitmapWidth + static_cast<size_t>(x)];
          ASSERT_EQ(o, 0) << "codes " << code << " and " << int{o} << " overlap";
          o = static_cast<uint8_t>(code);
        }
      // The cell is the ink box, widened on the left by the glyph's left bearing: ink on its top,
      // bottom and right edges, and in the column the face puts the ink's left edge, which FreeType's
      // own rendering of the character alone (the pen one column in) shows.
      bool top = false, bottom = false, right = false;
      for (int x = r.topLeft.x; x < r.botRight.x; ++x) {
        top |= pixelAt(bytes, x, r.topLeft.y) != 0;
        bottom |= pixelAt(bytes, x, r.botRight.y - 1) != 0;
      }
      // Counted from the cell's left edge. Columns are the outer loop, so the first inked pixel
      // met lies in the leftmost inked column.
      int firstInk = -1;
      for (int x = r.topLeft.x; x < r.botRight.x && firstInk < 0; ++x) {
        for (int y = r.topLeft.y; y < r.botRight.y; ++y) {
          if (pixelAt(bytes, x, y) != 0) {
            firstInk = x - r.topLeft.x;
            break;
          }
        }
      }
      for (int y = r.topLeft.y; y < r.botRight.y; ++y) right |= pixelAt(bytes, r.botRight.x - 1, y) != 0;
      EXPECT_TRUE(top && bottom && right) << "code " << code;
      FontText alone;
      std::string error;
      ASSERT_TRUE(fontRenderText(face.ttf, face.pixelSize, face.pixelSize, std::string(1, static_cast<char>(code)),
                                 alone, &error))
          << error;
      int faceInk = -1;
      for (uint32_t x = 0; x < alone.width && faceInk < 0; ++x) {
        for (uint32_t y = 0; y < alone.height; ++y) {
          if (alone.coverage[size_t{y} * alone.width + x] != 0) {
            faceInk = static_cast<int>(x) - 1;
            break;
          }
        }
      }
      if (faceInk >= 0) {
        EXPECT_EQ(firstInk, std::max(0, faceInk)) << "code " << code << " '" << char(code) << "'";
      }
      EXPECT_GT(c.width, 0);
      EXPECT_LE(c.baseline, h.ascent + 1) << "code " << code;
      maxAdvance = std::max<int>(maxAdvance, c.width);
    }
    // The space's advance counts too, so a face whose word spacing exceeds its widest glyph
    // reports the word spacing.
    EXPECT_EQ(h.maxWidth, std::max<int>(maxAdvance, h.wordSpacing));
    // No ink outside the cells.
    for (int y = 0; y < h.bitmapHeight; ++y)
      for (int x = 0; x < h.bitmapWidth; ++x)
        if (owner[static_cast<size_t>(y) * h.bitmapWidth + static_cast<size_t>(x)] == 0) {
          ASSERT_EQ(pixelAt(bytes, x, y), 0) << x << ", " << y;
        }
  }
}

TEST_F(FontWriterTest, PaletteIsTheColourWithCoverageAsAlphaInClutOrder) {
  for (const char* name : {"debug.fnt", "uni18yel.fnt"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t>& bytes = image(name);
    ASSERT_FALSE(bytes.empty());
    const GfxColour colour = fontFaceNamed(name)->colour;
    const uint8_t* palette = bytes.data() + bytes.size() - kFontClutBytes;
    for (uint32_t k = 0; k < 256; ++k) {
      // k is the position in the stored palette and index the coverage value held there, so alpha
      // must follow index, not k.
      const uint32_t index = gfxClutIndex(k);
      EXPECT_EQ(palette[4 * k], colour.r);
      EXPECT_EQ(palette[4 * k + 1], colour.g);
      EXPECT_EQ(palette[4 * k + 2], colour.b);
      // Scales 0-255 to 0-128, rounding to nearest: 0 gives 0, 1 gives 255 / 255 = 1, and 255
      // gives 32767 / 255 = 128.
      EXPECT_EQ(palette[4 * k + 3], (index * 128 + 127) / 255) << "entry " << k << " holds index " << index;
    }
  }
  EXPECT_EQ(fontFaceNamed("uni18yel.fnt")->colour.g, 220);
  EXPECT_EQ(fontFaceNamed("highligh.fnt")->pixelSize, 18u);
}

TEST_F(FontWriterTest, DigitalDigitsShareOneAdvance) {
  const std::vector<uint8_t>& bytes = image("digital.fnt");
  ASSERT_FALSE(bytes.empty());
  const _font_data& h = headerOf(bytes);
  // A set drops duplicates, so a size of 1 proves that all ten digits have the same width.
  std::set<int> advances;
  for (char d = '0'; d <= '9'; ++d) advances.insert(h.charData[static_cast<int>(d)].width);
  EXPECT_EQ(advances.size(), 1u);
  EXPECT_GT(h.height, 20);
}

TEST_F(FontWriterTest, SameFaceGivesTheSameBytes) {
  std::vector<uint8_t> again;
  std::string error;
  ASSERT_TRUE(fontWriteImage(*fontFaceNamed("unism.fnt"), again, &error)) << error;
  EXPECT_EQ(again, image("unism.fnt"));
}

TEST_F(FontWriterTest, BadGlyphsAndFacesAreRefusedWithAReason) {
  const FontMetrics metrics{19, 14, 4, 5};
  const auto glyph = [](uint32_t code, uint32_t w, uint32_t h) {
    return FontGlyph{
        code, w, h, std::vector<uint8_t>(size_t{w} * h, 255), static_cast<int32_t>(h), 0, static_cast<int32_t>(w)};
  };
  const struct {
    const char* what;
    std::vector<FontGlyph> glyphs;
    // Text the error must contain; null marks the case whose advance is raised in the loop.
    const char* reason;
  } cases[] = {
      {"code 32", {glyph(32, 4, 4)}, "outside 33-126"},
      {"code 200", {glyph(200, 4, 4)}, "outside 33-126"},
      {"twice", {glyph(65, 4, 4), glyph(65, 4, 4)}, "given twice"},
      {"short coverage", {FontGlyph{65, 4, 4, {1, 2}, 4, 0, 4}}, "coverage"},
      {"wide advance", {glyph(65, 4, 4)}, nullptr},
      {"too big", {FontGlyph{65, 1100, 4, std::vector<uint8_t>(4400, 255), 4, 0, 10}}, "1024 x 1024"},
  };
  for (const auto& c : cases) {
    // Starts with stale bytes so that the empty check below proves a refusal clears the output.
    std::vector<uint8_t> out{1, 2, 3};
    std::string error;
    std::vector<FontGlyph> glyphs = c.glyphs;
    if (c.reason == nullptr) {
      // 200 is below 256 but above 127, the most a signed byte holds, and must be refused.
      glyphs[0].advance = 200;
      EXPECT_FALSE(fontPackImage(glyphs, metrics, {255, 255, 255, 255}, out, &error)) << c.what;
      EXPECT_NE(error.find("do not fit a byte"), std::string::npos) << error;
    } else {
      EXPECT_FALSE(fontPackImage(glyphs, metrics, {255, 255, 255, 255}, out, &error)) << c.what;
      EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    EXPECT_TRUE(out.empty()) << c.what;
  }
  FontFace missing{"missing.fnt", "NoSuchFace.ttf", 12, {255, 255, 255, 255}};
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(fontWriteImage(missing, out, &error));
  EXPECT_NE(error.find("cannot open the face"), std::string::npos) << error;
  EXPECT_EQ(fontFaceNamed("nothing.fnt"), nullptr);
}

}  // namespace
