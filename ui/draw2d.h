// The 2D draw and video-memory layer: the menu library's only door to the
// engine for drawing.
//
// Image handles (`VRAM_*`) hold one heap-allocated 32-byte bitmap descriptor
// (_bmp_instance) whose pixels and palette stay where their owner put them;
// the engine makes the image resident when it is set as the texture. Sprites
// are textured quads in the active 2D view at the depth counter SMOS_Z, which
// drops by 0.01 per sprite, so later sprites lie in front. Colours are
// 0xAARRGGBB words; the engine takes 0..255 per channel, 0x80 neutral.
//
// Test hooks: a draw log (quads, textures, clips, engine-font prints) and a
// fake clock that stands in for the engine's run time and page-flip count.
// Neither changes what reaches the engine.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/files/graphics_file.h"
#include "engine/frame/texture_handle.h"
#include "platform/kernel/host_allocator.h"

struct _font;

// --- Image handles ---
using VRAM_HANDLE = _bmp_instance*;
void VRAM_InitInstance(VRAM_HANDLE* handle);
// The handle takes `descriptor` (a heap block); returns 0.
int VRAM_SetupFromBMP(VRAM_HANDLE* handle, _bmp_instance* descriptor);
// Frees the descriptor (not its pixels) and empties the handle.
void VRAM_KillInstance(VRAM_HANDLE* handle);

// --- The current texture ---
struct _draw_texture {
  int32_t width, height;
  int32_t bitsPerPixel;
  int32_t palettized;
  uint32_t pixels, palette;  // console addresses
  ov_texture_handle* engineHandle;
};
extern _draw_texture DRAW_CurTexture;

// Bits per pixel of a descriptor format code, or 0 for a code the layer does not map.
int DRAW_FormatBits(int format);
// Makes the handle's image resident and current; an empty handle changes nothing.
void DRAW_SetTexture(const VRAM_HANDLE* handle);

// Turns the engine's texture cache on or off; returns whether it was on.
bool DRAW_TextureCache(bool on);

extern float SMOS_Z;
constexpr float SMOS_ZInc = -0.01f;
void DRAW_ResetDepth();

void DRAW_Sprite(uint32_t colour, int32_t x, int32_t y, float z, int32_t w, int32_t h);
void DRAW_SpriteUV(uint32_t colour, int32_t x, int32_t y, float z, int32_t w, int32_t h, float uLeft, float vTop,
                   float uRight, float vBottom);
// Untextured, Gouraud-shaded: (x, y) c0, (x + w, y) c1, (x + w, y + h) c3, (x, y + h) c2.
void DRAW_Rectangle(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, int32_t x, int32_t y, float z, int32_t w,
                    int32_t h);
// A whole graphics-file bitmap as the current texture; false when the engine refused it.
bool DRAW_SetBitmapTexture(_FS_BITMAP* bitmap);
// A quad as given (vertex colours 0..255), through the engine's 2D primitives.
struct _ov_quad;
void DRAW_Quad(const _ov_quad* quad, bool textured);
// Prints `text` as it stands with the engine font's current alignment, spacing and colour.
void DRAW_PrintEngineFont(_font* font, int32_t x, int32_t y, const char* text);

void DRAW_SetMode(int32_t mode);
void DRAW_ClearMode();

void ENG_Set2DClipArea(int32_t left, int32_t top, int32_t right, int32_t bottom);
void ENG_Get2DClipArea(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
void ENG_GetResolution(uint16_t* width, uint16_t* height);
float ENG_GetRunTime();
uint32_t ENG_GetPageFlipCount();

// --- Test hooks ---
enum class DrawOp : uint8_t { Quad, Texture, Clip, FontPrint };
struct DrawLogEntry {
  DrawOp op;
  bool textured;        // Quad
  float x[4], y[4];     // Quad corners in drawing order
  float s[4], t[4];     // Quad texture coordinates
  float depth;          // Quad: the sprite depth (textured) or z given
  uint32_t colour[4];   // Quad: per corner 0xAARRGGBB as drawn (channels 0..255)
  uint32_t pixels;      // Texture: pixel address; FontPrint: the font's address
  uint32_t palette;     // Texture: palette address
  int32_t clip[4];      // Clip: left, top, right, bottom
  int32_t px, py;       // FontPrint position
  uint8_t align;        // FontPrint: the font's horizontal alignment at the print
  int8_t spacing;       // FontPrint: its spacing
  uint32_t fontColour;  // FontPrint: its colour
  HostString text;      // FontPrint
};
using DrawLog = std::vector<DrawLogEntry, HostAllocator<DrawLogEntry>>;
void DRAW_LogEnable(bool on);  // on: clears the log
const DrawLog& DRAW_Log();
void DRAW_LogClear();

// While on, ENG_GetRunTime and ENG_GetPageFlipCount return these.
void ENG_SetFakeClock(bool on, float seconds = 0.0f, uint32_t flips = 0);
