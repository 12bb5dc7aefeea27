// The loading progress bar: a full-screen background and a bar image
// stretched over the filled part of the bar's rectangle, drawn as a whole
// picture of its own each time it is stepped. The front end creates it; the
// race steps it between its loading stages and destroys it.
#pragma once

#include <cstdint>

#include "engine/files/graphics_file.h"
#include "engine/frame/view.h"

struct _progressBar {
  _FS_BITMAP* pBackground;  // either may be null: not drawn
  _FS_BITMAP* pProgressBar;
  int32_t x, y, w, h;  // the bar's rectangle, pixels
  int32_t min, max;
  int32_t increment;  // added per step
  int32_t currentValue;
  _ov_view progressView;
  int32_t bUnloadTextures;  // the bar loaded its bitmaps and frees them
};

_progressBar* SM_InitProgressBar(_FS_BITMAP* background, _FS_BITMAP* bar, int32_t x, int32_t y, int32_t w, int32_t h,
                                 int32_t min, int32_t max, int32_t increment);
// Loads each named graphics file (a null name, or one that fails to load, is stored null).
void SM_LoadProgressBarTextures(_progressBar* bar, const char* backgroundFile, const char* barFile);
// Advances `steps` increments (stopping at max) and draws a picture; the value, -1 for a null bar.
int32_t SM_StepProgressBar(_progressBar* bar, int32_t steps);
void SM_DestroyProgressBar(_progressBar* bar);

// Pixels of the bar drawn at `value`.
int32_t SM_ProgressBarFilled(const _progressBar* bar, int32_t value);
