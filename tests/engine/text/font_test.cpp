/*
 * Builds a small font image in memory and checks how the engine loads, measures, draws, shares and
 * frees it. The tests hand the image over in an engine heap block or on a mounted disc, print
 * inside a frame, and then read the vertices out of the primitive buffer or the pixels off the
 * screen. The print log, which records what is drawn, is checked alongside. FontTest ties this
 * together: it remembers fonts to destroy and checks after each test that the pool has as many in
 * use as before.
 */
#include "engine/text/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/disc_device.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/prim.h"
#include "engine/frame/texture_memory.h"
#include "engine/text/print_log.h"
#include "tests/disc_fixture.h"
#include "tests/engine/draw_fixture.h"

namespace {

// A font image: 'A' (advance 10, cell (0,0)-(9,15), baseline 12) and 'B' (advance 12, cell
// (16,0)-(27,15)), word spacing 5, spacing 1, ascent 14, height 19, descent 4, max width 16,
// a 256 x 128 bitmap and a 1024-byte palette.
std::vector<uint8_t> fixtureImage() {
  _font_data d{};
  // Cell corners are inclusive: (0,0)-(9,15) is 10 pixels wide and 16 high.
  d.charData['A'] = {{{0, 0}, {9, 15}}, 12, 0, 10, 1};
  d.charData['B'] = {{{16, 0}, {27, 15}}, 12, 1, 12, 1};
  d.bitmapWidth = 256;
  d.bitmapHeight = 128;
  d.maxWidth = 16;
  d.bitmapType = 1;
  d.numChars = 2;
  d.height = 19;
  d.ascent = 14;
  d.descent = 4;
  d.spacing = 1;
  d.wordSpacing = 5;
  d.clutSize = 1024;
  d.useCount = 99;  // runtime slots in a file mean nothing
  d.memStatus = 0xFF;
  // The header comes first, then one byte for each pixel, 32768 in all, then the palette.
  std::vector<uint8_t> image(sizeof d + 256 * 128 + 1024);
  std::memcpy(image.data(), &d, sizeof d);
  for (size_t i = sizeof d; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13);
  return image;
}

// A view into the image's own bytes, so a test can change one field in place. It is valid only
// while the vector keeps its storage.
_font_data& header(std::vector<uint8_t>& image) { return *reinterpret_cast<_font_data*>(image.data()); }

class FontTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    // The pool is made on first use and kept: make it now, so heap totals compare.
    void* image = onHeap(fixtureImage());
    ovFontDestroy(ovFontCreateFromPointer("pool", image, 0, 0));
    x_free(image);
    usedBefore_ = countUsed();
  }
  void TearDown() override {
    for (_font* f : made_) ovFontDestroy(f);
    // Emptied because one test calls TearDown itself and the framework then calls it again; the
    // second pass must find nothing to destroy.
    made_.clear();
    EXPECT_EQ(countUsed(), usedBefore_) << "every font went back to the pool";
    x_DeviceTable()->FnOpen = PS2CD_Open;
    DrawTest::TearDown();
  }
  static int countUsed() {
    int n = 0;
    for (const _font* f = usedfonts; f != nullptr; f = f->next) ++n;
    return n;
  }
  int usedBefore() const { return usedBefore_; }
  static int usedBlocks() { return heapUsedBlockCount(x_HeapState()); }
  // Hands a font to TearDown for destruction. Null passes through unrecorded, so a call that is
  // expected to fail can be wrapped too, and a font it made by mistake is still cleaned up.
  _font* keep(_font* f) {
    if (f != nullptr) made_.push_back(f);
    return f;
  }
  void forget(_font* f) { std::erase(made_, f); }
  // A copy of `image` in an engine heap block.
  static void* onHeap(const std::vector<uint8_t>& image) {
    void* block = x_fn_malloc(static_cast<int>(image.size()), "font image", 0);
    std::memcpy(block, image.data(), image.size());
    return block;
  }
  // The vertices of the last `n` quads written.
  static std::vector<_ov_vertex> lastQuads(int n) {
    // Steps back n quads from the write position and copies the four vertices that begin 80 bytes
    // into each. The caller must have written at least n quads to this buffer.
    std::vector<_ov_vertex> v(4 * static_cast<size_t>(n));
    const uint8_t* first = ovPrimBuild->ptr - n * kOvPrimQuadBytes;
    for (int q = 0; q < n; ++q) std::memcpy(&v[4 * q], first + q * kOvPrimQuadBytes + 80, 4 * sizeof(_ov_vertex));
    return v;
  }
  // Counts by bytes, so other data written since `at` would be taken for quads. Tests that need an
  // exact number print one string before they note `at`.
  static int quadsSince(const uint8_t* at) { return static_cast<int>((ovPrimBuild->ptr - at) / kOvPrimQuadBytes); }
  // A full-screen 3D view, so vertices keep the z they are given.
  void beginFrameIn3D() {
    ovEngineBeginFrame();
    ovDisplayCreateView3D(&view3D_, 0, 0, 640, 448, 1, 1.0f, 65535.0f);
    _matrix4 camera;
    M4_Identity(&camera);
    ovDisplaySetCameraMatrix(&view3D_, &camera);
    ovDisplayActivateView(&view3D_);
  }

  TempDisc disc_;
  _ov_view view3D_{};

 private:
  std::vector<_font*> made_;
  int usedBefore_ = 0;
};

int g_opens = 0;
void* countingOpen(const char* name, const char* mode) {
  ++g_opens;
  return PS2CD_Open(name, mode);
}

// Each defined character adds its advance plus the spacing, and one spacing is taken off at the
// end. "A B" is 11 + 6 + 13 - 1 = 29. Text with nothing defined comes to 0 - 1 = -1, so a caller
// cannot count on a width of zero or more.
TEST_F(FontTest, WidthsCountAdvancesAndSpacingButNotUndefinedCharacters) {
  _font* f = keep(ovFontCreateFromPointer("fixture.fnt", onHeap(fixtureImage()), 1, 0));
  ASSERT_NE(f, nullptr);
  // The \xC8 literal below is split because a hex escape takes in every hex digit that follows,
  // and B is one.
  const struct {
    const char* text;
    int32_t width;
  } cases[] = {{"A B", 29},
               {"AxB", 23},
               {"", -1},
               {"A\xC8"
                "B",
                23},
               {"AA", 21},
               {"\x80\xFF", -1}};
  for (const auto& c : cases) EXPECT_EQ(ovFontGetStrWidth(f, c.text), c.width) << '"' << c.text << '"';
  ovFontSetSpacing(f, 0);
  EXPECT_EQ(ovFontGetSpacing(f), 0);
  EXPECT_EQ(ovFontGetStrWidth(f, "A B"), 27);
}

TEST_F(FontTest, CharacterQuadCoversItsCellAtTheBaseline) {
  _font* f = keep(ovFontCreateFromPointer("fixture.fnt", onHeap(fixtureImage()), 1, 0));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ovFontGetColor(f), 0x80808080u);
  ovFontSetColor(f, 0x40302010u);
  frame();
  beginFrameIn3D();
  const uint8_t* at = ovPrimBuild->ptr;
  ovFontPrintfXY(f, 100, 50, "A");
  ASSERT_GE(quadsSince(at), 1);
  const std::vector<_ov_vertex> v = lastQuads(1);
  // Top-left, top-right, bottom-right, bottom-left.
  const float xs[4] = {100, 109.5f, 109.5f, 100}, ys[4] = {52, 52, 67.5f, 67.5f};
  const float s0 = 0.5f / 256, s1 = 10.0f / 256, t0 = 0.5f / 128, t1 = 16.0f / 128;
  const float ss[4] = {s0, s1, s1, s0}, ts[4] = {t0, t0, t1, t1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, xs[i]) << i;
    EXPECT_FLOAT_EQ(v[i].y, ys[i]) << i;
    EXPECT_FLOAT_EQ(v[i].z, 512.0f) << i;
    EXPECT_FLOAT_EQ(v[i].s, ss[i]) << i;
    EXPECT_FLOAT_EQ(v[i].t, ts[i]) << i;
    EXPECT_FLOAT_EQ(v[i].q, 1.0f) << i;
    EXPECT_EQ(v[i].r, 0x10u);
    EXPECT_EQ(v[i].g, 0x20u);
    EXPECT_EQ(v[i].b, 0x30u);
    EXPECT_EQ(v[i].a, 0x40u);
  }
  EXPECT_EQ(cursorX, 111) << "advance 10 + spacing 1";
  // The texture and the blending were on for the quad, and are off again.
  EXPECT_EQ(ovPrimTexture, 0u);
  EXPECT_EQ(ovPrimAlpha, 0u);
  EXPECT_EQ(f->data->texHandle, busAddr(ovDisplayActiveTexture));
  ovEngineEndFrame();
}

TEST_F(FontTest, AlignmentMovesThePen) {
  _font* f = keep(ovFontCreateFromPointer("fixture.fnt", onHeap(fixtureImage()), 1, 0));
  ASSERT_NE(f, nullptr);
  // Mode 0 adds the ascent of 14 so that y is the top of the line, 2 leaves y on the baseline, and
  // 3 lifts the text by the descent of 4. The unknown value 7 acts like 2.
  const struct {
    uint8_t v;
    int32_t adjust;
  } vertical[] = {{0, 14}, {1, 5}, {2, 0}, {3, -4}, {7, 0}};
  for (const auto& c : vertical) {
    ovFontSetVerticalAlignment(f, c.v);
    EXPECT_EQ(f->vAlignAdjust, c.adjust) << "vAlign " << int{c.v};
  }
  frame();
  beginFrameIn2D();
  ovFontSetHorizontalAlignment(f, 1);
  ovFontPrintfXY(f, 100, 50, "AA");  // width 21: starts 10 to the left
  EXPECT_FLOAT_EQ(lastQuads(2)[0].x, 90.0f);
  // Aligned right, the text starts at 100 - 21 = 79. The cursor still adds the spacing after the
  // last character: 79 + 2 x 11 = 101.
  ovFontSetHorizontalAlignment(f, 2);
  ovFontPrintfXY(f, 100, 50, "AA");
  EXPECT_FLOAT_EQ(lastQuads(2)[0].x, 79.0f);
  EXPECT_EQ(cursorX, 101) << "ends one spacing past x";
  ovEngineEndFrame();
}

TEST_F(FontTest, MonoSpacingCentresEachCharacterInTheWidestCell) {
  _font* f = keep(ovFontCreateFromPointer("fixture.fnt", onHeap(fixtureImage()), 1, 0));
  ASSERT_NE(f, nullptr);
  ovFontSetMonoSpacing(f);
  EXPECT_EQ(ovFontGetSpacing(f), 0);
  EXPECT_EQ(ovFontGetStrWidth(f, "AB"), 32);
  frame();
  beginFrameIn2D();
  ovFontPrintfXY(f, 100, 50, "A B");
  const std::vector<_ov_vertex> v = lastQuads(2);
  EXPECT_FLOAT_EQ(v[0].x, 103.25f) << "(16 - 9.5) / 2 in";
  EXPECT_FLOAT_EQ(v[4].x, 132.0f + (16 - 11.5f) / 2) << "a space advances a whole cell too";
  EXPECT_EQ(cursorX, 148);
  ovEngineEndFrame();
}

TEST_F(FontTest, UndefinedAndHighBytesDrawNothing) {
  _font* f = keep(ovFontCreateFromPointer("fixture.fnt", onHeap(fixtureImage()), 1, 0));
  ASSERT_NE(f, nullptr);
  frame();
  beginFrameIn2D();
  ovFontPrintfXY(f, 0, 50, "A");  // the first string brings the environment
  const uint8_t* at = ovPrimBuild->ptr;
  // Bytes 200 and 128 are negative where char is signed, so they must not be used as an index
  // unconverted. The x has no glyph either, and B lands at 10 + 1 = 11, straight after A.
  ovFontPrintfXY(f, 0, 50, "A%cx%cB", 200, 128);
  EXPECT_EQ(quadsSince(at), 2);
  EXPECT_FLOAT_EQ(lastQuads(1)[0].x, 11.0f) << "no gap where the undefined ones were";
  ovEngineEndFrame();
}

TEST_F(FontTest, LongTextIsCutToTheBuffer) {
  _font* f = keep(ovFontCreateFromPointer("fixture.fnt", onHeap(fixtureImage()), 1, 0));
  ASSERT_NE(f, nullptr);
  const std::string text(400, 'A');
  frame();
  beginFrameIn2D();
  ovFontPrintfXY(f, 0, 0, "B");
  const uint8_t* at = ovPrimBuild->ptr;
  ovFontPrintfXY(f, 0, 0, "%s", text.c_str());
  EXPECT_EQ(quadsSince(at), 255);
  ovEngineEndFrame();
}

TEST_F(FontTest, ManyStringsUploadTheBitmapOnceAFrame) {
  _font* f = keep(ovFontCreateFromPointer("fixture.fnt", onHeap(fixtureImage()), 1, 0));
  ASSERT_NE(f, nullptr);
  frame();
  beginFrameIn2D();
  for (int i = 0; i < 20; ++i) ovFontPrintfXY(f, 0, 10 * i, "AB %d", i);
  EXPECT_EQ(tasksOn(2), 2) << "pixels and palette, once";
  // The pixels are sent from the font image itself, starting right after its header, and the
  // palette follows 256 x 128 bytes later.
  EXPECT_EQ(f->fsBitmap.pixdata, busAddr(f->data) + kFontHeaderBytes);
  EXPECT_EQ(f->fsBitmap.coldata, f->fsBitmap.pixdata + 256 * 128);
  ovEngineEndFrame();
}

TEST_F(FontTest, ThePrintLogRecordsWhatIsDrawnAsItIsDrawn) {
  _font* f = keep(ovFontCreateFromPointer("fixture.fnt", onHeap(fixtureImage()), 1, 0));
  ASSERT_NE(f, nullptr);
  frame();
  beginFrameIn2D();
  ovFontPrintfXY(f, 1, 2, "before");
  printLogStart();
  printLogSetPicture(7);
  ovFontPrintfXY(f, 10, -20, "Lap %i/%i", 2, 3);
  ovFontSetHorizontalAlignment(f, 1);
  printLogSetPicture(8);
  // The argument's own percent signs must come out as plain text: the log takes the formatted
  // result and does not format it again.
  ovFontPrintfXY(f, -5, 169, "%s", "%s%n%x");
  const std::string text(400, 'A');
  ovFontPrintfXY(f, 0, 0, "%s", text.c_str());
  ovFontPrintfXY(nullptr, 0, 0, "no font");
  printLogStop();
  ovFontPrintfXY(f, 1, 2, "after");
  ovEngineEndFrame();

  const auto& log = printLogEntries();
  // Entries stay readable after the stop. Their x and y are the caller's values: the centred line
  // is logged at -5, not where its drawing began.
  ASSERT_EQ(log.size(), 3u) << "only what was drawn while the log was on";
  struct Expected {
    uint32_t picture;
    int32_t x, y;
    uint8_t alignment;
    const char* text;
  } const expected[] = {{7, 10, -20, 0, "Lap 2/3"}, {8, -5, 169, 1, "%s%n%x"}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(log[i].picture, expected[i].picture) << i;
    EXPECT_EQ(log[i].font, "fixture.fnt") << i;
    EXPECT_EQ(log[i].x, expected[i].x) << i;
    EXPECT_EQ(log[i].y, expected[i].y) << i;
    EXPECT_EQ(log[i].alignment, expected[i].alignment) << i;
    EXPECT_EQ(log[i].text, expected[i].text) << i;
  }
  EXPECT_EQ(log[2].text.size(), 255u) << "cut as the printer cuts it";
  printLogClear();
}

TEST_F(FontTest, ThePrintLogChangesNeitherThePictureNorTheHeap) {
  _font* f = keep(ovFontCreateFromPointer("fixture.fnt", onHeap(fixtureImage()), 1, 0));
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> picture[2];
  picture[0].reserve(4 * kGsScreenWidth * kGsScreenHeight);
  picture[1].reserve(4 * kGsScreenWidth * kGsScreenHeight);
  showDrawn([&] { ovFontPrintfXY(f, 0, 0, "A"); });  // what the first drawn texts make once
  int blocks[2] = {};
  for (int on = 0; on < 2; ++on) {
    if (on != 0) printLogStart();
    const int before = usedBlocks();
    showDrawn([&] {
      for (int i = 0; i < 40; ++i) ovFontPrintfXY(f, 3 * i, 10 * i, "AB %d BA", i);
    });
    blocks[on] = usedBlocks() - before;
    printLogStop();
    const uint8_t* screen = readScreen();
    picture[on].assign(screen, screen + 4 * kGsScreenWidth * kGsScreenHeight);
  }
  EXPECT_EQ(printLogEntries().size(), 4u * 40u) << "four frames drawn";
  EXPECT_TRUE(picture[0] == picture[1]) << "the same picture with the log on";
  EXPECT_NE(picture[1], std::vector<uint8_t>(picture[1].size(), 0)) << "something was drawn";
  EXPECT_EQ(blocks[0], blocks[1]) << "the log keeps its entries off the engine heap";
  printLogClear();
}

// Tab, newline, return and backslash in the text are escaped, so an entry stays on one line and
// can be split at its tabs. Escaping the backslash too keeps a written \t apart from a real tab.
// Empty text still leaves the last separator.
TEST(PrintLogLine, TabSeparatedOneLinePerEntry) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {{"RACE RESULTS", "12\tuni25yel.fnt\t0\t-185\t1\tRACE RESULTS\n"},
               {"a\tb\nc\rd\\e", "12\tuni25yel.fnt\t0\t-185\t1\ta\\tb\\nc\\rd\\\\e\n"},
               {"", "12\tuni25yel.fnt\t0\t-185\t1\t\n"}};
  for (const auto& c : cases) {
    const PrintLogEntry entry{12, "uni25yel.fnt", 0, -185, 1, c.text};
    EXPECT_EQ(printLogLine(entry), c.line) << c.text;
  }
}

struct Collected {
  std::vector<std::string> lines;
};

TEST_F(FontTest, APrintLogSinkTakesEachEntryAtOnce) {
  _font* f = keep(ovFontCreateFromPointer("fixture.fnt", onHeap(fixtureImage()), 1, 0));
  ASSERT_NE(f, nullptr);
  Collected collected;
  // The lambda captures nothing and reaches its list through the context pointer, so that list has
  // to live until printLogStop.
  printLogStart(
      [](const PrintLogEntry& e, void* context) {
        static_cast<Collected*>(context)->lines.emplace_back(printLogLine(e).c_str());
      },
      &collected);
  printLogSetPicture(3);
  frame();
  beginFrameIn2D();
  ovFontSetHorizontalAlignment(f, 2);
  ovFontPrintfXY(f, 4, 5, "B");
  ovEngineEndFrame();
  printLogStop();
  EXPECT_EQ(collected.lines, std::vector<std::string>{"3\tfixture.fnt\t4\t5\t2\tB\n"});
  EXPECT_TRUE(printLogEntries().empty()) << "a sink keeps nothing";
}

TEST_F(FontTest, FilesAreReadOnceAndSharedByName) {
  disc_.add("SHARED.FNT", fixtureImage());
  disc_.mount();
  PS2CD_Init();
  g_opens = 0;
  x_DeviceTable()->FnOpen = countingOpen;
  _font* a = keep(ovFontCreateFromFile("shared.fnt", 0));
  _font* b = keep(ovFontCreateFromFile("shared.fnt", 1));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(g_opens, 1);
  EXPECT_EQ(a->data, b->data);
  EXPECT_EQ(a->data->useCount, 2);
  EXPECT_EQ(a->data->memStatus, 3);
  EXPECT_EQ(a->bSetViewport, 0);
  EXPECT_EQ(b->bSetViewport, 1);
  EXPECT_EQ(b->viewPort.viewPortWidth, 640);
  EXPECT_EQ(a->data->bitmapData, a->fsBitmap.pixdata);
  EXPECT_EQ(a->vAlignAdjust, 14);
  ovFontDestroy(a);
  forget(a);
  EXPECT_EQ(b->data->useCount, 1) << "the image stays with its other user";
  // A second destroy must not lower the count again, or the image would be freed while b still
  // uses it.
  ovFontDestroy(a);  // no longer in use: nothing happens
  EXPECT_EQ(b->data->useCount, 1);
}

TEST_F(FontTest, ImageGivenUnderAFontsNameReplacesAndFreesTheOldOne) {
  disc_.add("SWAP.FNT", fixtureImage());
  disc_.mount();
  PS2CD_Init();
  // Made first: the test's own containers live on the engine heap as well.
  std::vector<uint8_t> other = fixtureImage();
  header(other).maxWidth = 20;
  header(other).spacing = 3;
  void* block = onHeap(other);
  // Taken once the replacement block exists, so that block is part of the count. Loading the file
  // adds two, the swap takes them away, and the final destroy takes the given block, ending one
  // below.
  const int blocksBefore = usedBlocks();
  _font* f = ovFontCreateFromFile("swap.fnt", 0);
  ASSERT_NE(f, nullptr);
  ovFontSetMonoSpacing(f);
  EXPECT_EQ(usedBlocks(), blocksBefore + 2) << "header and bitmap";
  // The same name finds the font in use and swaps its image, so pointers to the font stay good.
  // The 1 hands the block to the engine.
  _font* same = ovFontCreateFromPointer("swap.fnt", block, 1, 0);
  EXPECT_EQ(same, f);
  EXPECT_EQ(f->data, block);
  EXPECT_EQ(f->data->useCount, 1);
  EXPECT_EQ(f->monoSpacing, 20) << "a monospaced font takes the new widest cell";
  EXPECT_EQ(f->spacing, 3);
  EXPECT_EQ(usedBlocks(), blocksBefore) << "the file's two blocks went with their last user";
  ovFontDestroy(f);
  EXPECT_EQ(usedBlocks(), blocksBefore - 1) << "the given block was the engine's to free";
}

TEST_F(FontTest, PoolHoldsSixteenFonts) {
  void* image = onHeap(fixtureImage());
  std::vector<_font*> all;
  for (int i = usedBefore(); i < kNumFonts; ++i) {
    // Each name differs, since a repeated one would return the font already made and the pool
    // would not fill.
    _font* f = keep(ovFontCreateFromPointer(("pool" + std::to_string(i) + ".fnt").c_str(), image, 0, 0));
    ASSERT_NE(f, nullptr) << i;
  }
  EXPECT_EQ(ovFontCreateFromPointer("one too many.fnt", image, 0, 0), nullptr);
  EXPECT_EQ(printedWith("all 16 fonts are in use"), 1);
  // All share the caller's block, which the engine does not own: it outlives them.
  TearDown();
  x_free(image);
}

TEST_F(FontTest, DamagedFilesGiveNullAndGiveBackWhatTheyTook) {
  std::vector<uint8_t> good = fixtureImage();
  // Each case departs from the good image in one way: a changed header field or bytes cut off the
  // end. HUGE.FNT claims 256 x 4096 pixels where the file holds 256 x 128.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"TYPE2.FNT",
       [&] {
         auto b = good;
         header(b).bitmapType = 2;
         return b;
       }()},
      {"NOWIDTH.FNT",
       [&] {
         auto b = good;
         header(b).bitmapWidth = 0;
         return b;
       }()},
      {"HUGE.FNT",
       [&] {
         auto b = good;
         header(b).bitmapHeight = 4096;
         return b;
       }()},
      {"CLUT.FNT",
       [&] {
         auto b = good;
         header(b).clutSize = 512;
         return b;
       }()},
      {"HEADER.FNT", std::vector<uint8_t>(good.begin(), good.begin() + 1000)},
      {"BITMAP.FNT", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"EMPTY.FNT", {}},
  };
  for (const auto& c : cases) disc_.add(c.name, c.bytes);
  disc_.mount();
  PS2CD_Init();
  const int blocksBefore = usedBlocks();
  for (const auto& c : cases) {
    EXPECT_EQ(keep(ovFontCreateFromFile(c.name, 0)), nullptr) << c.name;
    EXPECT_EQ(usedBlocks(), blocksBefore) << c.name;
    EXPECT_EQ(countUsed(), usedBefore()) << c.name;
  }
  EXPECT_EQ(keep(ovFontCreateFromFile("MISSING.FNT", 0)), nullptr);
  EXPECT_EQ(printedWith("cannot open \"MISSING.FNT\""), 1);
  // A damaged image in memory is refused as well, and stays the caller's.
  std::vector<uint8_t> bad = good;
  header(bad).bitmapType = 0;
  void* block = onHeap(bad);
  // The 1 would pass the block to the engine, but a refusal leaves it with the caller, who frees
  // it below.
  EXPECT_EQ(keep(ovFontCreateFromPointer("bad.fnt", block, 1, 0)), nullptr);
  x_free(block);
}

}  // namespace
