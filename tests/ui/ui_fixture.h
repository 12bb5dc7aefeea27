// A started engine with the screen manager's resource and display-list
// modules up, and small screen resource files made with qmbuild's writer.
//
// The glyph-font fixture (version 0x20001213):
//   sprites  0: 32-bit 4x4, four colour quarters; 1: 4-bit 8x8; 2: 8-bit 16x16; 3: 16-bit 8x8
//   font 0   4-bit glyphs, kerning 1, largest Y offset 2, largest height 16, two colour pages;
//            'A' 8x16 advance 10, 'B' 8x16 advance 12, ' ' advance 4 without pixels
//   strings  "Hello", "World", "AB"
//   screen 1 screen node (saved focus: button 100) > group 10 > sprite 11 (index 99), text 12,
//            rectangle 13; button 100 and button 101 linked up/down to each other
//   screen 2 screen node > instance 20 (normal: screen 3's group 30, highlighted: sprite 31)
//   screen 3 screen node > group 30 > sprite 31 (index 2)
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/heap.h"
#include "engine/text/font.h"
#include "tests/engine/engine_fixture.h"
#include "tools/qmbuild/small_files.h"
#include "tools/qmbuild/ui_resource_writer.h"
#include "ui/display_list.h"
#include "ui/draw2d.h"
#include "ui/resource.h"

namespace uifix {

inline UiNode node(uint16_t type, int parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h) {
  return uiNode(type, parent, id, x, y, w, h);
}

inline UiSprite sprite(int bits, int side, uint8_t seed) {
  UiSprite s;
  s.bits = bits;
  s.width = s.height = side;
  s.pixels.resize(size_t(side * side * bits / 8));
  for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = static_cast<uint8_t>(i * 13 + seed);
  if (bits <= 8) s.palette.assign(bits == 4 ? 16 : 256, 0x80000000u | seed);
  return s;
}

// Four colour quarters (red, green, blue, white), 32-bit, alpha 0x80.
inline UiSprite quarters(int side) {
  UiSprite s;
  s.bits = 32;
  s.width = s.height = side;
  const uint32_t colours[4] = {0x800000FFu, 0x8000FF00u, 0x80FF0000u, 0x80FFFFFFu};
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const uint32_t c = colours[(y >= side / 2) * 2 + (x >= side / 2)];
      for (int k = 0; k < 4; ++k) s.pixels.push_back(static_cast<uint8_t>(c >> (8 * k)));
    }
  }
  return s;
}

inline UiGlyphFont glyphFont() {
  UiGlyphFont f;
  f.paletteEntries = 16;
  f.kern = 1;
  f.maxOffsetY = 2;
  f.maxCharHeight = 16;
  auto glyph = [](int advance) {
    UiGlyph g;
    g.width = 8;
    g.height = 16;
    g.advance = advance;
    g.pixels.assign(8 * 16 / 2, 0x11);  // every pixel colour 1
    return g;
  };
  f.glyphs['A' - 32] = glyph(10);
  f.glyphs['B' - 32] = glyph(12);
  f.glyphs[0].advance = 4;
  f.pages.push_back(std::vector<uint16_t>(16, 0));
  f.pages.push_back(std::vector<uint16_t>(16, 0));
  f.pages[0][1] = 0x801F;  // red
  f.pages[1][1] = 0xFC00;  // blue
  return f;
}

inline UiResourceBuilder standardBuilder() {
  UiResourceBuilder b(kSmVersionGlyphFonts);
  b.addSprite(quarters(4));
  b.addSprite(sprite(4, 8, 1));
  b.addSprite(sprite(8, 16, 2));
  b.addSprite(sprite(16, 8, 3));
  b.addGlyphFont(glyphFont());
  b.addLanguage({"Hello", "World", "AB"});

  addSmallMenuScreen(b, 99, 2);

  b.addScreen(3, node(kSmScreen, -1, 3, 0, 0, 640, 448));
  const int g30 = b.addNode(3, node(kSmGroup, 0, 30, 5, 5, 64, 64));
  UiNode s31 = node(kSmSprite, g30, 31, 0, 0, 16, 16);
  s31.sprite = 2;
  const int n31 = b.addNode(3, s31);

  b.addScreen(2, node(kSmScreen, -1, 2, 0, 0, 640, 448));
  UiNode inst = node(kSmInstance, 0, 20, 100, 100, 64, 64);
  inst.looks[0] = {3, g30};
  inst.looks[1] = {3, n31};
  b.addNode(2, inst);
  return b;
}

inline std::vector<uint8_t> write(const UiResourceBuilder& b) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(b.write(out, &error)) << error;
  return out;
}

// An engine font image: 16 x 16 bitmap, every pixel index 1 (palette entry 1 white), 'A' defined 8 wide.
inline std::vector<uint8_t> engineFontImage() {
  std::vector<uint8_t> image(kFontHeaderBytes + 16 * 16 + kFontClutBytes, 0);
  _font_data d{};
  d.charData['A'].bounds = {{0, 0}, {7, 15}};
  d.charData['A'].width = 8;
  d.charData['A'].baseline = 12;
  d.charData['A'].defined = 1;
  d.bitmapWidth = 16;
  d.bitmapHeight = 16;
  d.bitmapType = 1;
  d.numChars = 1;
  d.height = 16;
  d.ascent = 12;
  d.descent = 4;
  d.wordSpacing = 4;
  d.clutSize = kFontClutBytes;
  std::memcpy(image.data(), &d, sizeof d);
  for (int i = 0; i < 256; ++i) image[kFontHeaderBytes + size_t(i)] = 1;
  const uint32_t white = 0x80FFFFFFu;
  std::memcpy(image.data() + kFontHeaderBytes + 256 + 4, &white, 4);
  return image;
}

// Engine-font file: font 0 "uifix_font_a" kerning 2, font 1 "uifix_font_b" kerning 0; screen 1 with text nodes.
inline UiResourceBuilder engineFontBuilder() {
  UiResourceBuilder b(kSmVersionEngineFonts);
  b.addEngineFont({"uifix_font_a", engineFontImage(), 2, 0, 16});
  b.addEngineFont({"uifix_font_b", engineFontImage(), 0, 0, 16});
  b.addLanguage({"A", "AA"});
  b.addScreen(1, node(kSmScreen, -1, 1, 0, 0, 640, 448));
  return b;
}

// Display nodes made on the engine heap (their references are console addresses).
class NodeArena {
 public:
  NodeArena() : block_(static_cast<uint8_t*>(x_fn_malloc(kBytes, "test nodes", 0))) { std::memset(block_, 0, kBytes); }
  ~NodeArena() { x_free(block_); }
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  _smdlhdr* add(uint16_t type, _smdlhdr* parent, int16_t x, int16_t y, int16_t w, int16_t h) {
    auto* n = reinterpret_cast<_smdlhdr*>(block_ + used_);
    used_ += 96;
    n->Type = type;
    n->ID = -1;
    n->Alpha = 255;
    n->Flags = kSmVisible;
    n->x = x;
    n->y = y;
    n->w = w;
    n->h = h;
    n->xScale = n->yScale = 1.0f;
    if (parent != nullptr) {
      n->pParent = busAddr(parent);
      if (parent->pChildren == 0) {
        parent->pChildren = busAddr(n);
      } else {
        _smdlhdr* last = smChildren(parent);
        while (last->pNext != 0) last = smNext(last);
        last->pNext = busAddr(n);
      }
    }
    return n;
  }

 private:
  static constexpr int kBytes = 96 * 64;
  uint8_t* block_;
  int used_ = 0;
};

}  // namespace uifix

class UiTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SM_InitResourceModule();
    SM_InitDListModule(640, 448);
    ENG_Set2DClipArea(0, 0, 640, 224);
    DRAW_ResetDepth();
  }
  void TearDown() override {
    SM_KillResourceModule();
    DRAW_LogEnable(false);
    ENG_SetFakeClock(false);
    EngineTest::TearDown();
  }

  // Opens a copy of `file` (the module owns it); whether it opened.
  static bool open(const std::vector<uint8_t>& file, bool preload) {
    void* image = x_fn_malloc(static_cast<int>(file.size()), "test image", 0);
    std::memcpy(image, file.data(), file.size());
    if (preload) SM_PrepSetResourcePreload(-1);
    return SM_InitResourcePtrSize(image, 0, static_cast<uint32_t>(file.size()), nullptr) == 1;
  }

  static _sm_dldc rootContext() {
    _sm_dldc dc{};
    dc.XScale = dc.YScale = 1.0f;
    dc.Alpha = 0x80;
    dc.Rgn = {0, 639, 0, 447};
    return dc;
  }

  // Log entries of one kind.
  static std::vector<DrawLogEntry> logged(DrawOp op) {
    std::vector<DrawLogEntry> out;
    for (const DrawLogEntry& e : DRAW_Log())
      if (e.op == op) out.push_back(e);
    return out;
  }
};
