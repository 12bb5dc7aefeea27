/*
 * Checks where the text of display list nodes is drawn, in what order and in which colours. Glyph
 * text goes into a queue when its node is drawn and reaches the draw log at a flush, while
 * engine-font text is printed during the draw itself. The tests open a fixture file, build nodes
 * in an arena, draw them and compare the logged quads, textures and prints; the colour page test
 * renders real frames and reads pixels instead. The log has to be enabled before the draw, and
 * queued glyph text flushed before its quads are counted.
 */
#include <gtest/gtest.h>

#include "engine/frame/display_env.h"
#include "engine/frame/texture_memory.h"
#include "platform/gs/gs.h"
#include "tests/ui/ui_fixture.h"
#include "ui/display_list.h"

namespace {

using uifix::NodeArena;

class DisplayTextTest : public UiTest {
 protected:
  // A text node at (x, y) of 100 x 20 in font 0 with its own text (kept on the heap).
  _smdlhdr* text(NodeArena& a, int16_t x, int16_t y, const char* s, uint16_t format = 0, int8_t page = 0) {
    _smdlhdr* n = a.add(kSmText, nullptr, x, y, 100, 20);
    // The string id is -1, so the text comes from the address stored below and not from the file's
    // strings.
    auto* body = smBody<_sm_text_body>(n);
    *body = {0, page, -1, -1, -1, -1, format, -1, 0};
    const size_t len = std::strlen(s) + 1;
    char* copy = static_cast<char*>(x_fn_malloc(static_cast<int>(len), "test text", 0));
    std::memcpy(copy, s, len);
    texts_.push_back(copy);
    body->text = busAddr(copy);
    return n;
  }
  // The flush comes first so that no text is left in the queue when the strings are freed and the
  // fixture is taken down.
  void TearDown() override {
    SM_DLFlush();
    for (char* t : texts_) x_free(t);
    UiTest::TearDown();
  }
  static void draw(_smdlhdr* n) {
    const _sm_dldc dc = rootContext();
    SM_DrawDisplayList(n, &dc);
  }

 private:
  std::vector<char*> texts_;
};

TEST_F(DisplayTextTest, GlyphTextIsPlacedByItsFormat) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), true));
  EXPECT_EQ(SM_DLTextPixelWidth(0, "AB", 2), 23) << "10 + 12 + one kerning";
  const struct {
    // Formats 0, 1 and 2 place the text left, centred and right in the node's 100 pixels. With a
    // width of 23, centred gives 100 + 77 / 2 = 138, the half pixel dropped, and right gives 100 +
    // 77 = 177.
    uint16_t format;
    float x;
  } cases[] = {{0, 100.0f}, {1, 138.0f}, {2, 177.0f}};
  for (const auto& c : cases) {
    NodeArena a;
    // Enabling the log again starts it empty; otherwise the second case would find four quads.
    DRAW_LogEnable(true);
    draw(text(a, 100, 50, "AB", c.format));
    EXPECT_EQ(SM_DLQueuedTexts(), 1);
    SM_DLFlush();
    const auto quads = logged(DrawOp::Quad);
    ASSERT_EQ(quads.size(), 2u) << c.format;
    EXPECT_EQ(quads[0].x[0], c.x) << "'A' at format " << c.format;
    EXPECT_EQ(quads[1].x[0], c.x + 11.0f) << "'B' after 'A''s advance and the kerning";
    EXPECT_EQ(quads[0].y[0], 48.0f) << "top less the largest Y offset";
    EXPECT_EQ(quads[0].x[1] - quads[0].x[0], 8.0f);
    EXPECT_EQ(quads[0].y[2] - quads[0].y[0], 16.0f);
  }
}

TEST_F(DisplayTextTest, TheSixteenthQueuedTextFlushesAtOnce) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), true));
  NodeArena a;
  DRAW_LogEnable(true);
  // Fifteen texts only fill the queue. The next one brings it to sixteen and sends them all out,
  // one quad for each single-letter text.
  for (int i = 0; i < 15; ++i) draw(text(a, 10, static_cast<int16_t>(20 * i), "A"));
  EXPECT_EQ(SM_DLQueuedTexts(), 15);
  EXPECT_TRUE(logged(DrawOp::Quad).empty());
  draw(text(a, 10, 300, "A"));
  EXPECT_EQ(SM_DLQueuedTexts(), 0);
  EXPECT_EQ(logged(DrawOp::Quad).size(), 16u);
}

TEST_F(DisplayTextTest, ASpriteOverQueuedTextFlushesItFirst) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), true));
  NodeArena a;
  DRAW_LogEnable(true);
  draw(text(a, 100, 50, "A"));
  _smdlhdr* beside = a.add(kSmSprite, nullptr, 400, 300, 16, 16);
  draw(beside);
  EXPECT_EQ(SM_DLQueuedTexts(), 1) << "a sprite beside the text leaves it queued";
  _smdlhdr* over = a.add(kSmSprite, nullptr, 104, 52, 16, 16);
  draw(over);
  EXPECT_EQ(SM_DLQueuedTexts(), 0);
  const auto quads = logged(DrawOp::Quad);
  ASSERT_EQ(quads.size(), 3u);
  // The log is in drawing order: the sprite beside the text came out while the text was still
  // waiting, so it stands first although it was drawn second.
  EXPECT_EQ(quads[0].x[0], 400.0f);
  EXPECT_EQ(quads[1].x[0], 100.0f) << "the text under the sprite";
  EXPECT_EQ(quads[2].x[0], 104.0f);
  EXPECT_LT(quads[2].depth, quads[1].depth) << "the sprite lies in front";
}

TEST_F(DisplayTextTest, GlyphsDrawByAscendingIndexWithOneTextureEach) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), true));
  NodeArena a;
  DRAW_LogEnable(true);
  draw(text(a, 100, 50, "BAB"));
  draw(text(a, 100, 100, "A B"));
  SM_DLFlush();
  EXPECT_EQ(logged(DrawOp::Texture).size(), 2u) << "one for 'A', one for 'B'; the space draws nothing";
  const auto quads = logged(DrawOp::Quad);
  // Three letters from the first text and two from the second. Within one glyph the quads keep the
  // order of the texts, and within a text they run left to right.
  ASSERT_EQ(quads.size(), 5u);
  // 'A's of both texts, then the 'B's.
  EXPECT_EQ(quads[0].x[0], 113.0f);
  EXPECT_EQ(quads[1].x[0], 100.0f);
  EXPECT_EQ(quads[1].y[0], 98.0f);
  EXPECT_EQ(quads[2].x[0], 100.0f);
  EXPECT_EQ(quads[2].y[0], 48.0f);
  // The second 'B' of "BAB": 100 + 13 for the first 'B' + 11 for the 'A', each advance with one
  // pixel of kerning.
  EXPECT_EQ(quads[3].x[0], 124.0f);
  EXPECT_EQ(quads[4].x[0], 116.0f) << "'A' 10 + 1, ' ' 4 + 1";
}

TEST_F(DisplayTextTest, TwoColourPagesOfOneGlyphInAFrameShowBothColours) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), true));
  NodeArena a;
  frame();
  ovEngineBeginFrame();
  _ov_view view{};
  ovDisplayCreateView2D(&view, 0, 0, 640, 448, kOvViewAspect, 0.3f);
  ovDisplayActivateView(&view);
  draw(text(a, 100, 100, "A", 0, 0));
  draw(text(a, 300, 100, "A", 0, 1));  // another page: the first text is flushed
  SM_DLFlush();
  EXPECT_NE(textureCacheEnabled, 0u) << "the cache is back on after the flush";
  ovEngineEndFrame();
  frame();
  ovEngineBeginFrame();
  ovEngineEndFrame();
  // The glyph's quad runs from (100, 98) to (108, 114), so this is its middle; the second text is
  // read at the same place 200 pixels further right.
  EXPECT_EQ(screenPixel(104, 106), 0xFF0000u) << "page 0 is red";
  EXPECT_EQ(screenPixel(304, 106), 0x0000FFu) << "page 1 is blue";
}

class EngineFontTextTest : public DisplayTextTest {};

TEST_F(EngineFontTextTest, EveryPrintSetsAndRestoresItsAlignment) {
  ASSERT_TRUE(open(uifix::write(uifix::engineFontBuilder()), true));
  _font* font = SM_GetFont(0)->engineFont;
  ASSERT_NE(font, nullptr);
  // The alpha byte equals the root context's 0x80, so the colour expected in the print is the same
  // word as the one set here.
  ovFontSetColor(font, 0x80102030u);
  const int8_t spacing = ovFontGetSpacing(font);
  NodeArena a;
  _smdlhdr* n = a.add(kSmText, nullptr, 100, 50, 100, 20);
  auto* body = smBody<_sm_text_body>(n);
  *body = {0, 0, -1, -1, -1, -1, 0, 0, 0};
  DRAW_LogEnable(true);
  const struct {
    uint16_t format;
    uint8_t align;
    int32_t x;
  } cases[] = {{1, 1, 150}, {2, 2, 200}, {0, 0, 100}, {1, 1, 150}, {0, 0, 100}};
  for (const auto& c : cases) {
    body->format = c.format;
    DRAW_LogClear();
    draw(n);
    const auto prints = logged(DrawOp::FontPrint);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].align, c.align) << c.format;
    EXPECT_EQ(prints[0].px, c.x) << c.format;
    EXPECT_EQ(prints[0].py, 50);
    EXPECT_EQ(prints[0].spacing, 2) << "the font row's kerning";
    EXPECT_EQ(prints[0].fontColour, 0x80102030u) << "alpha from the context, colour kept";
    EXPECT_EQ(prints[0].text, "A");
    EXPECT_EQ(font->hAlign, 0) << "restored";
    EXPECT_EQ(ovFontGetSpacing(font), spacing);
    EXPECT_EQ(ovFontGetColor(font), 0x80102030u);
  }
  EXPECT_STREQ(smNodeText(n), "A") << "the looked-up string is kept in the node";
}

TEST_F(EngineFontTextTest, KerningZeroPrintsAtTheCornerWithTheFontUntouched) {
  ASSERT_TRUE(open(uifix::write(uifix::engineFontBuilder()), true));
  _font* font = SM_GetFont(1)->engineFont;
  ASSERT_NE(font, nullptr);
  ovFontSetHorizontalAlignment(font, 1);
  ovFontSetColor(font, 0x40506070u);
  NodeArena a;
  _smdlhdr* n = a.add(kSmText, nullptr, 100, 50, 100, 20);
  *smBody<_sm_text_body>(n) = {1, 0, -1, -1, -1, -1, 2, 1, 0};
  DRAW_LogEnable(true);
  draw(n);
  const auto prints = logged(DrawOp::FontPrint);
  ASSERT_EQ(prints.size(), 1u);
  // The node asks for format 2, which would give x 200 and alignment 2. With kerning 0 the format
  // is passed over: the print stays at the corner, with the alignment and the 0x40 alpha set on
  // the font above.
  EXPECT_EQ(prints[0].px, 100);
  EXPECT_EQ(prints[0].py, 50);
  EXPECT_EQ(prints[0].align, 1);
  EXPECT_EQ(prints[0].fontColour, 0x40506070u);
  EXPECT_EQ(prints[0].text, "AA");
}

TEST_F(EngineFontTextTest, WithoutPreloadingNothingIsPrinted) {
  ASSERT_TRUE(open(uifix::write(uifix::engineFontBuilder()), false));
  NodeArena a;
  _smdlhdr* n = a.add(kSmText, nullptr, 100, 50, 100, 20);
  *smBody<_sm_text_body>(n) = {0, 0, -1, -1, -1, -1, 0, 0, 0};
  DRAW_LogEnable(true);
  draw(n);
  // The whole log is checked, not just the prints, so a stray quad or clip change would fail here
  // too.
  EXPECT_TRUE(DRAW_Log().empty());
}

}  // namespace
