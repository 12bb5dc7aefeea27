// The resource module's state, shared by its files (resource.cpp,
// resource_images.cpp); not for callers.
#pragma once

#include <cstdint>

#include "ui/resource.h"

struct SmSpriteRecord {
  _sm_sprite_row row;
  VRAM_HANDLE image;
  int32_t state;   // bit 0: image built
  int32_t expire;  // -1: always resident
  int16_t locks;
};

struct SmScreenRecord {
  _sm_screen_row row;
  uint8_t* block;     // resident display list, null when not resident
  uint8_t* pristine;  // copy restored at release (preloading)
  int32_t uses;
  int32_t forInstance;  // loaded for an instance node: stays resident
};

struct SmResourceState {
  bool up;
  bool open;
  uint8_t* image;  // the block handed over
  const uint8_t* file;
  uint32_t size;
  uint32_t version;
  _sm_file_header header;
  int32_t nSprites, nFonts, nLanguages, nScreens;
  SmSpriteRecord* sprites;
  SmFontRecord* fonts;
  _sm_language_row* languages;
  char* strings;          // language 0's block, zero-terminated
  const char** stringAt;  // its strings
  int32_t nStrings;
  SmScreenRecord* screens;
  bool preload;
  int32_t preloadSize;
};

extern SmResourceState Resource;

// Heap block zeroed, or null.
void* smAllocZeroed(uint32_t bytes);
void smBuildPreloadedSprites();
bool smOpenFonts();
void smFreeFontTables();
