// The font writer: DejaVu faces rendered by FreeType into the engine's font
// image (engine/text/font.h; the layout is in docs/formats.md).
//
// A face is rendered at a pixel size with FreeType's hinting and anti-aliasing;
// codes 33-126 are defined, none from 128, and a space advances by
// `wordSpacing`. Each character's cell is its ink box (bounds, botRight one
// past the box: the engine draws a cell botRight - topLeft + 0.5 pixels wide
// and high, which covers every pixel centre of the box only then),
// `baseline` the rows from the cell's top to the baseline, `leftAdjust` the
// left bearing and `width` the whole-pixel advance. The cells are packed in
// code order, row by row, with a pixel of gap above, left of and below each
// and two to its right (for the filter's reach past a monospaced glyph), into
// the smallest bitmap of W x H pixels (powers of two, W >= H, W >= 128) that
// holds them. A pixel's byte is the glyph's coverage (0-255) and also its
// palette index: palette entry i is the face's colour with alpha i x 128 /
// 255 rounded (0x80 opaque), stored in the graphics-file writer's 8-bit CLUT
// order. `spacing` and `leading` are 0, `maxWidth` the largest advance, and
// the runtime slots are 0. The same face gives the same bytes on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qmbuild/data_folder.h"
#include "tools/qmbuild/graphics_file_writer.h"

struct FontFace {
  std::string name;  // the game's file name, "uni18.fnt"
  std::string ttf;   // the DejaVu file, "DejaVuSans-Bold.ttf"
  uint32_t pixelSize;
  GfxColour colour;  // alpha is taken from the coverage
};

// One rendered character, before packing.
struct FontGlyph {
  uint32_t code;
  uint32_t width, height;         // ink box in pixels (0 x 0 for a glyph without ink)
  std::vector<uint8_t> coverage;  // width x height, row by row
  int32_t baseline;               // rows from the ink box's top to the baseline
  int32_t leftAdjust;             // left bearing
  int32_t advance;                // whole pixels
};

struct FontMetrics {
  uint32_t height, ascent, descent, wordSpacing;
};

// The game's faces: "debug.fnt", "unism.fnt", "digital.fnt", "uni18.fnt",
// "uni25.fnt", "uni18yel.fnt", "uni25yel.fnt" and "highligh.fnt".
const std::vector<FontFace>& fontFaces();
// The face of that file name (lower case, no folder), or null.
const FontFace* fontFaceNamed(const std::string& name);
// The folder of the DejaVu faces that the build found.
std::string fontDejaVuFolder();

// Renders `face` with FreeType into a whole font image; false, a reason and no bytes on error.
bool fontWriteImage(const FontFace& face, std::vector<uint8_t>& out, std::string* error);
// Packs rendered glyphs (codes 33-126) into a font image; false, a reason and no bytes when
// a glyph is out of range or the cells do not fit a 1024 x 1024 bitmap.
bool fontPackImage(const std::vector<FontGlyph>& glyphs, const FontMetrics& metrics, GfxColour colour,
                   std::vector<uint8_t>& out, std::string* error);

// A line of text rendered by FreeType: coverage 0-255, `width` x `height`,
// the baseline `ascent` rows from the top.
struct FontText {
  uint32_t width = 0, height = 0, ascent = 0;
  std::vector<uint8_t> coverage;
};
// Renders `text` (codes 32-126) in the DejaVu face `ttf` at `pixelHeight`, each
// character `pixelWidth` wide in em terms (equal to the height for the face's own
// shape, wider to stretch it); false and a reason when FreeType refuses.
bool fontRenderText(const std::string& ttf, uint32_t pixelWidth, uint32_t pixelHeight, const std::string& text,
                    FontText& out, std::string* error);

// The font files that lie loose on the disc: "DEBUG.FNT", "UNISM.FNT", "DIGITAL.FNT",
// "FRONTEND\UNI18.FNT" and "FRONTEND\HIGHLIGH.FNT".
bool writeLooseFonts(DataFolder& folder);
// Mounts `root` as the disc and loads every loose font through the engine's
// font loader; false, with the first failure on stderr, unless each loads.
bool verifyLooseFonts(const std::string& root);
