/*
 * Checks the two render environments, one per GS context, and the settings in ovRenderContext
 * behind them. The compare functions are stored first and reach the register values when
 * ovRenderSetZTest runs, which updates both contexts alike. Fog is kept out of the environments
 * and goes to the primitive code instead.
 */
#include "engine/frame/render_context.h"

#include "engine/frame/prim.h"
#include "engine_fixture.h"

namespace {

using RenderContextTest = EngineTest;

TEST_F(RenderContextTest, EnvironmentsStartFromTheirInitialisation) {
  for (int ctx = 0; ctx < 2; ++ctx) {
    const _ov_render_environment& e = renderEnvironment[ctx];
    EXPECT_EQ(e.test, 0x50000u);
    EXPECT_EQ(e.tex1, 0x60u);
    EXPECT_EQ(e.clamp, 5u);
    EXPECT_EQ(e.alpha, 0x44u);
    EXPECT_EQ(e.texa, 0x100400080u);
    // The offsets are in sixteenths of a pixel: 0x6C00 is 1728 = 2048 - 320 and 0x7200 is 1824 =
    // 2048 - 224, which centres a 640 x 448 screen on 2048.
    EXPECT_EQ(e.xyoffset, 0x6C00u | uint64_t{0x7200} << 32);
    EXPECT_EQ(e.scissor, uint64_t{639} << 16 | uint64_t{447} << 48);
    EXPECT_EQ(e.frame, uint64_t{10} << 16);
    EXPECT_EQ(e.zbuf, 140u | uint64_t{1} << 24);
    EXPECT_EQ(e.vifCommands[3], 0x5000000Cu);
  }
  EXPECT_EQ(renderEnvironment[0].testAddr, uint64_t{GS_TEST_1});
  EXPECT_EQ(renderEnvironment[1].testAddr, uint64_t{GS_TEST_2});
  EXPECT_EQ(ovRenderContext.status, kOvZBufferStatus | kOvTextureStatus | kOvZTestStatus);
  EXPECT_EQ(ovRenderContext.zBufferFunc, GREATER);
}

TEST_F(RenderContextTest, FogReachesOnlyThePrimitiveSystem) {
  const _ov_render_environment before = renderEnvironment[0];
  ovPrimNewDrawEnvironment = 0;
  ovRenderContextEnable(kOvRenderFog);
  EXPECT_EQ(ovPrimFog, 1u);
  EXPECT_EQ(ovPrimNewDrawEnvironment, 0u);
  EXPECT_EQ(std::memcmp(&before, &renderEnvironment[0], sizeof before), 0);
}

TEST_F(RenderContextTest, SetFuncStoresTheFirstNamedFunctionOnly) {
  ovRenderContextSetFunc(3, LEQUAL);
  EXPECT_EQ(ovRenderContext.zBufferFunc, LEQUAL);
  EXPECT_EQ(ovRenderContext.alphaFunc, ALWAYS);
}

TEST_F(RenderContextTest, ZTestTakesWhatTheGsCanExpressAndCopiesToContext2) {
  ovRenderContextSetFunc(kOvRenderZTest, GREATER);
  ovRenderSetZTest();
  EXPECT_EQ(renderEnvironment[0].test, 0x70000u);
  EXPECT_EQ(renderEnvironment[1].test, 0x70000u);
  ovRenderContextSetFunc(kOvRenderZTest, LESS);
  ovRenderSetZTest();
  // The GS can test never, always, greater-or-equal and greater, so the earlier GREATER value
  // stays in the register image.
  EXPECT_EQ(renderEnvironment[0].test, 0x70000u) << "LESS has no GS test";
  ovRenderContextDisable(kOvRenderZBuffer);
  EXPECT_EQ(renderEnvironment[1].zbuf >> 32, 1u) << "no depth writes";
}

TEST_F(RenderContextTest, EnvironmentsAlternateBetweenContexts) {
  _ov_render_environment_header a, b;
  ovRenderGetEnvironment(&a);
  ovRenderGetEnvironment(&b);
  EXPECT_EQ(a.size, 208u);
  EXPECT_NE(a.env, b.env);
  // The sum holds whichever context comes first, so the test does not depend on where the
  // alternation stands.
  EXPECT_EQ(a.env->frameAddr + b.env->frameAddr, uint64_t{GS_FRAME_1 + GS_FRAME_2});
}

}  // namespace
