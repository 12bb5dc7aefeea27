// The screen resource module: one open screen resource file at a time.
//
// It checks the file (resource_check.h) and then serves its screens (display
// node blocks on the engine heap, references relocated to console
// addresses), sprite images, fonts and strings. Screens are counted in use;
// with preloading a screen in use keeps a pristine copy that releasing it
// restores, so values written into its nodes are undone. Sprite and glyph
// images are built on first use and aged out, at most one per frame, 30
// pictures after their last use; preloaded ones stay.
//
// The module owns the file image from SM_InitResourcePtr on (an engine heap
// block) and reads screens, sprites and glyphs from it in place or by copy.
// Bad ids and indices give null or do nothing.
#pragma once

#include <cstdint>

#include "ui/draw2d.h"
#include "ui/resource_format.h"

struct _progressBar;
struct _font;

// A font of the open file.
struct SmGlyph {
  int32_t expire;  // page flip after which it may be released
  int32_t state;   // bit 0: image built
  VRAM_HANDLE image;
};
struct SmFontRecord {
  _sm_font_row row;
  char name[kSmFontNameBytes];  // engine-font files
  _font* engineFont;            // engine-font files with preloading, else null
  _sm_glyph_metrics* metrics;   // glyph fonts: 96 entries (heap copy)
  SmGlyph* glyphs;              // pages x 96
  uint32_t* palettes;           // glyph fonts: pages x paletteSize 32-bit colours, null for 16-bit glyphs
  int32_t paletteSize;          // 16 or 256 entries, 0 without palette
  int32_t bitsPerPixel;         // of the glyph images
  const uint8_t* pixels;        // the font's glyph pixel data in the image, null until first used
  int32_t built;                // glyph images built
};

void SM_InitResourceModule();
// Releases a resource still open, then marks the module down.
void SM_KillResourceModule();
void SM_PrepSetResourcePreload(int32_t size);

// Opens the file at image + offset; the image's size is that of its heap block. The module owns
// the image from here (a refused file frees it). Returns 1 when open.
int32_t SM_InitResourcePtr(void* image, int32_t offset, _progressBar* bar);
int32_t SM_InitResourcePtrSize(void* image, int32_t offset, uint32_t size, _progressBar* bar);
// Releases everything and frees the image; nothing on a closed resource.
void SM_KillResource();
bool SM_ResourceOpen();
uint32_t SM_ResourceVersion();

// --- Screens ---
int32_t SM_GetScreenCount();
int32_t SM_IsValidScreen(int32_t id);
_smdlhdr* SM_GetScreen(int32_t id);
void SM_LoadScreen(int32_t id);
void SM_ReleaseScreen(int32_t id);
void SM_ReleaseAllScreens(int32_t all);
int32_t SM_GetScreenUseCount(int32_t id);

// --- Strings ---
const char* SM_GetStringByID(int32_t id);

// --- Sprites (resource_images.cpp) ---
int32_t SM_GetSpriteCount();
// The sprite's image handle, built if needed; mode 1 use now, 2 keep always, 3 lock once. Null for a bad index.
VRAM_HANDLE* SM_GetSpriteImage(int32_t sprite, int32_t mode);
void SM_ReleaseSprite(int32_t sprite);
void SM_ReleaseAllSprites(int32_t force);
bool SM_SpriteBuilt(int32_t sprite);

// --- Fonts (resource_images.cpp) ---
int32_t SM_GetFontCount();
SmFontRecord* SM_GetFont(int32_t font);
int32_t SM_GetFontKern(int32_t font);
int32_t SM_GetFontMaxOffsetY(int32_t font);
int32_t SM_GetFontMaxCharHeight(int32_t font);
// The metrics of character code `c` in a glyph font, null outside 32-127 or for an engine font.
const _sm_glyph_metrics* SM_GetGlyphMetrics(int32_t font, int32_t c);
// The image of glyph `index` (code - 32) on colour page `page`; null for an empty glyph or bad indices.
VRAM_HANDLE* SM_GetCharImage(int32_t index, int32_t font, int32_t page);
void SM_ReleaseFont(int32_t font);
void ReleaseNormalFonts();
void SM_ReleaseAllFonts();

// Once per frame: releases at most one expired sprite or glyph image.
void SM_ManageResource();
