// Sprite images, fonts and glyph images of the open resource, and their ageing.
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/text/font.h"
#include "platform/kernel/bus.h"
#include "ui/draw2d.h"
#include "ui/resource.h"
#include "ui/resource_state.h"

namespace {

// Turns the sprite and font rows of the open resource file into drawable images, and gives those
// images up again when they go unused. Sprites and glyphs are built on first request from pixels
// read in place in Resource.file; bit 0 of a record's state tells whether its image exists. An
// expire frame, a lock count or the resident mark decides how long a sprite stays, while glyphs
// have the expire frame alone. SM_ManageResource, meant to run regularly, drops one expired image
// per call. smOpenFonts has to fill the font records before any glyph is asked for.
constexpr int32_t kAlwaysResident = -1;
constexpr uint32_t kKeepFrames = 30;

uint32_t word(int w) { return Resource.header.word[w]; }

// The engine's format code for a palette size and depth; -1 for none.
int GetBitmapFormat(int paletteEntries, int bitsPerPixel) {
  // With a palette, any depth other than 8 takes the 4-bit code; the depth switch below serves
  // images without one.
  if (paletteEntries != 0) return bitsPerPixel == 8 ? 0x1c : 0x12;
  switch (bitsPerPixel) {
    case 16:
      return 4;
    case 24:
      return 8;
    case 32:
      return 0xc;
    default:
      return -1;
  }
}

// A descriptor on the heap over pixels and palette that stay where they are.
_bmp_instance* constructBitmap(int bits, int width, int height, const uint8_t* pixels, int paletteEntries,
                               const void* palette) {
  auto* d = static_cast<_bmp_instance*>(smAllocZeroed(sizeof(_bmp_instance)));
  if (d == nullptr) return nullptr;
  // Rows are rounded up to whole bytes: 5 pixels at 4 bits are 20 bits, so 3 bytes.
  const int bytesPerRow = (width * bits + 7) / 8;
  const uint32_t paletteBytes = 4u * uint32_t(paletteEntries);
  // The palette is given as a distance from the pixels. If it lies before them in the file, the
  // distance wraps as an unsigned 32-bit value, so 64 bytes before gives 0xffffffc0.
  const uint32_t paletteOffset =
      palette != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(palette) - pixels) : 0u;
  BMP_SetupBitmap(d, GetBitmapFormat(paletteEntries, bits), width, height, bytesPerRow, height,
                  palette != nullptr ? 1 : 0, paletteOffset, const_cast<uint8_t*>(pixels), 0, paletteBytes,
                  const_cast<void*>(palette), paletteEntries);
  return d;
}

void buildSprite(SmSpriteRecord& s) {
  const uint8_t* section = Resource.file + word(kSmSpriteData);
  const _sm_sprite_row& r = s.row;
  const void* palette = r.paletteEntries != 0 ? section + r.paletteOffset : nullptr;
  _bmp_instance* d =
      constructBitmap(r.bitsPerPixel, r.width, r.height, section + r.pixelOffset, r.paletteEntries, palette);
  // State bit 0 stays clear when there is no memory, so the next SM_GetSpriteImage tries the build
  // again.
  if (d == nullptr) return;
  VRAM_SetupFromBMP(&s.image, d);
  s.state |= 1;
}

bool validFont(int32_t font) { return Resource.open && font >= 0 && font < Resource.nFonts; }

// 5-5-5 colour (bit 15 alpha) to the 32-bit R, G, B, A the engine loads.
uint32_t expandColour(uint16_t c) {
  // Copies the top three bits into the low ones so that the full range is reached: 31 becomes 248
  // + 7 = 255, and 16 becomes 128 + 4 = 132.
  auto channel = [](uint32_t v) { return (v << 3) + (v >> 2); };
  const uint32_t r = channel(c & 31u), g = channel(c >> 5 & 31u), b = channel(c >> 10 & 31u);
  const uint32_t a = (c & 0x8000u) ? 0x80u : 0u;
  return r | g << 8 | b << 16 | a << 24;
}

// An 8-bit palette is stored in the graphics chip's order: entry k holds colour k with bits 3 and 4 exchanged.
uint32_t clutSlot(uint32_t index) { return (index & ~0x18u) | (index & 0x08u) << 1 | (index & 0x10u) >> 1; }

// The state test makes a second release harmless to the count: f.built drops once for each image
// built, and the font counts as empty when it reaches 0.
void releaseGlyph(SmFontRecord& f, SmGlyph& g) {
  if (!(g.state & 1)) return;
  VRAM_KillInstance(&g.image);
  g.state = 0;
  g.expire = 0;
  f.built -= 1;
}

}  // namespace

bool smOpenFonts() {
  // The row stride depends on the file version: 160 bytes with the name, 32 without.
  const uint32_t rowBytes =
      Resource.version == kSmVersionEngineFonts ? sizeof(_sm_font_row_named) : sizeof(_sm_font_row);
  if (Resource.nFonts == 0) return true;
  Resource.fonts =
      static_cast<SmFontRecord*>(smAllocZeroed(uint32_t(sizeof(SmFontRecord)) * uint32_t(Resource.nFonts)));
  if (Resource.fonts == nullptr) return false;
  // Index of the current font's first entry in the page table, which all fonts share. With fonts
  // of 2 and 3 pages, the second font's colours are found through entries 2 to 4.
  uint32_t page = 0;
  for (int i = 0; i < Resource.nFonts; ++i) {
    SmFontRecord& f = Resource.fonts[i];
    const uint8_t* row = Resource.file + word(kSmFontTable) + uint64_t{rowBytes} * uint32_t(i);
    // Copied out rather than used through a cast pointer, so the row needs no particular alignment
    // in the file.
    std::memcpy(&f.row, row, sizeof f.row);
    if (Resource.version == kSmVersionEngineFonts) std::memcpy(f.name, row + sizeof(_sm_font_row), kSmFontNameBytes);
    const int pages = f.row.pages;
    f.glyphs = static_cast<SmGlyph*>(smAllocZeroed(uint32_t(sizeof(SmGlyph)) * kSmGlyphsPerPage * uint32_t(pages)));
    const int entries = f.row.paletteEntries;
    // 0 entries give 16-bit glyphs, 16 give 4-bit and 17 already give 8-bit, which then get a
    // 256-entry palette.
    f.bitsPerPixel = entries == 0 ? 16 : entries <= 16 ? 4 : 8;
    if (Resource.version == kSmVersionGlyphFonts) {
      f.metrics = static_cast<_sm_glyph_metrics*>(smAllocZeroed(sizeof(_sm_glyph_metrics) * kSmGlyphsPerPage));
      std::memcpy(f.metrics, Resource.file + word(kSmGlyphMetrics) + uint32_t(f.row.metricsOffset),
                  sizeof(_sm_glyph_metrics) * kSmGlyphsPerPage);
      // Each page's 16-bit colours become a whole 16- or 256-entry palette the engine can load.
      if (entries != 0) {
        f.paletteSize = f.bitsPerPixel == 4 ? 16 : 256;
        // Zeroed memory matters here: entries beyond those in the file stay 0, which is also zero
        // alpha.
        f.palettes = static_cast<uint32_t*>(smAllocZeroed(4u * uint32_t(f.paletteSize) * uint32_t(pages)));
        for (int p = 0; p < pages; ++p) {
          uint32_t off;
          std::memcpy(&off, Resource.file + word(kSmPageTable) + 4u * (page + uint32_t(p)), 4);
          const uint8_t* colours = Resource.file + word(kSmFontData) + off;
          uint32_t* out = f.palettes + uint32_t(f.paletteSize) * uint32_t(p);
          for (int c = 0; c < entries; ++c) {
            uint16_t v;
            std::memcpy(&v, colours + 2 * c, 2);
            // Only 256-entry palettes are reordered: colour 8 goes to entry 16, colour 16 to entry
            // 8, and colour 24 stays where it is.
            out[f.paletteSize == 256 ? clutSlot(uint32_t(c)) : uint32_t(c)] = expandColour(v);
          }
        }
      }
    }
    page += uint32_t(pages);
    if (Resource.preload && Resource.version == kSmVersionEngineFonts) {
      // The engine font owns its copy of the data block and frees it with its last user.
      const uint32_t bytes = uint32_t(f.row.dataSize);
      void* copy = x_fn_malloc(int(bytes), "", 0);
      // A font whose copy finds no memory is left without an engine font, and the loop goes on
      // with the next one.
      if (copy == nullptr) continue;
      std::memcpy(copy, Resource.file + word(kSmFontData) + uint32_t(f.row.pixelOffset), bytes);
      f.engineFont = ovFontCreateFromPointer(f.name, copy, 1, 0);
      // With no engine font made, nothing else took over the copy, so it is freed here.
      if (f.engineFont == nullptr) x_free(copy);
    }
  }
  return true;
}

// Frees the records that tell which glyph images are built but does not release the images.
// SM_ReleaseAllFonts has to come first, while Resource.open is still set, or their state is lost.
// The null test covers an smOpenFonts that failed on its first allocation with nFonts already set.
void smFreeFontTables() {
  for (int i = 0; i < Resource.nFonts && Resource.fonts != nullptr; ++i) {
    SmFontRecord& f = Resource.fonts[i];
    x_free(f.glyphs);
    x_free(f.metrics);
    x_free(f.palettes);
    if (f.engineFont != nullptr) ovFontDestroy(f.engineFont);
  }
  x_free(Resource.fonts);
  Resource.fonts = nullptr;
}

void smBuildPreloadedSprites() {
  for (int i = 0; i < Resource.nSprites; ++i) {
    SmSpriteRecord& s = Resource.sprites[i];
    buildSprite(s);
    s.locks += 1;  // never aged out
  }
}

// --- Sprites ---

int32_t SM_GetSpriteCount() { return Resource.open ? Resource.nSprites : 0; }

// Only asks; unlike SM_GetSpriteImage it never starts a build.
bool SM_SpriteBuilt(int32_t sprite) {
  return Resource.open && sprite >= 0 && sprite < Resource.nSprites && (Resource.sprites[sprite].state & 1);
}

// Builds the image if needed, then applies `mode` to its lifetime. Any mode but 1, 2 and 3 leaves
// the lifetime alone, so a fresh sprite keeps expire 0 and goes at the next ageing pass that
// reaches it. The pointer leads into the sprite's own record, whose image is killed on release, so
// ask again rather than keep it.
VRAM_HANDLE* SM_GetSpriteImage(int32_t sprite, int32_t mode) {
  if (!Resource.open || sprite < 0 || sprite >= Resource.nSprites) return nullptr;
  SmSpriteRecord& s = Resource.sprites[sprite];
  if (!(s.state & 1)) buildSprite(s);
  switch (mode) {
    case 1:
      // Asked for at flip 1000, the sprite expires at 1030 and can go from flip 1031 on, as the
      // ageing test is strict. A resident sprite is not turned back into an ageing one.
      if (s.expire != kAlwaysResident) s.expire = int32_t(ENG_GetPageFlipCount() + kKeepFrames);
      break;
    case 2:
      s.expire = kAlwaysResident;
      break;
    case 3:
      s.locks += 1;
      break;
    default:
      break;
  }
  return &s.image;
}

// Takes one step per call: a resident sprite is left alone, a locked one loses one lock, and only
// an unlocked one loses its image. A sprite locked once therefore needs two calls, or one call and
// then ageing.
void SM_ReleaseSprite(int32_t sprite) {
  if (!Resource.open || sprite < 0 || sprite >= Resource.nSprites) return;
  SmSpriteRecord& s = Resource.sprites[sprite];
  if (s.expire == kAlwaysResident) return;
  if (s.locks > 0) {
    s.locks -= 1;
    return;
  }
  VRAM_KillInstance(&s.image);
  s.state &= ~1;
  s.expire = 0;
}

void SM_ReleaseAllSprites(int32_t force) {
  if (!Resource.open) return;
  for (int i = 0; i < Resource.nSprites; ++i) {
    SmSpriteRecord& s = Resource.sprites[i];
    // Clearing locks and the resident mark first lets the release below reach the image; without
    // force, a locked sprite merely loses one lock.
    if (force == 1) {
      s.locks = 0;
      if (s.expire == kAlwaysResident) s.expire = 0;
    }
    SM_ReleaseSprite(i);
  }
}

// --- Fonts ---

int32_t SM_GetFontCount() { return Resource.open ? Resource.nFonts : 0; }
SmFontRecord* SM_GetFont(int32_t font) { return validFont(font) ? &Resource.fonts[font] : nullptr; }
int32_t SM_GetFontKern(int32_t font) { return validFont(font) ? Resource.fonts[font].row.kern : 0; }
int32_t SM_GetFontMaxOffsetY(int32_t font) { return validFont(font) ? Resource.fonts[font].row.maxOffsetY : 0; }
int32_t SM_GetFontMaxCharHeight(int32_t font) { return validFont(font) ? Resource.fonts[font].row.maxCharHeight : 0; }

// Takes a character code, where SM_GetCharImage takes an index from 0: code 65 is index 33. One
// block of 96 entries serves all pages of a font; fonts without metrics give null.
const _sm_glyph_metrics* SM_GetGlyphMetrics(int32_t font, int32_t c) {
  if (!validFont(font) || c < kSmFirstGlyphCode || c >= kSmFirstGlyphCode + kSmGlyphsPerPage) return nullptr;
  const SmFontRecord& f = Resource.fonts[font];
  return f.metrics != nullptr ? &f.metrics[c - kSmFirstGlyphCode] : nullptr;
}

VRAM_HANDLE* SM_GetCharImage(int32_t index, int32_t font, int32_t page) {
  if (!validFont(font) || index < 0 || index >= kSmGlyphsPerPage) return nullptr;
  SmFontRecord& f = Resource.fonts[font];
  if (f.metrics == nullptr || page < 0 || page >= f.row.pages) return nullptr;
  // Glyph records lie page after page, so index 33 on page 2 is record 2 * 96 + 33 = 225.
  SmGlyph& g = f.glyphs[page * kSmGlyphsPerPage + index];
  if (g.state & 1) {
    g.expire = int32_t(ENG_GetPageFlipCount() + kKeepFrames);
    return &g.image;
  }
  const _sm_glyph_metrics& m = f.metrics[index];
  // Null here means a character with nothing to draw, not a failure; its advance is still in the
  // metrics.
  if (m.width == 0 || m.height == 0) return nullptr;
  // Set before the first glyph is built, so ReleaseNormalFonts can take a null here as a font with
  // no images.
  if (f.pixels == nullptr) f.pixels = Resource.file + word(kSmFontData) + uint32_t(f.row.pixelOffset);
  const void* palette = f.palettes != nullptr ? f.palettes + uint32_t(f.paletteSize) * uint32_t(page) : nullptr;
  _bmp_instance* d =
      constructBitmap(f.bitsPerPixel, m.width, m.height, f.pixels + m.pixelOffset, f.paletteSize, palette);
  if (d == nullptr) return nullptr;
  VRAM_SetupFromBMP(&g.image, d);
  g.state |= 1;
  g.expire = int32_t(ENG_GetPageFlipCount() + kKeepFrames);
  f.built += 1;
  return &g.image;
}

void SM_ReleaseFont(int32_t font) {
  if (!validFont(font)) return;
  SmFontRecord& f = Resource.fonts[font];
  for (int i = 0; i < kSmGlyphsPerPage * f.row.pages; ++i) releaseGlyph(f, f.glyphs[i]);
  f.built = 0;
  f.pixels = nullptr;  // read in place from the image: nothing to free
}

// Releases the glyphs of fonts that have drawn from their pixels and passes over the rest.
// SM_ReleaseFont then also clears the pixel pointer, so the font is skipped until its next glyph
// is built.
void ReleaseNormalFonts() {
  if (!Resource.open) return;
  for (int i = 0; i < Resource.nFonts; ++i) {
    SmFontRecord& f = Resource.fonts[i];
    if (f.pixels == nullptr) continue;
    for (int g = 0; g < kSmGlyphsPerPage * f.row.pages; ++g) releaseGlyph(f, f.glyphs[g]);
    if (f.built == 0) SM_ReleaseFont(i);
  }
}

void SM_ReleaseAllFonts() {
  for (int i = 0; i < SM_GetFontCount(); ++i) SM_ReleaseFont(i);
}

// Sprites come first, so glyphs are aged only in calls where no sprite is due.
void SM_ManageResource() {
  if (!Resource.open) return;
  const int64_t now = ENG_GetPageFlipCount();
  for (int i = 0; i < Resource.nSprites; ++i) {
    const SmSpriteRecord& s = Resource.sprites[i];
    // The lock and resident tests must stay: SM_ReleaseSprite would use up a lock that someone
    // still holds.
    if ((s.state & 1) && s.expire != kAlwaysResident && s.locks == 0 && s.expire < now) {
      SM_ReleaseSprite(i);
      return;
    }
  }
  for (int i = 0; i < Resource.nFonts; ++i) {
    SmFontRecord& f = Resource.fonts[i];
    if (f.built == 0) continue;
    for (int g = 0; g < kSmGlyphsPerPage * f.row.pages; ++g) {
      SmGlyph& glyph = f.glyphs[g];
      if (!(glyph.state & 1) || glyph.expire >= now) continue;
      releaseGlyph(f, glyph);
      // When the last glyph goes, this resets the font's pixel pointer as well; a preloaded
      // resource keeps it.
      if (f.built == 0 && !Resource.preload) SM_ReleaseFont(i);
      return;  // one image a frame
    }
  }
}
