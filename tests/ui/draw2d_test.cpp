/*
 * Checks the 2D drawing calls in two ways. Most tests make a call and compare what it leaves
 * behind: quads and clip rectangles in the draw log, or state such as DRAW_CurTexture and SMOS_Z.
 * The last one builds a resource file in memory, draws its screen through the display list between
 * engine begin and end calls, and reads pixels back. Depth and texture depth carry over from one
 * call to the next, so the order of calls matters.
 */
#include "ui/draw2d.h"

#include <gtest/gtest.h>

#include "engine/base/heap.h"
#include "engine/frame/display_env.h"
#include "tests/ui/ui_fixture.h"

namespace {

using Draw2dTest = UiTest;

TEST_F(Draw2dTest, SpritesStepTowardsTheViewer) {
  DRAW_LogEnable(true);
  // Sprites take their depth from a running value, so it is reset first: the two quads get 0 and
  // -0.01, and SMOS_Z is left at -0.02 for the next one.
  DRAW_ResetDepth();
  DRAW_Sprite(0x80FF4020u, 10, 20, 0.5f, 30, 40);
  DRAW_Sprite(0x80FF4020u, 10, 20, 0.5f, 30, 40);
  const auto quads = logged(DrawOp::Quad);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].depth, 0.0f);
  EXPECT_EQ(quads[1].depth, -0.01f);
  EXPECT_EQ(SMOS_Z, -0.02f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(quads[0].colour[i], 0x80FF4020u) << "r 0xFF, g 0x40, b 0x20, a 0x80";
  EXPECT_EQ(quads[0].x[0], 10.0f);
  // Corners run round the edge from the top left: 10 + 30 = 40 on the right, 20 + 40 = 60 at the
  // bottom.
  EXPECT_EQ(quads[0].x[1], 40.0f);
  EXPECT_EQ(quads[0].y[2], 60.0f);
  EXPECT_EQ(quads[0].x[3], 10.0f);
  EXPECT_EQ(quads[0].y[3], 60.0f);
}

TEST_F(Draw2dTest, RectangleCornersGoC0C1C3C2) {
  DRAW_LogEnable(true);
  // Colours are passed row by row (top left, top right, bottom left, bottom right) while the
  // quad's corners go round the edge, so the last two change places in the log.
  DRAW_Rectangle(0x10000001u, 0x20000002u, 0x30000003u, 0x40000004u, 0, 0, 0.0f, 8, 8);
  const auto quads = logged(DrawOp::Quad);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_FALSE(quads[0].textured);
  // (x, y), (x + w, y), (x + w, y + h), (x, y + h)
  EXPECT_EQ(quads[0].colour[0], 0x10000001u);
  EXPECT_EQ(quads[0].colour[1], 0x20000002u);
  EXPECT_EQ(quads[0].colour[2], 0x40000004u);
  EXPECT_EQ(quads[0].colour[3], 0x30000003u);
}

TEST_F(Draw2dTest, FormatCodesGiveTheTextureDepth) {
  const struct {
    int format, bits;
  } cases[] = {{0xc, 32}, {0xf, 24}, {4, 16}, {0x12, 4}, {0x1c, 8}, {0x10, 4}, {0x1a, 8}};
  for (const auto& c : cases) EXPECT_EQ(DRAW_FormatBits(c.format), c.bits) << c.format;

  auto* pixels = static_cast<uint8_t*>(x_fn_malloc(64 * 4, "pixels", 0));
  auto* d = static_cast<_bmp_instance*>(x_fn_malloc(sizeof(_bmp_instance), "descriptor", 0));
  VRAM_HANDLE handle = nullptr;
  VRAM_SetupFromBMP(&handle, d);
  BMP_SetupBitmap(d, 0xc, 8, 8, 32, 8, 0, 0, pixels, 0, 0, nullptr, 0);
  frame();
  ovEngineBeginFrame();
  DRAW_SetTexture(&handle);
  EXPECT_EQ(DRAW_CurTexture.bitsPerPixel, 32);
  // Code 8 is not among the codes tested above; the 32 set by the previous DRAW_SetTexture must
  // survive it.
  BMP_SetupBitmap(d, 8, 8, 8, 24, 8, 0, 0, pixels, 0, 0, nullptr, 0);  // the 24-bit code the loader gives
  DRAW_SetTexture(&handle);
  EXPECT_EQ(DRAW_CurTexture.bitsPerPixel, 32) << "code 8 leaves the depth unchanged";
  ovEngineEndFrame();
  VRAM_KillInstance(&handle);
  EXPECT_EQ(handle, nullptr);
  VRAM_KillInstance(&handle);  // empty: nothing
  x_free(pixels);
}

TEST_F(Draw2dTest, ClipAreaAndFakeClock) {
  int32_t l = -1, t = -1, r = -1, b = -1;
  ENG_Get2DClipArea(&l, &t, &r, &b);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(r, 640);
  EXPECT_EQ(b, 224);
  // Each value in its own place, signed: a swap or a sign lost shows.
  DRAW_LogEnable(true);
  // The right edge of 700 lies beyond the 640 reported at first, and the left edge is negative:
  // both are kept as given, without clamping.
  ENG_Set2DClipArea(-3, 2, 700, 5);
  ENG_Get2DClipArea(&l, &t, &r, &b);
  EXPECT_EQ(l, -3);
  EXPECT_EQ(t, 2);
  EXPECT_EQ(r, 700);
  EXPECT_EQ(b, 5);
  const auto clips = logged(DrawOp::Clip);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].clip[0], -3);
  EXPECT_EQ(clips[0].clip[1], 2);
  EXPECT_EQ(clips[0].clip[2], 700);
  EXPECT_EQ(clips[0].clip[3], 5);
  ENG_Get2DClipArea(nullptr, &t, nullptr, nullptr);  // a part alone
  EXPECT_EQ(t, 2);
  ENG_SetFakeClock(true, 2.5f, 77);
  EXPECT_EQ(ENG_GetRunTime(), 2.5f);
  EXPECT_EQ(ENG_GetPageFlipCount(), 77u);
  uint16_t w = 0, h = 0;
  ENG_GetResolution(&w, &h);
  EXPECT_EQ(w, ovDisplayGetXRes());
  EXPECT_EQ(h, ovDisplayGetYRes());
}

// A four-colour sprite and a gradient rectangle, drawn by the display list through the engine.
TEST_F(Draw2dTest, SpriteAndGradientShowTheirColoursOnScreen) {
  UiResourceBuilder b(kSmVersionGlyphFonts);
  b.addSprite(uifix::quarters(32));
  b.addScreen(1, uifix::node(kSmScreen, -1, 1, 0, 0, 640, 448));
  UiNode spr = uifix::node(kSmSprite, 0, 10, 100, 100, 32, 32);
  b.addNode(1, spr);
  UiNode rect = uifix::node(kSmShadedRect, 0, 11, 200, 100, 64, 32);
  // Alpha is the top byte, above red, green and blue.
  const uint32_t opaque = 255u << 24;
  rect.colours[0] = opaque | 0xFF0000u;  // top left red
  rect.colours[1] = opaque | 0x00FF00u;  // top right green
  rect.colours[2] = opaque | 0x0000FFu;  // bottom left blue
  rect.colours[3] = opaque | 0xFF0000u;  // bottom right red
  b.addNode(1, rect);
  ASSERT_TRUE(open(uifix::write(b), true));

  frame();
  ovEngineBeginFrame();
  _ov_view view{};
  ovDisplayCreateView2D(&view, 0, 0, 640, 448, kOvViewAspect, 0.3f);
  ovDisplayActivateView(&view);
  const _sm_dldc dc = rootContext();
  SM_DrawDisplayList(SM_GetScreen(1), &dc);
  ovEngineEndFrame();
  frame();
  ovEngineBeginFrame();
  ovEngineEndFrame();

  // The sprite covers 32 pixels from (100, 100), so offsets 4 and 24 fall on either side of its
  // middle at 16 and sample one quarter each.
  EXPECT_EQ(screenPixel(104, 104), 0xFF0000u);
  EXPECT_EQ(screenPixel(124, 104), 0x00FF00u);
  EXPECT_EQ(screenPixel(104, 124), 0x0000FFu);
  EXPECT_EQ(screenPixel(124, 124), 0xFFFFFFu);
  // Samples lie just inside the corners of the 64 x 32 rectangle, where shading has already mixed
  // in a little of the other colours; hence lower bounds instead of exact values.
  const uint32_t left = screenPixel(201, 101), right = screenPixel(262, 101), bottom = screenPixel(201, 130);
  EXPECT_GT(left >> 16 & 0xFF, 0xE0u);
  EXPECT_GT(right >> 8 & 0xFF, 0xE0u);
  EXPECT_GT(bottom & 0xFF, 0xC0u);
  // 232 is 32 pixels into a width of 64, halfway from red to green.
  const uint32_t middle = screenPixel(232, 101);
  EXPECT_GT(middle >> 16 & 0xFF, 0x40u) << "shaded between the corners";
  EXPECT_GT(middle >> 8 & 0xFF, 0x40u);
}

}  // namespace
