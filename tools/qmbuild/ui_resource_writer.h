// The screen resource writer: sprites, fonts, strings and screens into the
// screen resource file the menu library reads (docs/formats.md, "Screen
// resource file").
//
// Screens are node trees: node 0 of a screen is its screen node, every other
// node names its parent, and children keep the order they were added in.
// References between nodes (focus links, saved focus) name nodes by index
// within their screen; instance looks name (screen, node). The writer lays
// the trees out depth first, fills every reference, emits a bare screen for
// every id not given (screen 0 is always bare: offset 0 names no node), and
// then checks the result with the library's own validator. The same input
// gives the same bytes.
//
// Versions: 0x20010312 (fonts are engine font images, named) for the game;
// 0x20001213 (glyph fonts) for fixtures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/resource_format.h"

struct UiSprite {
  int bits = 32;  // 4, 8, 16 or 32
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;    // encoded as the graphics file encodes them
  std::vector<uint32_t> palette;  // 16 or 256 entries (R in the low byte, alpha 0x80 opaque), in file order
};

struct UiEngineFont {
  std::string name;            // the engine font's registered name
  std::vector<uint8_t> image;  // a whole engine font image (header, bitmap, palette)
  int kern = 0;
  int maxOffsetY = 0, maxCharHeight = 0;
};

struct UiGlyph {
  int width = 0, height = 0;  // powers of two; 0: no glyph
  int offsetY = 0;
  int advance = 0;
  std::vector<uint8_t> pixels;  // row-major at the font's depth
};

struct UiGlyphFont {
  int paletteEntries = 16;  // 0 16-bit glyphs, <= 16 4-bit, <= 256 8-bit
  int kern = 0;
  int maxOffsetY = 0, maxCharHeight = 0;
  std::array<UiGlyph, kSmGlyphsPerPage> glyphs;  // codes 32-127
  std::vector<std::vector<uint16_t>> pages;      // colour pages: paletteEntries 5-5-5 colours each (bit 15 alpha)
};

struct UiLook {
  int screen = -1;  // -1: none
  int node = 0;
};

struct UiNode {
  uint16_t type = kSmGroup;
  int parent = 0;  // node index in the same screen (ignored for node 0)
  int16_t id = -1;
  uint8_t alpha = 255;
  uint16_t flags = kSmVisible;
  int16_t x = 0, y = 0, w = 0, h = 0;
  int16_t xOffset = 0, yOffset = 0;
  float xScale = 1.0f, yScale = 1.0f;
  int32_t userData = 0;
  // Screens and controls.
  int up = -1, down = -1, left = -1, right = -1;  // node indices, -1 none
  int32_t linkScreen = 0;
  uint32_t proc = 0;    // 1-based procedure index, 0 none
  int savedFocus = -1;  // node index (screens)
  // Sprites.
  int32_t sprite = 0;
  // Texts.
  _sm_text_body text{0, 0, -1, -1, -1, -1, 0, -1, 0};
  // Shaded rectangles.
  uint32_t colours[4] = {0, 0, 0, 0};
  // Instances.
  UiLook looks[3];
};

class UiResourceBuilder {
 public:
  explicit UiResourceBuilder(uint32_t version) : version_(version) {}

  int addSprite(const UiSprite& sprite);
  int addEngineFont(const UiEngineFont& font);
  int addGlyphFont(const UiGlyphFont& font);
  void addLanguage(const std::vector<std::string>& strings);
  // Screen `id` with its screen node (type 2, ID id); returns the screen node's index (0).
  int addScreen(int id, const UiNode& screenNode);
  // A node under `node.parent` of screen `id`; returns its index.
  int addNode(int id, const UiNode& node);
  UiNode& node(int id, int index);

  // The file; false with a reason when the input cannot make a sound file.
  bool write(std::vector<uint8_t>& out, std::string* error) const;

 private:
  struct Screen {
    bool given = false;
    std::vector<UiNode> nodes;
  };
  uint32_t version_;
  std::vector<UiSprite> sprites_;
  std::vector<UiEngineFont> engineFonts_;
  std::vector<UiGlyphFont> glyphFonts_;
  std::vector<std::vector<std::string>> languages_;
  std::vector<Screen> screens_;
};

// Loads a written file through the library (checked, opened with preloading, closed); false with the reason.
bool uiLoadResourceBack(const std::vector<uint8_t>& file, std::string* error);

// Checks a file as the library does; one "FILE: offset N: reason" line per error in `lines`.
bool uiCheckResourceFile(const std::string& path, std::vector<std::string>* lines);

// The largest screen file the checks read (far more than the front end's, and
// twice it fits the engine heap); a larger or endless input is refused unread.
constexpr size_t kLargestScreenFile = 64u << 20;
