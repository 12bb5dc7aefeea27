/*
 * Draws a loading picture in frames of its own while the caller is between pieces of work.
 * Initialisation sets the range and a full-display view; each step short of the maximum then
 * closes the current frame, moves the value on, and draws the background with the bar over it. The
 * images belong to the caller unless SM_LoadProgressBarTextures loaded them, in which case
 * destroying the bar frees them too.
 */
#include "ui/progress_bar.h"

#include <cstring>

#include "engine/base/heap.h"
#include "engine/frame/display_env.h"
#include "engine/frame/frame.h"
#include "engine/frame/prim.h"
#include "engine/frame/render_context.h"
#include "ui/draw2d.h"

namespace {

constexpr uint32_t kNeutral = 0x80;

void drawTexturedQuad(_FS_BITMAP* bitmap, float x0, float y0, float x1, float y1) {
  if (!DRAW_SetBitmapTexture(bitmap)) return;  // not resident: nothing to draw with
  _ov_quad q{};
  _ov_vertex* v[4] = {&q.v1, &q.v2, &q.v3, &q.v4};
  // The corners run around the rectangle from (x0, y0), and the texture coordinates span the whole
  // image, so a partly filled bar shows its image squeezed rather than cut off.
  const float xs[4] = {x0, x1, x1, x0};
  const float ys[4] = {y0, y0, y1, y1};
  const float ss[4] = {0.0f, 1.0f, 1.0f, 0.0f};
  const float ts[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    v[i]->x = xs[i];
    v[i]->y = ys[i];
    v[i]->w = 1.0f;
    v[i]->s = ss[i];
    v[i]->t = ts[i];
    v[i]->q = 1.0f;
    v[i]->r = v[i]->g = v[i]->b = v[i]->a = kNeutral;
  }
  DRAW_Quad(&q, true);
}

void freeBitmap(_FS_BITMAP* bitmap) {
  if (bitmap == nullptr) return;
  // The pixels are found through the bitmap, so they are freed before it.
  x_free(fsBitmapPixels(bitmap));
  x_free(bitmap);
}

}  // namespace

_progressBar* SM_InitProgressBar(_FS_BITMAP* background, _FS_BITMAP* bar, int32_t x, int32_t y, int32_t w, int32_t h,
                                 int32_t min, int32_t max, int32_t increment) {
  auto* p = static_cast<_progressBar*>(x_fn_malloc(sizeof(_progressBar), "", 0));
  if (p == nullptr) return nullptr;
  std::memset(static_cast<void*>(p), 0, sizeof *p);
  p->pBackground = background;
  p->pProgressBar = bar;
  p->x = x;
  p->y = y;
  p->w = w;
  p->h = h;
  p->min = min;
  p->max = max;
  p->increment = increment;
  p->currentValue = min;
  ovDisplayCreateView2D(&p->progressView, 0, 0, static_cast<uint16_t>(ovDisplayGetXRes()),
                        static_cast<uint16_t>(ovDisplayGetYRes()), 16, 0.001f);
  p->bUnloadTextures = 0;
  return p;
}

void SM_LoadProgressBarTextures(_progressBar* bar, const char* backgroundFile, const char* barFile) {
  if (bar == nullptr) return;
  _FS_BITMAP* loaded[2] = {nullptr, nullptr};
  const char* names[2] = {backgroundFile, barFile};
  for (int i = 0; i < 2; ++i) {
    if (names[i] == nullptr) continue;
    auto* b = static_cast<_FS_BITMAP*>(x_fn_malloc(sizeof(_FS_BITMAP), "", 0));
    if (b == nullptr) continue;
    std::memset(b, 0, sizeof *b);
    if (fsLoadBitmap(b, names[i])) {
      loaded[i] = b;
    } else {
      x_free(b);  // stored null: a missing image is not drawn
    }
  }
  bar->pBackground = loaded[0];
  bar->pProgressBar = loaded[1];
  bar->bUnloadTextures = 1;
}

int32_t SM_ProgressBarFilled(const _progressBar* bar, int32_t value) {
  const int32_t range = bar->max - bar->min;
  // A unit of value is a whole number of pixels: 200 pixels over a range of 50 gives 4, so value
  // 20 fills 80. A scale of 0 or 1 is raised by one: 100 pixels over a range of 80 gives 2, value
  // 50 already fills all 100, and the final clamp holds it there.
  int32_t scale = range != 0 ? bar->w / range : bar->w;
  if (scale < 2) scale += 1;
  const int64_t filled = static_cast<int64_t>(value) * scale;
  return filled > bar->w ? bar->w : static_cast<int32_t>(filled);
}

int32_t SM_StepProgressBar(_progressBar* bar, int32_t steps) {
  if (bar == nullptr) return -1;
  // A bar already at max draws nothing and leaves the current frame alone. Below max, zero steps
  // still draw the present value.
  if (bar->currentValue >= bar->max) return bar->currentValue;

  ovEngineEndFrame();
  ovDisplayActivateView(&bar->progressView);
  ovEngineBeginFrame();
  ovDisplayActivateView(&bar->progressView);
  ovRenderContextEnable(kOvRenderAlpha | kOvRenderTexture);

  const float width = static_cast<float>(ovDisplayGetXRes());
  const float height = static_cast<float>(ovDisplayGetYRes());
  if (bar->pBackground != nullptr) drawTexturedQuad(bar->pBackground, 0.0f, 0.0f, width, height);

  for (int32_t i = 0; i < steps; ++i) {
    if (bar->currentValue >= bar->max) break;
    // The sum is taken in 64 bits so a large increment cannot overflow before it is held to max:
    // 95 plus 10 with a max of 100 gives 100.
    const int64_t next = static_cast<int64_t>(bar->currentValue) + bar->increment;
    bar->currentValue = next > bar->max ? bar->max : static_cast<int32_t>(next);
  }

  const int32_t filled = SM_ProgressBarFilled(bar, bar->currentValue);
  if (bar->pProgressBar != nullptr) {
    drawTexturedQuad(bar->pProgressBar, static_cast<float>(bar->x), static_cast<float>(bar->y),
                     static_cast<float>(bar->x + filled), static_cast<float>(bar->y + bar->h));
  }
  ovEngineEndFrame();
  return bar->currentValue;
}

void SM_DestroyProgressBar(_progressBar* bar) {
  if (bar == nullptr) return;
  if (bar->bUnloadTextures) {
    freeBitmap(bar->pBackground);
    freeBitmap(bar->pProgressBar);
  }
  // The engine keeps the last view made current until the next frame begins.
  if (ovDisplayGetActiveView() == &bar->progressView) ovDisplaySetActiveView(nullptr);
  x_free(bar);
}
