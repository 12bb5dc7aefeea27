// Text on screen, pixel for pixel: a font packed by qmbuild's font writer and
// drawn by the engine's font code. The writer's cell bounds and the quad the
// engine builds from them must agree, or a glyph loses its last row and
// column, and a one-row glyph (a hyphen, an underscore) vanishes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/text/font.h"
#include "tests/engine/draw_fixture.h"
#include "tools/qmbuild/font_writer.h"

namespace {

// A glyph drawn as rows of '#' (ink) and '.' (none), with its baseline row count.
struct Drawing {
  char code;
  int baseline;
  std::vector<std::string> rows;
};

// Shapes that show a lost or shifted row or column: one-row dashes, a single
// dot, a ring with a hole, and a lopsided hook.
const Drawing kGlyphs[] = {
    {'-', 3, {"####"}},
    {'_', 0, {"#####"}},
    {'.', 1, {"#"}},
    {'o', 3, {"###", "#.#", "###"}},
    {'j', 4, {".#", ".#", ".#", ".#", "##"}},
};
constexpr int kAscent = 8;
constexpr int kAdvanceGap = 1;  // pixels between one glyph's ink and the next

FontGlyph glyphOf(const Drawing& d) {
  FontGlyph g{};
  g.code = static_cast<uint8_t>(d.code);
  g.width = static_cast<uint32_t>(d.rows[0].size());
  g.height = static_cast<uint32_t>(d.rows.size());
  for (const std::string& row : d.rows)
    for (char c : row) g.coverage.push_back(c == '#' ? 255 : 0);
  g.baseline = d.baseline;
  g.leftAdjust = 0;
  g.advance = static_cast<int32_t>(g.width) + kAdvanceGap;
  return g;
}

const Drawing* drawingOf(char code) {
  for (const Drawing& d : kGlyphs)
    if (d.code == code) return &d;
  return nullptr;
}

class FontPictureTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    std::vector<FontGlyph> glyphs;
    for (const Drawing& d : kGlyphs) glyphs.push_back(glyphOf(d));
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(fontPackImage(glyphs, {10, kAscent, 2, 3}, {255, 255, 255, 255}, image, &error)) << error;
    block_ = x_fn_malloc(static_cast<int>(image.size()), "font image", 0);
    std::memcpy(block_, image.data(), image.size());
    font_ = ovFontCreateFromPointer("dashes.fnt", block_, 0, 0);
    ASSERT_NE(font_, nullptr);
  }
  void TearDown() override {
    ovFontDestroy(font_);
    x_free(block_);
    DrawTest::TearDown();
  }

  // The screen's 64 x 64 corner as 64 lines of '#' (not the background) and '.'.
  static std::string shown() {
    const uint8_t* screen = readScreen();
    auto colour = [&](int x, int y) {
      const uint8_t* p = screen + 4 * (static_cast<size_t>(y) * kGsScreenWidth + static_cast<size_t>(x));
      return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    };
    const uint32_t background = colour(600, 400);
    std::string art = blank();
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        if (colour(x, y) != background) art[y * 65 + x] = '#';
    return art;
  }
  static std::string blank() {
    std::string art;
    for (int y = 0; y < 64; ++y) art += std::string(64, '.') + "\n";
    return art;
  }

  void* block_ = nullptr;
  _font* font_ = nullptr;
};

// The bilinear filter blends each pixel with the texel beside it, so a glyph
// lights every pixel of its ink box (the ring's hole too), and nothing more.
TEST_F(FontPictureTest, EveryGlyphLightsItsWholeInkBoxOneRowGlyphsIncluded) {
  const char kLine[] = "o-j_.-o";
  constexpr int kX = 4, kY = 4;
  showDrawn([&] { ovFontPrintfXY(font_, kX, kY, "%s", kLine); });

  // Each glyph's box: its drawing at the pen, its baseline on the line.
  std::string want = blank();
  int pen = kX;
  for (const char* p = kLine; *p != 0; ++p) {
    const Drawing* d = drawingOf(*p);
    ASSERT_NE(d, nullptr);
    const int top = kY + kAscent - d->baseline;
    for (size_t r = 0; r < d->rows.size(); ++r)
      for (size_t c = 0; c < d->rows[r].size(); ++c)
        want[(top + static_cast<int>(r)) * 65 + pen + static_cast<int>(c)] = '#';
    pen += static_cast<int>(d->rows[0].size()) + kAdvanceGap;
  }
  EXPECT_EQ(shown(), want);
  expectGolden("font_dashes");
}

TEST_F(FontPictureTest, MonoSpacedCellsKeepEveryGlyphWhole) {
  // The debug font's set-up: monospaced, y on the baseline.
  ovFontSetMonoSpacing(font_);
  ovFontSetVerticalAlignment(font_, 2);
  const char kLine[] = "-o_ j.-";
  showDrawn([&] { ovFontPrintfXY(font_, 4, 20, "%s", kLine); });
  // A glyph centred at a quarter pixel covers a column past its box; that column samples the
  // blank gap after the cell, never the next cell, so exactly the boxes light.
  size_t boxes = 0;
  for (const char* p = kLine; *p != 0; ++p)
    if (*p != ' ') boxes += drawingOf(*p)->rows.size() * drawingOf(*p)->rows[0].size();
  const std::string picture = shown();
  EXPECT_EQ(static_cast<size_t>(std::count(picture.begin(), picture.end(), '#')), boxes)
      << "each glyph's box whole, and no texel of a neighbouring cell:\n"
      << picture;
  expectGolden("font_dashes_mono");
}

}  // namespace
