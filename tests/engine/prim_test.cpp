/*
 * Draws one triangle with a different colour at each corner in a 2D frame and compares the result
 * with a golden image.
 */
#include "engine/prim.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/render_context.h"
#include "tests/engine/draw_fixture.h"

namespace {

using PrimTest = DrawTest;

_ov_vertex vertex(float x, float y, uint32_t r, uint32_t g, uint32_t b, uint32_t a = 128) {
  _ov_vertex v{};
  v.x = x;
  v.y = y;
  v.z = 0.0f;
  v.w = 1.0f;
  v.q = 1.0f;
  v.r = r, v.g = g, v.b = b, v.a = a;
  return v;
}

TEST_F(PrimTest, GouraudTriangle) {
  frame();
  beginFrameIn2D();
  // With texturing off and shading on, the picture depends on the vertex colours alone.
  ovRenderContextDisable(kOvRenderTexture);
  ovRenderContextEnable(kOvRenderShading);
  _ov_triangle t{vertex(4, 4, 255, 0, 0), vertex(60, 10, 0, 255, 0), vertex(20, 60, 0, 0, 255)};
  ovPrimDrawTri(&t);
  showFrame();
  expectGolden("gouraud_triangle");
}

}  // namespace
