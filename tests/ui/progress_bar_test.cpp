/*
 * Checks a progress bar from creation through stepping to destruction, by the value each step
 * returns and the quads it logs. A step moves the value, stops it at the maximum and draws the
 * background and then the filled part. Bitmaps handed in by a test stay the test's own and are
 * freed after the bar. The last test lets the resource loader drive the bar instead.
 */
#include "ui/progress_bar.h"

#include <gtest/gtest.h>

#include "rigs/heap_guard.h"
#include "tests/ui/ui_fixture.h"

namespace {

class ProgressBarTest : public UiTest {
 protected:
  // A 16 x 16 32-bit bitmap on the heap, freed with the bar that loads nothing itself.
  _FS_BITMAP* bitmap() {
    auto* b = static_cast<_FS_BITMAP*>(x_fn_malloc(sizeof(_FS_BITMAP), "bitmap", 0));
    // Fields not set below must be zero, as heap memory comes with no such promise.
    std::memset(b, 0, sizeof *b);
    b->width = b->height = 16;
    b->bitsPerPixel = 32;
    std::memcpy(b->id, kFsBitmapId, sizeof kFsBitmapId);
    void* pixels = x_fn_malloc(16 * 16 * 4, "pixels", 0);
    std::memset(pixels, 0x40, 16 * 16 * 4);
    b->pixdata = busAddr(pixels);
    owned_.push_back(b);
    return b;
  }
  void TearDown() override {
    for (_FS_BITMAP* b : owned_) {
      // The pixel address is stored in the header, so the pixels go first. Both are freed before
      // the base fixture shuts down.
      x_free(fsBitmapPixels(b));
      x_free(b);
    }
    UiTest::TearDown();
  }
  // The front end's bar.
  _progressBar* frontEndBar(_FS_BITMAP* background, _FS_BITMAP* bar) {
    // Position (248, 170), size 198 x 10, values from 0 to 100.
    return SM_InitProgressBar(background, bar, 248, 170, 198, 10, 0, 100, 1);
  }

 private:
  std::vector<_FS_BITMAP*> owned_;
};

TEST_F(ProgressBarTest, FillFollowsTheValue) {
  _FS_BITMAP* background = bitmap();
  _FS_BITMAP* fill = bitmap();
  _progressBar* bar = frontEndBar(background, fill);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->currentValue, 0);
  // The fill grows by two pixels per unit, so the full width of 198 is reached at 99, one before
  // the maximum. However many steps a call takes, it draws once.
  const struct { int32_t steps, value, filled; } cases[] = {{1, 1, 2}, {49, 50, 100}, {49, 99, 198}};
  for (const auto& c : cases) {
    DRAW_LogEnable(true);
    EXPECT_EQ(SM_StepProgressBar(bar, c.steps), c.value);
    const auto quads = logged(DrawOp::Quad);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].x[0], 0.0f) << "background over the display";
    EXPECT_EQ(quads[0].y[0], 0.0f);
    EXPECT_EQ(quads[0].x[2], 640.0f);
    EXPECT_EQ(quads[0].y[2], 448.0f);
    EXPECT_EQ(quads[1].x[0], 248.0f);
    EXPECT_EQ(quads[1].y[0], 170.0f);
    EXPECT_EQ(quads[1].x[2] - quads[1].x[0], float(c.filled)) << c.value;
    EXPECT_EQ(quads[1].y[2], 180.0f);
    // The image is squeezed into the filled part, not cut off: its right edge is at the end of the
    // fill.
    EXPECT_EQ(quads[1].s[2], 1.0f);
    EXPECT_EQ(quads[1].colour[0], 0x80808080u);
  }
  SM_DestroyProgressBar(bar);
}

TEST_F(ProgressBarTest, StepsStopAtTheMaximum) {
  _progressBar* bar = frontEndBar(bitmap(), bitmap());
  DRAW_LogEnable(true);
  EXPECT_EQ(SM_StepProgressBar(bar, 0), 0);
  EXPECT_EQ(logged(DrawOp::Quad).size(), 2u) << "0 steps draw once";
  // 250 steps from 0 are held at 100.
  EXPECT_EQ(SM_StepProgressBar(bar, 250), 100);
  DRAW_LogClear();
  EXPECT_EQ(SM_StepProgressBar(bar, 1), 100);
  EXPECT_TRUE(DRAW_Log().empty()) << "at the maximum nothing is drawn";
  SM_DestroyProgressBar(bar);
  EXPECT_EQ(SM_StepProgressBar(nullptr, 1), -1);
}

TEST_F(ProgressBarTest, MissingImagesAreNotDrawn) {
  _progressBar* bar = frontEndBar(nullptr, bitmap());
  DRAW_LogEnable(true);
  SM_StepProgressBar(bar, 10);
  auto quads = logged(DrawOp::Quad);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].x[0], 248.0f);
  SM_DestroyProgressBar(bar);

  // From here the heap is watched until the test ends, so the bar is created and destroyed within
  // the guard's life.
  HeapGuard guard;
  bar = frontEndBar(nullptr, nullptr);
  SM_LoadProgressBarTextures(bar, "frontend\\loadscrn\\no_such_file.ps2", nullptr);
  EXPECT_EQ(bar->pBackground, nullptr);
  EXPECT_EQ(bar->pProgressBar, nullptr);
  // The flag is set even though neither image was loaded, so destroying the bar has to cope with
  // null images.
  EXPECT_EQ(bar->bUnloadTextures, 1);
  DRAW_LogClear();
  SM_StepProgressBar(bar, 1);
  EXPECT_TRUE(logged(DrawOp::Quad).empty());
  SM_DestroyProgressBar(bar);
}

TEST_F(ProgressBarTest, TheLoaderStepsTheBarItIsGiven) {
  // The bar starts with a maximum of 0; the loader sets it from the number of items it finds and
  // steps once for each, ending at 12 of 12.
  _progressBar* bar = SM_InitProgressBar(nullptr, nullptr, 0, 0, 100, 10, 0, 0, 1);
  const std::vector<uint8_t> file = uifix::write(uifix::standardBuilder());
  void* image = x_fn_malloc(static_cast<int>(file.size()), "image", 0);
  std::memcpy(image, file.data(), file.size());
  SM_PrepSetResourcePreload(-1);
  ASSERT_EQ(SM_InitResourcePtr(image, 0, bar), 1) << "the size comes from the heap block";
  // 4 sprites + 1 language + 4 screens + 1 font + 2
  EXPECT_EQ(bar->max, 12);
  EXPECT_EQ(bar->currentValue, 12);
  SM_DestroyProgressBar(bar);
}

}  // namespace
