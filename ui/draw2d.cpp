/*
 * Turns menu drawing calls into engine quads, textures and font prints. Setting a texture fills
 * DRAW_CurTexture, and the sprite calls then divide by its size to get texture coordinates, so the
 * texture must be set before the sprite. Textured sprites also share the running depth SMOS_Z,
 * which each one steps, while rectangles and ready-made quads bring their own depth. The clip area
 * is a stored rectangle that callers set, read back and restore. When the log is on, the drawing
 * calls add an entry before or beside the engine call.
 */
#include "ui/draw2d.h"

#include <cstring>

#include "engine/base/clock.h"
#include "engine/base/heap.h"
#include "engine/frame/display_env.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/prim.h"
#include "engine/frame/render_context.h"
#include "engine/frame/texture_memory.h"
#include "engine/frame/view.h"
#include "engine/text/font.h"
#include "platform/kernel/bus.h"

_draw_texture DRAW_CurTexture;
float SMOS_Z = 0.0f;

namespace {

struct ClipArea {
  // The area that holds until the first ENG_Set2DClipArea.
  int32_t left = 0, top = 0, right = 640, bottom = 224;
};
ClipArea g_clip;
int32_t g_mode = 0;

// Handed to the texture manager, which caches size exponents in it. Static
// data lies in the console address range.
_FS_BITMAP g_textureBitmap;

bool g_logOn = false;
// Built at the first call, so it is ready whichever file's static data is set up first.
DrawLog& log() {
  static DrawLog entries;
  return entries;
}

bool g_fakeClock = false;
float g_fakeSeconds = 0.0f;
uint32_t g_fakeFlips = 0;

// The reverse of setColour. Channels must lie in 0 to 255, or they would spill into their
// neighbours.
uint32_t packed(const _ov_vertex& v) { return v.a << 24 | v.r << 16 | v.g << 8 | v.b; }

// 0x80FF4020 becomes a = 0x80, r = 0xFF, g = 0x40, b = 0x20.
void setColour(_ov_vertex& v, uint32_t colour) {
  v.r = colour >> 16 & 0xFF;
  v.g = colour >> 8 & 0xFF;
  v.b = colour & 0xFF;
  v.a = colour >> 24;
}

void logQuad(const _ov_quad& q, bool textured, float depth) {
  if (!g_logOn) return;
  DrawLogEntry e{};
  e.op = DrawOp::Quad;
  e.textured = textured;
  e.depth = depth;
  const _ov_vertex* v[4] = {&q.v1, &q.v2, &q.v3, &q.v4};
  for (int i = 0; i < 4; ++i) {
    e.x[i] = v[i]->x;
    e.y[i] = v[i]->y;
    e.s[i] = v[i]->s;
    e.t[i] = v[i]->t;
    e.colour[i] = packed(*v[i]);
  }
  log().push_back(e);
}

}  // namespace

// Only empties the handle and frees nothing, so it is for a handle that holds no descriptor yet.
void VRAM_InitInstance(VRAM_HANDLE* handle) {
  if (handle != nullptr) *handle = nullptr;
}

// The handle becomes the owner, to be ended with VRAM_KillInstance. A descriptor it already held
// is not freed here.
int VRAM_SetupFromBMP(VRAM_HANDLE* handle, _bmp_instance* descriptor) {
  if (handle != nullptr) *handle = descriptor;
  return 0;
}

// The handle is emptied after the free, so a second call does nothing.
void VRAM_KillInstance(VRAM_HANDLE* handle) {
  if (handle == nullptr || *handle == nullptr) return;
  x_free(*handle);
  *handle = nullptr;
}

int DRAW_FormatBits(int format) {
  switch (format) {
    case 0xc:
      return 32;
    case 0xf:
      return 24;
    case 4:
      return 16;
    case 0x10:
    case 0x12:
      return 4;
    case 0x1a:
    case 0x1c:
      return 8;
    default:
      return 0;
  }
}

void DRAW_SetTexture(const VRAM_HANDLE* handle) {
  if (handle == nullptr || *handle == nullptr) return;
  const _bmp_instance* d = *handle;
  _draw_texture& t = DRAW_CurTexture;
  t.width = d->width;
  t.height = d->height;
  // A format with no mapping leaves the depth and palette flag as the previous texture set them.
  if (const int bits = DRAW_FormatBits(d->format)) {
    t.bitsPerPixel = bits;
    t.palettized = bits <= 8 ? 1 : 0;
  }
  t.pixels = d->pixels;
  t.palette = d->palette;

  // Cleared each time because the texture manager stores size exponents in it; those of the
  // previous image must not carry over to this one.
  std::memset(&g_textureBitmap, 0, sizeof g_textureBitmap);
  g_textureBitmap.width = static_cast<uint32_t>(t.width);
  g_textureBitmap.height = static_cast<uint32_t>(t.height);
  g_textureBitmap.bitsPerPixel = static_cast<uint16_t>(t.bitsPerPixel);
  g_textureBitmap.palettized = static_cast<uint16_t>(t.palettized);
  // 4-bit images have 16 palette entries, 8-bit ones 256, and direct-colour ones none.
  g_textureBitmap.numColors = t.palettized ? (t.bitsPerPixel == 4 ? 16u : 256u) : 0u;
  std::memcpy(g_textureBitmap.id, kFsBitmapId, sizeof kFsBitmapId);
  g_textureBitmap.pixdata = t.pixels;
  g_textureBitmap.coldata = t.palettized ? t.palette : 0;
  t.engineHandle = ovTextureLoadTextureMem(&g_textureBitmap);
  ovDisplaySetActiveTexture(t.engineHandle);
  if (g_logOn) {
    DrawLogEntry e{};
    e.op = DrawOp::Texture;
    e.pixels = t.pixels;
    e.palette = t.palette;
    log().push_back(e);
  }
}

// The old state is returned so that a caller can switch the cache for a while and put it back, as
// FlushTextBuffer does.
bool DRAW_TextureCache(bool on) {
  const bool was = textureCacheEnabled != 0;
  if (on)
    ovTextureEnableCache();
  else
    ovTextureDisableCache();
  return was;
}

void DRAW_ResetDepth() { SMOS_Z = 0.0f; }

// Draws the whole current texture, stretched to w by h.
void DRAW_Sprite(uint32_t colour, int32_t x, int32_t y, float z, int32_t w, int32_t h) {
  DRAW_SpriteUV(colour, x, y, z, w, h, 0.0f, 0.0f, static_cast<float>(DRAW_CurTexture.width),
                static_cast<float>(DRAW_CurTexture.height));
}

// The z argument is ignored; depth comes from SMOS_Z alone.
void DRAW_SpriteUV(uint32_t colour, int32_t x, int32_t y, float /*z*/, int32_t w, int32_t h, float uLeft, float vTop,
                   float uRight, float vBottom) {
  // The sprite takes the counter's value before the step: after a reset the first lies at 0, the
  // second at -0.01.
  const float depth = SMOS_Z;
  SMOS_Z += SMOS_ZInc;
  // A size of 0, as before the first texture is set, counts as 1 to avoid dividing by zero.
  const float tw = DRAW_CurTexture.width > 0 ? static_cast<float>(DRAW_CurTexture.width) : 1.0f;
  const float th = DRAW_CurTexture.height > 0 ? static_cast<float>(DRAW_CurTexture.height) : 1.0f;
  // Pixels become fractions of the texture: 0 to 32 on a 64-pixel width gives 0.5.
  const float u = (uRight - uLeft) / tw;
  const float v = (vBottom - vTop) / th;
  // The corners go round the edge: top left, top right, bottom right, bottom left.
  const float xs[4] = {static_cast<float>(x), static_cast<float>(x + w), static_cast<float>(x + w),
                       static_cast<float>(x)};
  const float ys[4] = {static_cast<float>(y), static_cast<float>(y), static_cast<float>(y + h),
                       static_cast<float>(y + h)};
  const float ss[4] = {0.0f, u, u, 0.0f};
  const float ts[4] = {0.0f, 0.0f, v, v};
  _ov_quad q{};
  _ov_vertex* vs[4] = {&q.v1, &q.v2, &q.v3, &q.v4};
  for (int i = 0; i < 4; ++i) {
    vs[i]->x = xs[i];
    vs[i]->y = ys[i];
    vs[i]->z = depth;
    vs[i]->w = 1.0f;
    vs[i]->s = ss[i];
    vs[i]->t = ts[i];
    vs[i]->q = 1.0f;
    setColour(*vs[i], colour);
  }
  logQuad(q, true, depth);
  // The flags are set just for this quad; both are off afterwards, whatever they were before.
  ovRenderContextEnable(kOvRenderAlpha | kOvRenderTexture);
  ovPrimDrawQuad(&q);
  ovRenderContextDisable(kOvRenderAlpha | kOvRenderTexture);
}

void DRAW_Rectangle(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, int32_t x, int32_t y, float z, int32_t w,
                    int32_t h) {
  _ov_quad q{};
  const float xs[4] = {static_cast<float>(x), static_cast<float>(x + w), static_cast<float>(x + w),
                       static_cast<float>(x)};
  const float ys[4] = {static_cast<float>(y), static_cast<float>(y), static_cast<float>(y + h),
                       static_cast<float>(y + h)};
  // c2 belongs to the bottom left and c3 to the bottom right, so they change places to match the
  // walk round the edge.
  const uint32_t cs[4] = {c0, c1, c3, c2};
  _ov_vertex* vs[4] = {&q.v1, &q.v2, &q.v3, &q.v4};
  for (int i = 0; i < 4; ++i) {
    vs[i]->x = xs[i];
    vs[i]->y = ys[i];
    vs[i]->z = z;
    vs[i]->w = 1.0f;
    vs[i]->q = 1.0f;
    setColour(*vs[i], cs[i]);
  }
  logQuad(q, false, z);
  // Untextured and shaded from the corners, blended by their alphas.
  ovRenderContextDisable(kOvRenderTexture);
  ovRenderContextEnable(kOvRenderAlpha | kOvRenderShading);
  ovPrimDrawQuad(&q);
  ovRenderContextDisable(kOvRenderAlpha | kOvRenderShading);
}

// DRAW_CurTexture is not updated, so sprites would still be measured by the last DRAW_SetTexture
// image. DRAW_Quad fits here, as its caller supplies the coordinates.
bool DRAW_SetBitmapTexture(_FS_BITMAP* bitmap) {
  if (bitmap == nullptr) return false;
  ov_texture_handle* handle = ovTextureLoadTextureMem(bitmap);
  if (handle == nullptr) return false;
  ovDisplaySetActiveTexture(handle);
  if (g_logOn) {
    DrawLogEntry e{};
    e.op = DrawOp::Texture;
    e.pixels = bitmap->pixdata;
    e.palette = bitmap->coldata;
    log().push_back(e);
  }
  return true;
}

// Render flags are left to the caller; `textured` goes only into the log.
void DRAW_Quad(const _ov_quad* quad, bool textured) {
  if (quad == nullptr) return;
  logQuad(*quad, textured, quad->v1.z);
  ovPrimDrawQuad(quad);
}

void DRAW_PrintEngineFont(_font* font, int32_t x, int32_t y, const char* text) {
  if (font == nullptr || text == nullptr) return;
  if (g_logOn) {
    DrawLogEntry e{};
    e.op = DrawOp::FontPrint;
    e.pixels = busAddr(font);
    e.px = x;
    e.py = y;
    e.align = font->hAlign;
    e.spacing = ovFontGetSpacing(font);
    e.fontColour = ovFontGetColor(font);
    e.text = text;
    log().push_back(e);
  }
  // Passing the text through "%s" prints percent signs in it as they are.
  ovFontPrintfXY(font, x, y, "%s", text);
}

void DRAW_SetMode(int32_t mode) { g_mode = mode; }
void DRAW_ClearMode() { g_mode = 0; }

void ENG_Set2DClipArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  g_clip = {left, top, right, bottom};
  if (g_logOn) {
    DrawLogEntry e{};
    e.op = DrawOp::Clip;
    e.clip[0] = left;
    e.clip[1] = top;
    e.clip[2] = right;
    e.clip[3] = bottom;
    log().push_back(e);
  }
}

// Pass null for an edge that is not wanted.
void ENG_Get2DClipArea(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  if (left != nullptr) *left = g_clip.left;
  if (top != nullptr) *top = g_clip.top;
  if (right != nullptr) *right = g_clip.right;
  if (bottom != nullptr) *bottom = g_clip.bottom;
}

void ENG_GetResolution(uint16_t* width, uint16_t* height) {
  if (width != nullptr) *width = static_cast<uint16_t>(ovDisplayGetXRes());
  if (height != nullptr) *height = static_cast<uint16_t>(ovDisplayGetYRes());
}

float ENG_GetRunTime() { return g_fakeClock ? g_fakeSeconds : x_GetTime(); }

uint32_t ENG_GetPageFlipCount() { return g_fakeClock ? g_fakeFlips : static_cast<uint32_t>(ovEngineFrame); }

// The log is emptied when switched off too, so read it before that.
void DRAW_LogEnable(bool on) {
  g_logOn = on;
  log().clear();
}
const DrawLog& DRAW_Log() { return log(); }
void DRAW_LogClear() { log().clear(); }

void ENG_SetFakeClock(bool on, float seconds, uint32_t flips) {
  g_fakeClock = on;
  g_fakeSeconds = seconds;
  g_fakeFlips = flips;
}
