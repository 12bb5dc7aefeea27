/*
 * Turns TrueType characters into the engine's font images, and single lines of text into plain
 * coverage bitmaps. fontWriteImage opens a face, collects its line metrics, has renderGlyph trim
 * each character to its ink and hands the list to fontPackImage, which checks it, lays out the
 * cells and appends table, header, bitmap and palette in that order. writeLooseFonts stores some
 * of these images in the data folder, and verifyLooseFonts loads them back from a root, so the
 * files must be written out before it runs. Failures travel up as false, with a reason where the
 * function takes an error string.
 */
#include "tools/qmbuild/font_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>

#include "engine/text/font.h"
#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/disc_read_back.h"

#ifndef QM_DEJAVU_DIR
#error "QM_DEJAVU_DIR names the folder of the DejaVu faces"
#endif

namespace {

using qmbuild::fail;
using qmbuild::put16;
using qmbuild::put32;
using qmbuild::put8;

constexpr uint32_t kFirstCode = 33, kLastCode = 126;
// Bitmap sides are tried by doubling: 128, 256, 512, 1024.
constexpr uint32_t kMinSide = 128, kMaxSide = 1024;
constexpr GfxColour kWhite = {255, 255, 255, 255};
constexpr GfxColour kYellow = {255, 220, 0, 255};

struct LooseFont {
  const char* face;
  const char* discName;
};
// Each face name must also stand in fontFaces(), or writeLooseFonts stops at that entry.
constexpr LooseFont kLooseFonts[] = {{"debug.fnt", "DEBUG.FNT"},
                                     {"unism.fnt", "UNISM.FNT"},
                                     {"digital.fnt", "DIGITAL.FNT"},
                                     {"uni18.fnt", "FRONTEND\\UNI18.FNT"},
                                     {"highligh.fnt", "FRONTEND\\HIGHLIGH.FNT"}};

// A power of two is returned unchanged and 129 gives 256; 0 gives 1. Above 2^31 the shift would
// reach 0 and the loop would not end, so v must stay below that.
uint32_t nextPowerOfTwo(uint32_t v) {
  uint32_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

struct Cell {
  uint32_t x, y;
};

// Places the cells row by row in a bitmap `side` wide: a pixel of gap above and
// left of each, one row below and two columns to its right. The engine draws a
// cell's quad half a pixel past its bounds and filters bilinearly; a monospaced
// glyph, centred at a quarter pixel, then samples up to a texel and a quarter
// past its last column, which must still be blank.
// Returns the rows used (with the gap below the last), or 0 when a glyph is wider than the bitmap.
uint32_t placeCells(const std::vector<FontGlyph>& glyphs, uint32_t side, std::vector<Cell>& cells) {
  cells.clear();
  uint32_t x = 1, y = 1, rowHeight = 0;
  for (const FontGlyph& g : glyphs) {
    // A glyph without ink still takes a 1 x 1 cell; fontPackImage applies the same rule when it
    // writes the bounds, and the two must agree.
    const uint32_t w = g.width > 0 ? g.width : 1, h = g.height > 0 ? g.height : 1;
    // One gap column on the left and two on the right: at side 128 the widest glyph that fits is
    // 125.
    if (w + 3 > side) return 0;
    // With side 128 and glyphs 10 wide and 14 high, x runs 1, 13, ... 109; the next would start at
    // 121 and need 133 columns, so it opens a new row at y = 1 + 14 + 1 = 16.
    if (x + w + 2 > side) {
      x = 1;
      y += rowHeight + 1;
      rowHeight = 0;
    }
    cells.push_back({x, y});
    x += w + 2;
    if (h > rowHeight) rowHeight = h;
  }
  return y + rowHeight + 1;
}

bool fitsSigned8(int32_t v) { return v >= -128 && v <= 127; }

// FreeType's result for one character, trimmed to its ink.
bool renderGlyph(FT_Face face, uint32_t code, FontGlyph& g, std::string* error) {
  // Each load overwrites the face's single glyph slot, which is why the coverage is copied into g
  // before the next character.
  if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
    return fail(error, "FreeType cannot render character " + std::to_string(code));
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  // The packed byte doubles as the palette index, so one byte per pixel with 256 levels is the
  // only form that can be copied straight over.
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.num_grays != 256)
    return fail(error, "FreeType rendered character " + std::to_string(code) + " without 256 grey levels");
  g = {};
  g.code = code;
  // Advances are 26.6 fixed point; adding 32 (half a pixel) before the shift rounds to nearest:
  // 461 (7.2 pixels) gives 7, 480 (7.5) gives 8.
  g.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  // The ink box: the rows and columns holding a non-zero coverage.
  int32_t top = -1, bottom = -1, left = -1, right = -1;
  // The offset is computed signed because FreeType's pitch is a signed byte count, and it may be
  // larger than the width.
  const auto at = [&](uint32_t r, uint32_t c) { return bm.buffer[static_cast<int64_t>(r) * bm.pitch + c]; };
  for (uint32_t r = 0; r < bm.rows; ++r) {
    for (uint32_t c = 0; c < bm.width; ++c) {
      if (at(r, c) == 0) continue;
      // Rows are visited downwards, so top keeps the first inked row and bottom ends on the last;
      // columns restart on every row and need real comparisons.
      if (top < 0) top = static_cast<int32_t>(r);
      bottom = static_cast<int32_t>(r);
      if (left < 0 || static_cast<int32_t>(c) < left) left = static_cast<int32_t>(c);
      if (static_cast<int32_t>(c) > right) right = static_cast<int32_t>(c);
    }
  }
  // No ink is not an error: width, height and coverage stay empty from the reset above, which also
  // satisfies the size check in fontPackImage.
  if (top < 0) {
    g.baseline = 0;
    g.leftAdjust = 0;
    return true;
  }
  // The engine draws a cell from the pen and moves on by the advance: a left bearing stays in
  // the cell as blank columns, so the ink lands where the face puts it ("EASY", not "EAS Y").
  // Ink left of the pen (a negative bearing) cannot be drawn there and keeps the ink box.
  const int32_t bearing = slot->bitmap_left + left;
  // With six ink columns, a bearing of 2 gives 2 blank columns, width 8 and leftAdjust 0; a
  // bearing of -1 gives no blank, width 6 and leftAdjust -1.
  const int32_t blank = bearing > 0 ? bearing : 0;
  g.width = static_cast<uint32_t>(right - left + 1 + blank);
  g.height = static_cast<uint32_t>(bottom - top + 1);
  // bitmap_top counts rows from the baseline up to the bitmap's top row; taking off the blank rows
  // trimmed above the ink moves it to the cell's top, so 9 with one trimmed row gives 8.
  g.baseline = slot->bitmap_top - top;
  g.leftAdjust = bearing - blank;
  g.coverage.assign(size_t{g.width} * g.height, 0);
  for (uint32_t r = 0; r < g.height; ++r)
    for (uint32_t c = static_cast<uint32_t>(blank); c < g.width; ++c)
      g.coverage[size_t{r} * g.width + c] =
          at(static_cast<uint32_t>(top) + r, static_cast<uint32_t>(left) + c - static_cast<uint32_t>(blank));
  return true;
}

// FreeType's rounded 26.6 value in whole pixels.
uint32_t pixels(FT_Pos v) { return static_cast<uint32_t>((v < 0 ? -v : v) + 32) >> 6; }

}  // namespace

const std::vector<FontFace>& fontFaces() {
  static const std::vector<FontFace> faces = {
      {"debug.fnt", "DejaVuSansMono.ttf", 12, kWhite},        {"unism.fnt", "DejaVuSans.ttf", 12, kWhite},
      {"digital.fnt", "DejaVuSansMono-Bold.ttf", 24, kWhite}, {"uni18.fnt", "DejaVuSans-Bold.ttf", 18, kWhite},
      {"uni25.fnt", "DejaVuSans-Bold.ttf", 25, kWhite},       {"uni18yel.fnt", "DejaVuSans-Bold.ttf", 18, kYellow},
      {"uni25yel.fnt", "DejaVuSans-Bold.ttf", 25, kYellow},   {"highligh.fnt", "DejaVuSans-Bold.ttf", 18, kYellow},
  };
  return faces;
}

// The match is exact and case-sensitive. The pointer leads into the static table, so it stays
// valid and is not the caller's to free.
const FontFace* fontFaceNamed(const std::string& name) {
  for (const FontFace& f : fontFaces())
    if (f.name == name) return &f;
  return nullptr;
}

std::string fontDejaVuFolder() { return QM_DEJAVU_DIR; }

bool fontPackImage(const std::vector<FontGlyph>& glyphs, const FontMetrics& metrics, GfxColour colour,
                   std::vector<uint8_t>& out, std::string* error) {
  out.clear();
  if (metrics.height > 255 || metrics.ascent > 255 || metrics.descent > 255 || metrics.wordSpacing > 255)
    return fail(error, "the font's line metrics do not fit a byte");
  // Indexing by code catches duplicates and also yields the glyphs in code order, whatever order
  // the caller gave them in.
  std::vector<const FontGlyph*> byCode(kFontChars, nullptr);
  // Starts from the word spacing so that a space wider than every glyph still counts.
  uint32_t maxWidth = metrics.wordSpacing;
  for (const FontGlyph& g : glyphs) {
    if (g.code < kFirstCode || g.code > kLastCode)
      return fail(error, "character " + std::to_string(g.code) + " is outside 33-126");
    if (byCode[g.code] != nullptr) return fail(error, "character " + std::to_string(g.code) + " is given twice");
    if (g.coverage.size() != size_t{g.width} * g.height)
      return fail(error, "character " + std::to_string(g.code) + "'s coverage is not its width x height");
    if (!fitsSigned8(g.baseline) || !fitsSigned8(g.leftAdjust) || g.advance < 0 || g.advance > 127)
      return fail(error, "character " + std::to_string(g.code) + "'s metrics do not fit a byte");
    byCode[g.code] = &g;
    if (static_cast<uint32_t>(g.advance) > maxWidth) maxWidth = static_cast<uint32_t>(g.advance);
  }
  std::vector<FontGlyph> ordered;
  for (const FontGlyph* g : byCode)
    if (g != nullptr) ordered.push_back(*g);

  std::vector<Cell> cells;
  uint32_t side = kMinSide, height = 0;
  // Takes the first side whose rounded-up height is no larger: 140 rows at side 128 round up to
  // 256, so side 256 is tried next. cells holds the layout of the last side tried, which on a
  // break is the accepted one.
  for (; side <= kMaxSide; side *= 2) {
    const uint32_t rows = placeCells(ordered, side, cells);
    if (rows == 0) continue;
    height = nextPowerOfTwo(rows);
    if (height <= side) break;
  }
  // The loop leaves side at 2048 when no size was accepted.
  if (side > kMaxSide) return fail(error, "the characters do not fit a 1024 x 1024 bitmap");

  std::vector<uint8_t> bitmap(size_t{side} * height, 0);
  // Twelve bytes per code, indexed by the code itself; a code without a glyph keeps twelve zeros,
  // including the last byte that defined ones set to 1.
  std::vector<uint8_t> table(kFontChars * 12, 0);
  for (size_t i = 0; i < ordered.size(); ++i) {
    const FontGlyph& g = ordered[i];
    const Cell c = cells[i];
    for (uint32_t r = 0; r < g.height; ++r)
      std::memcpy(&bitmap[size_t{c.y + r} * side + c.x], &g.coverage[size_t{r} * g.width], g.width);
    const uint32_t w = g.width > 0 ? g.width : 1, h = g.height > 0 ? g.height : 1;
    std::vector<uint8_t> entry;
    put16(entry, c.x);
    put16(entry, c.y);
    // Bounds are one past the end: an 8 x 12 glyph placed at (1, 1) is written as 1, 1, 9, 13.
    put16(entry, c.x + w);
    put16(entry, c.y + h);
    put8(entry, static_cast<uint32_t>(g.baseline));
    put8(entry, static_cast<uint32_t>(g.leftAdjust));
    put8(entry, static_cast<uint32_t>(g.advance));
    put8(entry, 1);
    std::memcpy(&table[size_t{g.code} * 12], entry.data(), 12);
  }

  // From here the fields are appended in layout order, so adding, dropping or resizing one shifts
  // all that follow it.
  out = table;
  put32(out, 0);  // bitmapData
  put32(out, 0);  // texHandle
  put32(out, 0);  // systemFlags
  put16(out, 0);  // useCount
  // Width and height come 14 bytes after the table. content_rules.cpp reads them at fixed offsets
  // 1550 and 1552, which are 128 entries of 12 bytes plus 14 and 16, so the two places must change
  // together.
  put16(out, side);
  put16(out, height);
  put8(out, 0);  // memStatus
  put8(out, maxWidth);
  put8(out, 1);  // bitmapType: 8-bit indexed
  put8(out, static_cast<uint32_t>(ordered.size()));
  put8(out, metrics.height);
  put8(out, metrics.ascent);
  put8(out, metrics.descent);
  put8(out, 0);  // spacing
  put8(out, 0);  // leading
  put8(out, metrics.wordSpacing);
  put32(out, 0);  // colData
  put32(out, kFontClutBytes);
  // Pads the header to its full size, so the bitmap starts at kFontHeaderBytes.
  out.resize(kFontHeaderBytes, 0);
  out.insert(out.end(), bitmap.begin(), bitmap.end());
  for (uint32_t k = 0; k < 256; ++k) {
    // k is the stored position and gfxClutIndex gives the palette index for it. The colour is the
    // same in every entry; only alpha follows the index, and colour's own alpha is not used.
    const uint32_t index = gfxClutIndex(k);
    put8(out, colour.r);
    put8(out, colour.g);
    put8(out, colour.b);
    put8(out, gfxAlpha(static_cast<uint8_t>(index)));
  }
  return true;
}

bool fontWriteImage(const FontFace& face, std::vector<uint8_t>& out, std::string* error) {
  out.clear();
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return fail(error, "FreeType does not start");
  const std::string path = fontDejaVuFolder() + "/" + face.ttf;
  FT_Face ft = nullptr;
  bool ok = false;
  std::string reason;
  if (FT_New_Face(library, path.c_str(), 0, &ft) != 0) {
    reason = "cannot open the face " + path;
  } else if (FT_Set_Pixel_Sizes(ft, 0, face.pixelSize) != 0) {
    reason = face.ttf + " has no " + std::to_string(face.pixelSize) + "-pixel size";
  } else {
    const FT_Size_Metrics& m = ft->size->metrics;
    // A descender below the baseline is negative in FreeType; pixels() takes its magnitude, so
    // -205 (-3.2 pixels) gives 3.
    FontMetrics metrics{pixels(m.height), pixels(m.ascender), pixels(m.descender), 0};
    std::vector<FontGlyph> glyphs;
    // The space is loaded without rendering, as only its advance is needed; it gets no table entry
    // and lives on as wordSpacing.
    ok = FT_Load_Char(ft, ' ', FT_LOAD_DEFAULT) == 0;
    if (!ok) reason = "FreeType cannot load the space of " + face.ttf;
    if (ok) metrics.wordSpacing = static_cast<uint32_t>((ft->glyph->advance.x + 32) >> 6);
    // ok in the condition ends the loop at the first character that fails, with renderGlyph's
    // reason kept.
    for (uint32_t code = kFirstCode; ok && code <= kLastCode; ++code) {
      FontGlyph g;
      ok = renderGlyph(ft, code, g, &reason);
      if (ok) glyphs.push_back(std::move(g));
    }
    if (ok) ok = fontPackImage(glyphs, metrics, face.colour, out, &reason);
  }
  // Every path after a successful start comes through here, and the face is released before the
  // library that owns it.
  if (ft != nullptr) FT_Done_Face(ft);
  FT_Done_FreeType(library);
  if (!ok) {
    out.clear();
    return fail(error, face.name + ": " + reason);
  }
  return true;
}

// Works in two passes, because the bitmap's width must be known before any glyph can be drawn into
// it. An empty reason stands for success throughout.
bool fontRenderText(const std::string& ttf, uint32_t pixelWidth, uint32_t pixelHeight, const std::string& text,
                    FontText& out, std::string* error) {
  out = {};
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return fail(error, "FreeType does not start");
  const std::string path = fontDejaVuFolder() + "/" + ttf;
  FT_Face ft = nullptr;
  std::string reason;
  if (FT_New_Face(library, path.c_str(), 0, &ft) != 0) {
    reason = "cannot open the face " + path;
  } else if (FT_Set_Pixel_Sizes(ft, pixelWidth, pixelHeight) != 0) {
    reason = ttf + " has no " + std::to_string(pixelHeight) + "-pixel size";
  } else {
    const FT_Size_Metrics& m = ft->size->metrics;
    out.ascent = pixels(m.ascender);
    out.height = out.ascent + pixels(m.descender);
    // First the advance of the whole line, then the glyphs into it.
    uint32_t width = 0;
    for (char c : text) {
      // Bytes above 127 are refused whether char is signed or not: they are either negative or
      // larger than 126.
      if (c < 32 || c > 126 || FT_Load_Char(ft, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) != 0) {
        reason = std::string("FreeType cannot load the character '") + c + "'";
        break;
      }
      width += static_cast<uint32_t>((ft->glyph->advance.x + 32) >> 6);
    }
    out.width = width + 2;  // a column either side for the bearings
    out.coverage.assign(size_t{out.width} * out.height, 0);
    int32_t pen = 1;
    // A failed first pass has set reason, so nothing is drawn.
    for (size_t i = 0; reason.empty() && i < text.size(); ++i) {
      if (FT_Load_Char(ft, static_cast<FT_ULong>(text[i]), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
        reason = "FreeType cannot render the text";
        break;
      }
      const FT_GlyphSlot slot = ft->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      for (uint32_t r = 0; r < bm.rows; ++r) {
        for (uint32_t c = 0; c < bm.width; ++c) {
          const int64_t x = pen + slot->bitmap_left + static_cast<int64_t>(c);
          // With ascent 15 and bitmap_top 11, the glyph's first row lands on row 4.
          const int64_t y = static_cast<int64_t>(out.ascent) - slot->bitmap_top + static_cast<int64_t>(r);
          if (x < 0 || y < 0 || x >= out.width || y >= out.height) continue;  // ink past the line box
          uint8_t& dst = out.coverage[static_cast<size_t>(y) * out.width + static_cast<size_t>(x)];
          const uint8_t src = bm.buffer[static_cast<int64_t>(r) * bm.pitch + c];
          // Keeps the larger value where neighbouring glyphs overlap, so a blank or faint edge
          // cannot erase ink already drawn and no sum can overflow the byte.
          if (src > dst) dst = src;
        }
      }
      pen += static_cast<int32_t>((slot->advance.x + 32) >> 6);
    }
  }
  if (ft != nullptr) FT_Done_Face(ft);
  FT_Done_FreeType(library);
  if (!reason.empty()) {
    out = {};
    return fail(error, reason);
  }
  return true;
}

// Stops at the first failure; files added before it stay in the folder. When addFile refuses,
// nothing is printed here.
bool writeLooseFonts(DataFolder& folder) {
  for (const LooseFont& loose : kLooseFonts) {
    std::vector<uint8_t> bytes;
    std::string error;
    const FontFace* face = fontFaceNamed(loose.face);
    if (face == nullptr || !fontWriteImage(*face, bytes, &error)) {
      std::fprintf(stderr, "qmbuild: %s: %s\n", loose.discName, face ? error.c_str() : "no such face");
      return false;
    }
    if (!folder.addFile(loose.discName, bytes)) return false;
  }
  return true;
}

bool verifyLooseFonts(const std::string& root) {
  // Must outlive the loads below; its destructor puts the printer back on either return.
  const DiscReadBack disc(root, DiscReadBack::Quiet::kDisc);
  for (const LooseFont& loose : kLooseFonts) {
    _font* font = ovFontCreateFromFile(loose.discName, 0);
    if (font == nullptr) {
      std::fprintf(stderr, "qmbuild: %s does not load as a font\n", loose.discName);
      return false;
    }
    ovFontDestroy(font);
  }
  return true;
}
