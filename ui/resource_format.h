// The screen resource file's records, shared by the library's reader and
// qmbuild's writer (docs/formats.md, "Screen resource file").
//
// Everything is little-endian. Node records are read and written in place:
// a screen's block on the engine heap keeps the file layout, and its node
// references are 32-bit console addresses once relocated (busAddr), read
// through the accessors in display_list.h. The sizes are part of the file.
#pragma once

#include <cstdint>

constexpr uint32_t kSmVersionGlyphFonts = 0x20001213;   // fonts drawn from glyph images
constexpr uint32_t kSmVersionEngineFonts = 0x20010312;  // fonts are engine fonts, by name

// Header word indices (the words follow the version word).
enum SmHeaderWord : int {
  kSmSpriteTable = 0,
  kSmSpriteTableSize = 1,
  kSmFontTable = 2,
  kSmFontTableSize = 3,
  kSmPageTable = 4,
  kSmPageTableSize = 5,
  kSmGlyphMetrics = 6,
  kSmLanguageTable = 8,
  kSmLanguageTableSize = 9,
  kSmStringData = 10,
  kSmStringDataSize = 11,
  kSmScreenTable = 12,
  kSmScreenTableSize = 13,
  kSmScreenData = 14,
  kSmSpriteData = 16,
  kSmFontData = 18,
  kSmHeaderWords = 21,
};

struct _sm_file_header {
  uint32_t version;
  uint32_t word[kSmHeaderWords];
};
static_assert(sizeof(_sm_file_header) == 88, "version and 21 words");

struct _sm_sprite_row {
  uint32_t image;  // replaced at load by the image handle (the library keeps its own)
  int32_t state;   // bit 0: image built
  int16_t bitsPerPixel;
  int16_t width;
  int16_t height;
  int16_t paletteEntries;  // 0: no palette
  uint16_t unused;
  int16_t zeroed;
  int32_t pixelOffset;    // from the sprite data section
  int32_t paletteOffset;  // from the sprite data section
};
static_assert(sizeof(_sm_sprite_row) == 28, "sprite rows are 28 bytes");

struct _sm_font_row {
  uint8_t unused[8];
  int16_t paletteEntries;  // of glyph images: 0 16-bit, <= 16 4-bit, <= 256 8-bit
  int16_t maxOffsetY;
  int16_t maxCharHeight;
  int16_t pages;  // colour pages
  int16_t kern;   // extra pixels between characters
  uint16_t pad;
  int32_t metricsOffset;  // from the glyph metrics section (glyph fonts)
  int32_t pixelOffset;    // from the font data section
  int32_t dataSize;       // bytes of the font's data block
};
static_assert(sizeof(_sm_font_row) == 32, "font records are 32 bytes");

constexpr int kSmFontNameBytes = 128;  // after each record in engine-font files
struct _sm_font_row_named {
  _sm_font_row row;
  char name[kSmFontNameBytes];
};
static_assert(sizeof(_sm_font_row_named) == 160, "named font rows are 160 bytes");

// One character of a glyph font's page (96 per metrics block, codes 32-127).
struct _sm_glyph_metrics {
  int32_t pixelOffset;  // from the font's data block, 16-aligned
  int8_t width;         // power of two, 0: no glyph
  int8_t height;        // power of two, 0: no glyph
  int8_t offsetY;       // rows below the text's top
  uint8_t advance;      // pixels
  uint8_t zero[4];
};
static_assert(sizeof(_sm_glyph_metrics) == 12, "metrics entries are 12 bytes");
constexpr int kSmGlyphsPerPage = 96;
constexpr int kSmFirstGlyphCode = 32;

struct _sm_language_row {
  int32_t offset;  // from the string data section
  int32_t count;
};
static_assert(sizeof(_sm_language_row) == 8, "language rows are 8 bytes");

struct _sm_screen_row {
  int32_t offset;  // from the screen data section
  int32_t size;
  uint32_t resident;  // the reader's (0 in the file)
};
static_assert(sizeof(_sm_screen_row) == 12, "screen rows are 12 bytes");

// --- Display nodes ----------------------------------------------------------

enum SmNodeType : uint16_t {
  kSmGroup = 1,
  kSmScreen = 2,
  kSmSprite = 3,
  kSmText = 4,
  kSmShadedRect = 6,
  kSmInstance = 8,
  kSmButton = 9,
  kSmListBox = 11,
};

// Header flags.
constexpr uint16_t kSmDimmed = 0x1, kSmWantsSync = 0x2, kSmWantsPointer = 0x4, kSmVisible = 0x8, kSmLinkable = 0x10,
                   kSmHighlighted = 0x40, kSmSkipped = 0x100, kSmClipChildren = 0x200, kSmBoundOwn = 0x400,
                   kSmBoundScaled = 0x800, kSmOverlay = 0x1000;
constexpr uint32_t kSmStopLooks = 0x4000;  // on a draw context

struct _smdlhdr {
  uint32_t pParent;  // node references: console addresses, 0 none
  uint32_t pNext;
  uint32_t pChildren;
  int16_t ID;  // -1: not addressed
  uint16_t Type;
  uint8_t Alpha;  // 255: the context alpha passes unchanged
  uint8_t Pad;
  uint16_t Flags;
  int16_t x, y, w, h;
  int16_t xOffset, yOffset;
  float xScale, yScale;
  int32_t UserData;
};
static_assert(sizeof(_smdlhdr) == 44, "the node header is 44 bytes");

// After the header of screen nodes (type 2) and controls (9 and above).
struct _sm_link_block {
  uint32_t up, down, left, right;  // node references
  int32_t linkScreen;              // 0: none
  uint32_t proc;                   // 1-based index into the procedure table, 0 none
  uint32_t savedFocus;             // node reference (screens)
};
static_assert(sizeof(_sm_link_block) == 28, "the link block is 28 bytes");

struct _sm_text_body {
  int8_t font, page;
  int8_t highlightFont, highlightPage;  // -1: the normal one
  int8_t skippedFont, skippedPage;
  uint16_t format;   // bits 0-1 horizontal (0 left, 1 centre, 2 right); bits 2-3 vertical (0 top, 4 centre, 8 bottom)
  int32_t stringId;  // -1 none
  uint32_t text;     // console address of the node's own text, 0 none
};
static_assert(sizeof(_sm_text_body) == 16, "the text body is 16 bytes");

struct _sm_sprite_body {
  int32_t sprite;
};
struct _sm_rect_body {
  uint32_t colour[4];  // RGBA (red bits 16-23, alpha 24-31) in the draw layer's order
};
// Instance looks in the file: (screen id << 16) | offset within that screen's block.
struct _sm_instance_body {
  uint32_t normal, highlighted, skipped;
};

struct _dl_bound {
  int32_t L, R, T, B;  // inclusive pixels
};

struct _sm_dldc {
  int32_t ox, oy;
  uint32_t Flags;
  float XScale, YScale;
  uint8_t Alpha;  // 0x80 opaque
  uint8_t pad[3];
  _dl_bound Rgn;
};
static_assert(sizeof(_sm_dldc) == 40, "the draw context is 40 bytes");

// Bytes a node of `type` takes from its start; 0 for types the file may not hold.
constexpr uint32_t smNodeBytes(uint16_t type) {
  switch (type) {
    case kSmGroup:
      return sizeof(_smdlhdr);
    case kSmScreen:
      return sizeof(_smdlhdr) + sizeof(_sm_link_block);
    case kSmSprite:
      return sizeof(_smdlhdr) + sizeof(_sm_sprite_body);
    case kSmText:
      return sizeof(_smdlhdr) + sizeof(_sm_text_body);
    case kSmShadedRect:
      return sizeof(_smdlhdr) + sizeof(_sm_rect_body);
    case kSmInstance:
      return sizeof(_smdlhdr) + sizeof(_sm_instance_body);
    case kSmListBox:
      return 0;  // destroying one frees its node, which lives inside a screen block
    default:
      return type >= kSmButton ? sizeof(_smdlhdr) + sizeof(_sm_link_block) : 0;
  }
}

constexpr uint32_t kSmMaxBlockBytes = 0x10000;  // instance looks hold 16-bit offsets
