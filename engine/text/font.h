// Bitmap fonts: text drawn as one textured quad per character.
//
// A font image is a 1664-byte header (128 character cells and the metrics)
// followed by one 8-bit indexed bitmap and its 256-colour palette; a font
// file is exactly that image (docs/formats.md). The engine keeps a pool of
// 16 font instances (made on first use, never freed); instances created with
// the same file name share one image, counted in its useCount. An image comes
// from a font file (engine-owned, freed with its last user) or from memory
// the caller gives (freed with its last user only when the engine was told
// it owns it); giving memory under the name of a font in use swaps that
// font's image.
//
// Drawing makes the bitmap resident through the texture manager (its
// per-frame cache uploads it once a frame however many strings are drawn),
// turns on alpha blending and texturing, and writes one quad per defined
// character through the 2D primitives, in the active view (or the font's own
// full-screen 2D view when asked for at creation). Only codes 1-127 can be
// defined: bytes 128-255 are undefined characters, which neither draw nor
// advance. ovFontPrintfXY formats at most 255 characters (longer text is cut).
//
// Refused (NULL, with a console line, nothing kept): a file that does not
// open or comes up short, an image whose bitmapType is not 1, whose bitmap
// has a zero side or a side over 1024, or whose clutSize is not 1024, an
// image outside the console's address space, and a full pool. ovFontDestroy
// of a font that is not in use does nothing.
#pragma once

#include <cstdint>

#include "engine/files/graphics_file.h"
#include "engine/frame/view.h"

struct _rect_point {
  int16_t x, y;
};
struct _rect {
  _rect_point topLeft, botRight;  // pixel cell in the bitmap, botRight one past the cell
};

struct _char_data {
  _rect bounds;
  int8_t baseline;    // rows from the cell's top to the baseline
  int8_t leftAdjust;  // not used when drawing
  int8_t width;       // advance
  uint8_t defined;    // non-zero when the character exists
};
static_assert(sizeof(_char_data) == 12, "a character cell is 12 bytes");

constexpr int kFontChars = 128;
constexpr uint32_t kFontHeaderBytes = 0x680;
constexpr uint32_t kFontClutBytes = 1024;

// The font image header as a file holds it (little-endian).
struct _font_data {
  _char_data charData[kFontChars];
  uint32_t bitmapData;   // runtime: console address of the bitmap
  uint32_t texHandle;    // runtime: console address of the handle of the last draw
  uint32_t systemFlags;  // not used by the font code
  int16_t useCount;      // runtime: font instances using the image
  uint16_t bitmapWidth;
  uint16_t bitmapHeight;
  uint8_t memStatus;   // runtime: 1 the image block is engine-owned, 2 the bitmap block is
  uint8_t maxWidth;    // widest character
  uint8_t bitmapType;  // bytes per pixel; 1 = 8-bit indexed with a palette
  uint8_t numChars;
  uint8_t height;  // line height
  uint8_t ascent;
  uint8_t descent;
  int8_t spacing;       // default extra space between characters
  int8_t leading;       // default extra space between lines
  uint8_t wordSpacing;  // advance of a space
  uint32_t colData;     // runtime: console address of the palette
  uint32_t clutSize;    // palette bytes
  uint8_t reserved[92];
};
static_assert(sizeof(_font_data) == kFontHeaderBytes, "the font image header is 1664 bytes");

struct _font {
  _ov_view viewPort;
  _font_data* data;  // the shared image, null while in the pool
  _font* next;
  _font* prev;
  uint32_t rgba;  // red in the low byte, alpha in the high byte; 0x80808080 neutral
  int32_t vAlignAdjust;
  char filename[256];
  uint8_t vAlign;
  uint8_t hAlign;
  int8_t spacing;
  int8_t leading;
  uint8_t monoSpacing;  // 0 proportional
  _FS_BITMAP fsBitmap;  // the bitmap as the texture manager sees it
  int32_t bSetViewport;
};

constexpr int kNumFonts = 16;

extern _font* fonts;
extern _font* usedfonts;
extern _font* freefonts;
extern int32_t cursorX, cursorY;

_font* ovFontCreateFromFile(const char* filename, int32_t setViewport);
_font* ovFontCreateFromPointer(const char* filename, void* image, int32_t engineOwnsImage, int32_t setViewport);
void ovFontDestroy(_font* font);
void ovFontPrintfXY(_font* font, int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 4, 5)));
// Width in pixels; an empty string measures -spacing.
int32_t ovFontGetStrWidth(const _font* font, const char* text);
void ovFontSetSpacing(_font* font, int8_t pixels);
int8_t ovFontGetSpacing(const _font* font);
// 0: text starts at x, 1: centred on x, 2: ends at x.
void ovFontSetHorizontalAlignment(_font* font, uint8_t h);
// 0: y is the top (ascent), 1: the middle, 2: the baseline, 3: the bottom (descent).
void ovFontSetVerticalAlignment(_font* font, uint8_t v);
void ovFontSetColor(_font* font, uint32_t rgba);
uint32_t ovFontGetColor(const _font* font);
void ovFontSetMonoSpacing(_font* font);
