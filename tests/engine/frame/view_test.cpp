/*
 * Checks how a view turns its rectangle, flags and planes into the engine's matrices. Creating a
 * view fills its offsets and aspect ratios, activating it raises ovEngineViewBuildFlag, and
 * ovEngineBuildView then computes the matrices and lowers the flag. The tests follow that order,
 * because a build without a preceding activation changes nothing. The active view, planes and
 * matrices are engine globals shared by these calls.
 */
#include "engine/frame/view.h"

#include <cmath>

#include "engine/frame/engine_state.h"
#include "engine_fixture.h"

namespace {

using ViewTest = EngineTest;

struct ViewCase {
  const char* name;
  uint16_t x, y, w, h, flags;
  // The GS drawing space is centred on 2048, so the 640 x 448 screen begins at 1728, 1824. Flag 1
  // puts the offset in the middle of the view instead of at the screen's origin: for the lower
  // half, 1824 + 224 + 112 = 2160.
  float offsetX, offsetY;
  uint16_t systemFlags;
  // With flag 0x10 the ratios are the view's share of the screen, 320 / 640 and 224 / 448; without
  // it they stay 1.0 and 0.9.
  float aspectX, aspectY;
};

class ViewCreation : public EngineTest, public testing::WithParamInterface<ViewCase> {};

TEST_P(ViewCreation, PlacesTheProjectionCentre) {
  const ViewCase& c = GetParam();
  _ov_view v;
  ovDisplayCreateView3D(&v, c.x, c.y, c.w, c.h, c.flags, 1.0f, 100.0f);
  EXPECT_EQ(v.offsetX, c.offsetX);
  EXPECT_EQ(v.offsetY, c.offsetY);
  EXPECT_EQ(v.sytemFlags, c.systemFlags);
  EXPECT_EQ(v.ovViewAspectRatioX, c.aspectX);
  EXPECT_EQ(v.ovViewAspectRatioY, c.aspectY);
  EXPECT_EQ(v.ovViewPlaneDist, 512.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Views, ViewCreation,
    testing::Values(ViewCase{"FullCentred", 0, 0, 640, 448, 1, 2048, 2048, 0x8005, 1.0f, 0.9f},
                    ViewCase{"FullAtOrigin", 0, 0, 640, 448, 0, 1728, 1824, 0x8004, 1.0f, 0.9f},
                    ViewCase{"QuarterWithAspect", 0, 0, 320, 224, 0x10, 1728, 1824, 0x8014, 0.5f, 0.5f},
                    ViewCase{"LowerHalfCentred", 0, 224, 640, 224, 1, 2048, 2160, 0x8005, 1.0f, 0.9f}),
    [](const testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// p M for a row vector (x, y, z, 1).
void transform(const _matrix4& m, const float p[3], float out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = p[0] * m.M[0][c] + p[1] * m.M[1][c] + p[2] * m.M[2][c] + m.M[3][c];
}

TEST_F(ViewTest, ProjectionMapsNearToTheLargestDepthAndAgreesWithTheClipPath) {
  _ov_view v;
  ovDisplayCreateView3D(&v, 0, 0, 640, 448, 1, 1.0f, 65535.0f);
  const float pos[3] = {0, 0, 0}, rot[3] = {0, 0, 0};
  ovDisplaySetCameraPositionOrientation(&v, pos, rot);
  ovDisplayActivateView(&v);
  ovEngineBuildView(&v);
  const _matrix4& l2s = *ovEngineGetLocalToScreen();
  float out[4];
  const float nearPoint[3] = {0, 0, 1.0f}, farPoint[3] = {0, 0, 65535.0f};
  transform(l2s, nearPoint, out);
  // The largest 24-bit depth is nearest, so the far plane ends up at 1 and not at the maximum.
  EXPECT_NEAR(out[2] / out[3], 16777215.0f, 1.0f);
  transform(l2s, farPoint, out);
  EXPECT_NEAR(out[2] / out[3], 1.0f, 1.0f);

  // Inside the frustum, at depths whose GS depth is not a small difference of large terms.
  const float points[][3] = {{10, 20, 5}, {-300, 150, 900}, {0.5f, -0.25f, 2}, {400, -200, 3000}};
  for (const auto& p : points) {
    float screen[4], clip[4], viaClip[4];
    transform(l2s, p, screen);
    transform(*ovEngineGetLocalToClip(), p, clip);
    for (int c = 0; c < 4; ++c) {
      viaClip[c] = clip[0] * ovEngineGetClipToScreen()->M[0][c] + clip[1] * ovEngineGetClipToScreen()->M[1][c] +
                   clip[2] * ovEngineGetClipToScreen()->M[2][c] + clip[3] * ovEngineGetClipToScreen()->M[3][c];
    }
    for (int c = 0; c < 3; ++c) {
      const float a = screen[c] / screen[3], b = viaClip[c] / viaClip[3];
      // The tolerance is relative, because coordinates are in the thousands while depths reach
      // millions.
      EXPECT_NEAR(a, b, 1e-3f * std::fabs(a))
          << "component " << c << " of (" << p[0] << ", " << p[1] << ", " << p[2] << ")";
    }
  }
  transform(l2s, points[0], out);
  // Plane distance 512 and the centre at 2048 give x = 2048 + 512 * 10 / 5 = 3072; y has the 0.9
  // ratio too, 2048 + 1843.2 = 3891.2.
  EXPECT_NEAR(out[0] / out[3], 2048.0f + 512.0f * 10 / 5, 1e-2f);
  EXPECT_NEAR(out[1] / out[3], 2048.0f + 0.9f * 512.0f * 20 / 5, 1e-2f);
}

TEST_F(ViewTest, BuildRunsOnlyAfterAnActivation) {
  _ov_view v;
  ovDisplayCreateView3D(&v, 0, 0, 640, 448, 1, 2.0f, 500.0f);
  ovDisplayActivateView(&v);
  ovEngineBuildView(&v);
  EXPECT_EQ(ovEngineViewBuildFlag, 0u);
  EXPECT_EQ(ovEngineNearPlane, 2.0f);
  // The value 7 differs from the view's own 2, so a build that wrongly ran again would put 2 back.
  ovEngineSetNearPlane(7.0f);
  ovEngineBuildView(&v);
  EXPECT_EQ(ovEngineNearPlane, 7.0f) << "no rebuild without the flag";
}

TEST_F(ViewTest, TwoDimensionalViewScalesOffsetsAndStacksDepth) {
  _ov_view v;
  ovDisplayCreateView2D(&v, 0, 0, 640, 448, 0, 0.0f);
  EXPECT_EQ(v.sytemFlags, 0xC);
  EXPECT_EQ(v.zplane2d, 16777215.0f);
  ovDisplayActivateView(&v);
  ovEngineBuildView(&v);
  const _matrix4& m = *ovEngineGetLocalToScreen();
  EXPECT_EQ(m.M[0][0], 1.0f);
  EXPECT_EQ(m.M[1][1], 0.9f);
  EXPECT_EQ(m.M[3][0], 1728.0f);
  EXPECT_EQ(m.M[3][2], 16777215.0f);
  EXPECT_EQ(ovEngineGetClipToScreen()->M[3][3], 0.0f);
  ovChangeZviewport2D(&v);
  EXPECT_EQ(v.zbump, 16777216.0f);

  // Depth runs the other way from the input: 0 gives the largest value and 1 gives zero. Inputs
  // outside 0 to 1 are clamped, so 3 behaves as 1 and -1 as 0.
  const float cases[][2] = {{0.0f, 16777215.0f}, {1.0f, 0.0f}, {3.0f, 0.0f}, {-1.0f, 16777215.0f}};
  for (const auto& c : cases) {
    ovConvertZviewport2D(&v, c[0]);
    EXPECT_EQ(v.zplane2d, c[1]) << c[0];
    EXPECT_EQ(v.zbump, c[1]) << c[0];
  }
}

TEST_F(ViewTest, ReactivatingTheActiveViewOnlyRestoresAndFlags) {
  _ov_view v;
  ovDisplayCreateView3D(&v, 0, 0, 640, 448, kOvViewClear, 1.0f, 100.0f);
  // Without a clear packet an attempt to clear prints a message, which lets the test count the
  // attempts.
  v.clearRegion = nullptr;
  ovDisplayActivateView(&v);
  EXPECT_EQ(printedWith("has no clear packet"), 1);
  ovDisplayActivateView(&v);
  EXPECT_EQ(printedWith("has no clear packet"), 1) << "the active view is not cleared again";
  EXPECT_EQ(ovEngineViewBuildFlag, 1u);
  ovDisplaySetActiveView(nullptr);
  EXPECT_EQ(ovDisplayGetActiveView(), nullptr);
}

}  // namespace
