// The GS state that the render setters choose: the register values that reach
// the GS and what they draw. The draw environments serve the 3D pipeline
// (material 0 in context 1, material 1 in context 2); the render environments
// serve the 2D primitives.
#include <cstring>
#include <string>
#include <vector>

#include "engine/frame/draw_env.h"
#include "engine/frame/prim.h"
#include "engine/frame/render_context.h"
#include "engine/frame/texture_memory.h"
#include "platform/gs/registers.h"
#include "platform/kernel/bus.h"
#include "tests/engine/geo_fixture.h"
#include "tools/qmbuild/graphics_file_writer.h"

namespace render_state_test {
namespace {

constexpr uint32_t kBackground = 0x000080;

class RenderStateTest : public GeoTest {
 protected:
  // A graphics file in engine memory; its bitmap header with the pixels' address.
  _FS_BITMAP* image(uint32_t width, uint32_t height, int bits, const std::vector<GfxColour>& pixels) {
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(gfxWriteDirect(width, height, bits, pixels, {}, file, &error)) << error;
    auto* bytes = static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(file.size()), "render state test", 0));
    images_.push_back(bytes);
    std::memcpy(bytes, file.data(), file.size());
    auto* b = reinterpret_cast<_FS_BITMAP*>(bytes);
    b->pixdata = busAddr(bytes + sizeof(_FS_BITMAP));
    return b;
  }
  void TearDown() override {
    for (void* p : images_) x_free(p);
    images_.clear();
    GeoTest::TearDown();
  }

  // Draws in a full-screen 2D view in several frames in a row and stops with
  // one of them on the screen (the display runs a frame or two behind).
  template <typename Draw>
  void show2D(Draw draw) {
    for (int i = 0; i < 4; ++i) {
      ovEngineBeginFrame();
      ovDisplayCreateView2D(&view2D_, 0, 0, 640, 448, kOvViewAspect, 0.5f);
      ovDisplayActivateView(&view2D_);
      draw();
      ovEngineEndFrame();
    }
    ovEngineBeginFrame();
    ovEngineEndFrame();
  }

  static _ov_vertex vertex(float x, float y, float s, float t, uint32_t r, uint32_t g, uint32_t b) {
    _ov_vertex v{};
    v.x = x, v.y = y, v.w = 1.0f;
    v.s = s, v.t = t, v.q = 1.0f;
    v.r = r, v.g = g, v.b = b, v.a = 128;
    return v;
  }
  // A quad from (x0, y0) to (x1, y1) with s, t from 0 to (s1, t1).
  static _ov_quad quad(float x0, float y0, float x1, float y1, uint32_t rgb, float s1 = 1, float t1 = 1) {
    const uint32_t r = rgb >> 16, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    return {vertex(x0, y0, 0, 0, r, g, b), vertex(x1, y0, s1, 0, r, g, b), vertex(x1, y1, s1, t1, r, g, b),
            vertex(x0, y1, 0, t1, r, g, b)};
  }

  // A tile per material, the first left of the second, textured with `file` (s, t over the tile).
  static GeoMesh twoTiles(float half, const std::vector<uint8_t>& file) {
    GeoMesh mesh;
    for (int m = 0; m < 2; ++m) {
      GeoMaterial material = geoTileMesh(half).materials[0];
      material.bitmap = file;
      for (GeoVertex& v : material.runs[0].vertices) {
        v.s = v.pos[0] > 0 ? 1.0f : 0.0f;
        v.t = v.pos[1] > 0 ? 1.0f : 0.0f;
        v.pos[0] += (m == 0 ? -1.5f : 1.5f) * half;
      }
      mesh.materials.push_back(material);
    }
    return mesh;
  }

  _ov_view view2D_{};

 private:
  std::vector<void*> images_;
};

// TEST: ATE bit 0, ATST 1-3, AREF 4-11, AFAIL 12-13, DATE 14, DATM 15, ZTE 16, ZTST 17-18.
template <typename Case>
uint64_t testValue(const Case& c) {
  return c.ate | uint64_t{c.atst} << 1 | uint64_t{c.aref} << 4 | uint64_t{c.afail} << 12 | uint64_t{c.date} << 14 |
         uint64_t{c.datm} << 15 | uint64_t{c.zte} << 16 | uint64_t{c.ztst} << 17;
}

// The pixel test of each context, as the game sets it before drawing an object: it
// is the TEST of the very next packet sent, reaches the GS's register and decides
// which tiles are drawn.
TEST_F(RenderStateTest, DefaultPixelTestsReachTheNextPacketAndDecideWhatIsDrawn) {
  struct Case {
    const char* what;
    uint32_t ate, atst, aref, afail, date, datm, zte, ztst;  // context 1; context 2 gets the next case's
    uint8_t alpha;                                           // the tile's vertex alpha
    bool drawn;
  };
  const Case cases[] = {
      {"depth test never", 0, 0, 0, 0, 0, 0, 1, 0, 128, false},
      {"depth test always", 0, 0, 0, 0, 0, 0, 1, 1, 128, true},
      {"alpha greater than 100, alpha 101", 1, 6, 100, 0, 0, 0, 1, 2, 101, true},
      {"alpha greater than 100, alpha 100", 1, 6, 100, 0, 0, 0, 1, 2, 100, false},
      {"alpha greater than 200, alpha 201", 1, 6, 200, 0, 0, 0, 1, 2, 201, true},
      {"alpha greater than 200, alpha 200", 1, 6, 200, 0, 0, 0, 1, 2, 200, false},
      {"alpha test never, failing pixels reach the frame only", 1, 0, 0, 1, 0, 0, 1, 1, 128, true},
      // The cleared frame's alpha is 0.
      {"destination alpha 0 passes", 0, 0, 0, 0, 1, 0, 1, 1, 128, true},
      {"destination alpha 1 passes", 0, 0, 0, 0, 1, 1, 1, 1, 128, false},
  };
  std::vector<GfxColour> white(4, GfxColour{255, 255, 255, 255});
  std::vector<uint8_t> file;
  ASSERT_TRUE(gfxWriteDirect(2, 2, 32, white, {}, file, nullptr));
  for (const Case& c1 : cases) {
    const Case& c2 = cases[(&c1 - cases + 1) % std::size(cases)];
    SCOPED_TRACE(testing::Message() << "context 1: " << c1.what << "; context 2: " << c2.what);
    GeoMesh mesh = twoTiles(30, file);
    for (int m = 0; m < 2; ++m)
      for (GeoVertex& v : mesh.materials[m].runs[0].vertices) v.rgba[3] = m == 0 ? c1.alpha : c2.alpha;
    void* block = load(mesh);
    for (int f = 0; f < 3; ++f) {
      beginFrame3D(0, 0, 400);
      ovSetDefaultTestEnv1(c1.ate, c1.atst, c1.aref, c1.afail, c1.date, c1.datm, c1.zte, c1.ztst);
      ovSetDefaultTestEnv2(c2.ate, c2.atst, c2.aref, c2.afail, c2.date, c2.datm, c2.zte, c2.ztst);
      const _DrawEnv* sent1 = drawEnvPtr1;
      const _DrawEnv* sent2 = drawEnvPtr2;
      ovEngineDrawGeometry(block);
      ASSERT_EQ(drawEnvPtr1, sent1 + 1);
      ASSERT_EQ(drawEnvPtr2, sent2 + 1);
      EXPECT_EQ(sent1->gs_draw.test.data, testValue(c1));
      EXPECT_EQ(sent2->gs_draw.test.data, testValue(c2));
      EXPECT_EQ(defaultEnv1.gs_draw.test.data, sent1->gs_draw.test.data) << "the default keeps it for later packets";
      ovEngineEndFrame();
    }
    ovEngineBeginFrame();  // runs the last frame's tasks
    EXPECT_EQ(gsRegs().reg[GS_TEST_1], testValue(c1));
    EXPECT_EQ(gsRegs().reg[GS_TEST_2], testValue(c2));
    ovEngineEndFrame();
    frame();
    const uint32_t tile1 = pixelAt(-45, 0, 400), tile2 = pixelAt(45, 0, 400);
    EXPECT_EQ(tile1, c1.drawn ? 0xFFFFFFu : kBackground);
    EXPECT_EQ(tile2, c2.drawn ? 0xFFFFFFu : kBackground);
  }
}

// Texture filtering of each context: MMIN and MMAG of TEX1 in the current
// packet and the GS register; magnified, a nearest tile shows its texels and a
// bilinear one blends them.
TEST_F(RenderStateTest, DefaultMinMagFiltersReachTheGsAndChooseTheMagnification) {
  struct Case {
    uint32_t min1, mag1, min2, mag2;
  };
  const Case cases[] = {{0, 0, 1, 1}, {1, 1, 0, 0}, {5, 0, 2, 1}};
  // Black left column, white right column: across a tile s runs from 0 to 1.
  const std::vector<GfxColour> texels = {{0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}};
  std::vector<uint8_t> file;
  ASSERT_TRUE(gfxWriteDirect(2, 2, 32, texels, {}, file, nullptr));
  void* block = load(twoTiles(40, file));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "min/mag " << c.min1 << "/" << c.mag1 << ", " << c.min2 << "/" << c.mag2);
    const uint64_t tex1[2] = {uint64_t{c.mag1} << 5 | uint64_t{c.min1} << 6,
                              uint64_t{c.mag2} << 5 | uint64_t{c.min2} << 6};
    for (int f = 0; f < 3; ++f) {
      beginFrame3D(0, 0, 400);
      ovSetDefaultMinMagFilter1(c.min1, c.mag1);
      ovSetDefaultMinMagFilter2(c.min2, c.mag2);
      EXPECT_EQ(drawEnvPtr1->gs_tex.tex1.data, tex1[0]) << "the current packet follows the default";
      EXPECT_EQ(drawEnvPtr2->gs_tex.tex1.data, tex1[1]);
      EXPECT_EQ(drawEnvPtr1->gs_tex.tex1.addr, uint64_t{GS_TEX1_1});
      EXPECT_EQ(drawEnvPtr2->gs_tex.tex1.addr, uint64_t{GS_TEX1_2});
      ovEngineDrawGeometry(block);
      ovEngineEndFrame();
    }
    ovEngineBeginFrame();
    EXPECT_EQ(gsRegs().reg[GS_TEX1_1], tex1[0]);
    EXPECT_EQ(gsRegs().reg[GS_TEX1_2], tex1[1]);
    ovEngineEndFrame();
    frame();
    // Three eighths and five eighths across each tile (tiles centred at x -60 and 60).
    const uint32_t mag[2] = {c.mag1, c.mag2};
    for (int t = 0; t < 2; ++t) {
      const float centre = t == 0 ? -60.0f : 60.0f;
      const uint32_t left = pixelAt(centre - 10, 0, 400), right = pixelAt(centre + 10, 0, 400);
      if (mag[t] == 0) {
        EXPECT_EQ(left, 0x000000u) << "tile " << t << ": nearest, the black texel";
        EXPECT_EQ(right, 0xFFFFFFu) << "tile " << t << ": nearest, the white texel";
      } else {
        EXPECT_GT(left & 0xFF, 0u) << "tile " << t << ": bilinear, some white";
        EXPECT_LT(right & 0xFF, 0xFFu) << "tile " << t << ": bilinear, some black";
        EXPECT_LT(left & 0xFF, right & 0xFF) << "tile " << t;
      }
    }
  }
}

// A 16 x 16 texture of four quadrants, drawn on a 64 x 64 quad with s and t
// running to 2: repeating shows the top-left quadrant again at (40, 40),
// clamping shows the last column or row there.
TEST_F(RenderStateTest, WrapModesOfTwoDimensionalDrawsReachClampAndRepeatOrClampTheTexture) {
  constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
  std::vector<GfxColour> texels;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint32_t c = y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kWhite);
      texels.push_back({static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 255});
    }
  }
  _FS_BITMAP* bitmap = image(16, 16, 32, texels);
  struct Case {
    uint32_t wrapS, wrapT;
    uint64_t clamp;
    uint32_t at40x40, at40x8, at8x40;
  };
  const Case cases[] = {
      {0, 0, 0, kRed, kRed, kRed},
      {1, 0, 1, kGreen, kGreen, kRed},
      {0, 1, 4, kBlue, kRed, kBlue},
      {1, 1, 5, kWhite, kGreen, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wrap S " << c.wrapS << ", T " << c.wrapT);
    uint32_t context = 0;
    show2D([&] {
      ovRenderContextEnable(kOvRenderTexture);
      ovRenderContextDisable(kOvRenderShading | kOvRenderAlpha);
      ovRenderSetWrapS(c.wrapS);
      ovRenderSetWrapT(c.wrapT);
      ovDisplaySetActiveTexture(ovTextureLoadTextureMem(bitmap));
      const _ov_quad q = quad(0, 0, 64, 64, 0x808080, 2, 2);
      ovPrimDrawQuad(&q);
      context = ovPrimGetContext();
    });
    EXPECT_EQ(renderEnvironment[0].clamp, c.clamp);
    EXPECT_EQ(renderEnvironment[1].clamp, c.clamp);
    EXPECT_EQ(gsRegs().reg[GS_CLAMP_1 + context], c.clamp);
    EXPECT_EQ(screenPixel(8, 8), kRed);
    EXPECT_EQ(screenPixel(40, 40), c.at40x40);
    EXPECT_EQ(screenPixel(40, 8), c.at40x8);
    EXPECT_EQ(screenPixel(8, 40), c.at8x40);
  }
  // Each setter takes two bits and leaves the other mode's.
  ovRenderSetWrapS(2);
  ovRenderSetWrapT(3);
  EXPECT_EQ(renderEnvironment[1].clamp, 2u | 3u << 2);
  ovRenderSetWrapS(7);
  EXPECT_EQ(renderEnvironment[1].clamp, 3u | 3u << 2);
  ovRenderSetWrapT(4);
  EXPECT_EQ(renderEnvironment[1].clamp, 3u);
}

// Two overlapping flat quads, the second at the first's depth or behind it:
// the depth test of the 2D primitives decides the overlap.
TEST_F(RenderStateTest, DepthTestsOfTwoDimensionalDrawsDecideTheOverlap) {
  constexpr uint32_t kFirst = 0xFFFF00, kSecond = 0x00FFFF;
  struct Case {
    _ov_render_function function;
    float secondDepth;  // relative to the first quad's
    uint64_t test;
    uint32_t firstOnly, overlap;
  };
  const Case cases[] = {
      {NEVER, 0, 0x10000, kBackground, kBackground}, {GEQUAL, 0, 0x50000, kFirst, kSecond},
      {GEQUAL, -1, 0x50000, kFirst, kFirst},         {GREATER, 0, 0x70000, kFirst, kFirst},
      {ALWAYS, -1, 0x30000, kFirst, kSecond},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "function " << int{c.function} << ", second at " << c.secondDepth);
    uint32_t context = 0;
    show2D([&] {
      ovRenderContextDisable(kOvRenderTexture | kOvRenderShading | kOvRenderAlpha);
      ovRenderContextSetFunc(kOvRenderZTest, c.function);
      ovRenderContextEnable(kOvRenderZTest);
      const _ov_quad first = quad(4, 4, 44, 44, kFirst);
      ovPrimDrawQuad(&first);
      view2D_.zbump += c.secondDepth - 1.0f;  // back to the first quad's depth, or behind it
      const _ov_quad second = quad(20, 20, 60, 60, kSecond);
      ovPrimDrawQuad(&second);
      context = ovPrimGetContext();
    });
    EXPECT_EQ(renderEnvironment[0].test, c.test);
    EXPECT_EQ(gsRegs().reg[GS_TEST_1 + context], c.test);
    EXPECT_EQ(screenPixel(10, 10), c.firstOnly);
    EXPECT_EQ(screenPixel(30, 30), c.overlap);
    EXPECT_EQ(screenPixel(50, 50), c.function == NEVER ? kBackground : kSecond);
  }
}

}  // namespace

}  // namespace render_state_test
