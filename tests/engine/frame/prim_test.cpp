/*
 * Checks the 2D primitive drawing at two levels: the bytes written at ovPrimBuild->ptr, and the
 * pixels that reach the screen. The packet tests note the write pointer, draw, and decode what
 * lies between the old and new positions, so they depend on the fixed packet sizes of 192, 240 and
 * 288 bytes. Most of them call settle() first, because the first draw of a frame also writes an
 * environment and matrices. The picture tests draw through showDrawn and compare single pixels, a
 * golden image or both.
 */
#include "engine/frame/prim.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/frame/engine_state.h"
#include "engine/frame/render_context.h"
#include "engine/frame/texture_memory.h"
#include "tests/engine/draw_fixture.h"
#include "tools/qmbuild/graphics_file_writer.h"

namespace {

class PrimTest : public DrawTest {
 protected:
  // Position z and the texture coordinates stay 0. With w and q at 1 the perspective divide
  // changes nothing, and the default alpha of 128 is the GS's full opacity.
  static _ov_vertex vertex(float x, float y, uint32_t r, uint32_t g, uint32_t b, uint32_t a = 128) {
    _ov_vertex v{};
    v.x = x;
    v.y = y;
    v.w = 1.0f;
    v.q = 1.0f;
    v.r = r, v.g = g, v.b = b, v.a = a;
    return v;
  }
  // The corners run round the rectangle from top left through top right and bottom right to bottom
  // left, the order a triangle fan needs. Texture s is 1 along the right edge and t is 1 along the
  // bottom one.
  static _ov_quad rect(float x0, float y0, float x1, float y1, uint32_t r, uint32_t g, uint32_t b, uint32_t a = 128) {
    _ov_quad q{vertex(x0, y0, r, g, b, a), vertex(x1, y0, r, g, b, a), vertex(x1, y1, r, g, b, a),
               vertex(x0, y1, r, g, b, a)};
    q.v2.s = q.v3.s = 1.0f;
    q.v3.t = q.v4.t = 1.0f;
    return q;
  }
  // Flat colours without a texture.
  static void plainColours() { ovRenderContextDisable(kOvRenderTexture | kOvRenderShading | kOvRenderAlpha); }
  // The GIF tag of the primitive packet written at `p`.
  static GsGifTag tagAt(const uint8_t* p) {
    GsGifTag t;
    // The first 48 bytes are the UNPACK quadword and two quadwords of header, so the GIF tag is
    // the fourth quadword.
    std::memcpy(&t, p + 48, sizeof t);
    return t;
  }
  // PRIM is the 11-bit field that starts at bit 47 of the tag's low half.
  static uint32_t primOf(const GsGifTag& t) { return static_cast<uint32_t>(t.lo >> 47) & 0x7FF; }
  static float vertexZ(const uint8_t* packet, int i) {
    float z;
    // Vertices start after five quadwords and take three each, position first, so the z of vertex
    // 1 is at 80 + 48 + 8 = 136.
    std::memcpy(&z, packet + 80 + 48 * i + 8, 4);
    return z;
  }
  // Draws once so the frame's first environment and matrices are in the buffer.
  void settle() {
    _ov_line l{vertex(0, 0, 0, 0, 0), vertex(1, 1, 0, 0, 0)};
    ovPrimDrawLine(&l);
  }
};

TEST_F(PrimTest, PacketsHoldHeaderTagVerticesAndKick) {
  frame();
  beginFrameIn2D();
  settle();
  _ov_line line{vertex(1, 2, 10, 20, 30, 40), vertex(3, 4, 50, 60, 70, 80)};
  _ov_triangle tri{vertex(0, 0, 1, 1, 1), vertex(8, 0, 1, 1, 1), vertex(0, 8, 1, 1, 1)};
  _ov_quad quad = rect(0, 0, 8, 8, 1, 1, 1);
  struct Case {
    const char* name;
    void (*draw)(const void*);
    const void* prim;
    uint32_t vertices, type, bytes;
  } cases[] = {
      {"line", [](const void* p) { ovPrimDrawLine(static_cast<const _ov_line*>(p)); }, &line, 2, 1, 192},
      {"triangle", [](const void* p) { ovPrimDrawTri(static_cast<const _ov_triangle*>(p)); }, &tri, 3, 3, 240},
      {"quad", [](const void* p) { ovPrimDrawQuad(static_cast<const _ov_quad*>(p)); }, &quad, 4, 5, 288},
  };
  for (const Case& c : cases) {
    const uint8_t* at = ovPrimBuild->ptr;
    c.draw(c.prim);
    // A packet is 80 bytes up to the vertices, 48 per vertex and 16 for the closing kick: a line
    // takes 80 + 96 + 16 = 192 and a quad 80 + 192 + 16 = 288.
    ASSERT_EQ(static_cast<uint32_t>(ovPrimBuild->ptr - at), c.bytes) << c.name;
    uint32_t w[4];
    std::memcpy(w, at, 16);
    EXPECT_EQ(w[3], 0x6C038000u) << c.name << ": UNPACK 3 quadwords to TOPS + 0";
    std::memcpy(w, at + 16, 16);
    EXPECT_EQ(w[0], 2u);
    EXPECT_EQ(w[1], 1u);
    std::memcpy(w, at + 32, 16);
    EXPECT_EQ(w[0], 2 * c.vertices);
    const GsGifTag tag = tagAt(at);
    EXPECT_EQ(tag.lo & 0x7FFF, c.vertices);
    EXPECT_EQ(tag.lo >> 15 & 1, 1u) << "EOP";
    EXPECT_EQ(tag.lo >> 46 & 1, 1u) << "PRE";
    EXPECT_EQ(primOf(tag) & 7, c.type) << c.name;
    EXPECT_EQ(tag.lo >> 60, 3u) << "NREG";
    // The register list is read from the lowest digit up, one digit per quadword of a vertex: 2 is
    // ST, 1 is RGBAQ and 5 is XYZ2.
    EXPECT_EQ(tag.hi, 0x512u) << "ST, RGBAQ, XYZ2";
    std::memcpy(w, at + 64, 16);
    // The second UNPACK writes to TOPS + 3, right behind the three quadwords of the first. Its
    // count is three per vertex, so a quad gives 12 and the word 0x6C0C8003.
    EXPECT_EQ(w[3], 0x6C008003u | (3 * c.vertices) << 16) << c.name;
    std::memcpy(w, at + c.bytes - 16, 16);
    EXPECT_EQ(w[0], 0x17000000u) << c.name << ": MSCNT last";
  }
  // The vertices ride as given, colours included (the view only replaces z).
  const uint8_t* lineAt = ovPrimBuild->ptr - 288 - 240 - 192;
  uint32_t colour[4];
  // Skips the header and the first vertex, then 32 bytes of position and texture coordinates, to
  // reach the second vertex's colour at byte 160 of the line packet.
  std::memcpy(colour, lineAt + 80 + 48 + 32, 16);
  EXPECT_EQ(colour[0], 50u);
  EXPECT_EQ(colour[3], 80u);
  ovEngineEndFrame();
}

TEST_F(PrimTest, PrimCarriesTheFlagsAndTheContext) {
  frame();
  beginFrameIn2D();
  settle();
  struct Case {
    // The last column is the expected PRIM: type 1 for a line, plus 8 for shading, 16 for texture,
    // 32 for fog and 512 for the second context. With all of these set it is 569.
    uint32_t shading, texture, fog, alpha, context, prim;
  } cases[] = {
      {0, 0, 0, 0, 0, 1},      {1, 0, 0, 0, 0, 1 + 8},   {0, 1, 0, 0, 0, 1 + 16},
      {0, 0, 1, 0, 0, 1 + 32}, {0, 0, 0, 0, 1, 1 + 512}, {1, 1, 1, 0, 1, 1 + 8 + 16 + 32 + 512},
  };
  _ov_line line{vertex(0, 0, 0, 0, 0), vertex(1, 1, 0, 0, 0)};
  for (const Case& c : cases) {
    ovPrimSetShading(c.shading);
    ovPrimSetTexturing(c.texture);
    ovPrimSetFog(c.fog);
    ovPrimContext = c.context;
    const uint8_t* at = ovPrimBuild->ptr;
    ovPrimDrawLine(&line);
    EXPECT_EQ(primOf(tagAt(at)), c.prim);
  }
  // A new start-up leaves fog as it finds it.
  ovPrimSetFog(0);
  ovEngineEndFrame();
}

TEST_F(PrimTest, AlphaBringsTheOtherContextsEnvironmentFirst) {
  frame();
  beginFrameIn2D();
  plainColours();
  settle();
  const uint32_t before = ovPrimGetContext();
  ovRenderContextEnable(kOvRenderAlpha);
  const uint8_t* at = ovPrimBuild->ptr;
  _ov_line line{vertex(0, 0, 0, 0, 0), vertex(1, 1, 0, 0, 0)};
  ovPrimDrawLine(&line);
  const uint32_t now = ovPrimGetContext();
  EXPECT_EQ(now, before ^ 1u);
  // The pending packet was closed, so the environment starts after a fresh tag quadword.
  const uint8_t* env = ovPrimBuild->ptr - 192 - sizeof(_ov_render_environment);
  EXPECT_EQ(env, at + 16);
  EXPECT_EQ(std::memcmp(env, &renderEnvironment[now], sizeof(_ov_render_environment)), 0);
  _ov_render_environment copy;
  std::memcpy(&copy, env, sizeof copy);
  // The GS numbers ALPHA_1 and ALPHA_2 as 0x42 and 0x43, so the lowest address bit tells which
  // context the environment writes to.
  EXPECT_EQ(copy.alphaAddr & 1, now) << "the register of the new context";
  const uint32_t prim = primOf(tagAt(ovPrimBuild->ptr - 192));
  EXPECT_EQ(prim & 64, 64u) << "ABE";
  EXPECT_EQ(prim & 512, now ? 512u : 0u) << "CTXT";
  ovEngineEndFrame();
}

TEST_F(PrimTest, TwoDimensionalDepthRisesByOnePerPrimitive) {
  frame();
  beginFrameIn2D();
  settle();
  // Read after settle(), which has drawn a primitive of its own, so the test compares against the
  // current depth and not a fixed start value.
  const float z0 = view2D_.zbump;
  _ov_quad quad = rect(0, 0, 8, 8, 128, 128, 128);
  // The caller's depth must not survive: the four vertices of the first quad get z0 and those of
  // the second z0 + 1.
  quad.v1.z = quad.v2.z = quad.v3.z = quad.v4.z = 1234.0f;
  const uint8_t* first = ovPrimBuild->ptr;
  ovPrimDrawQuad(&quad);
  const uint8_t* second = ovPrimBuild->ptr;
  ovPrimDrawQuad(&quad);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(vertexZ(first, i), z0);
    EXPECT_EQ(vertexZ(second, i), z0 + 1.0f);
  }
  EXPECT_EQ(view2D_.zbump, z0 + 2.0f);
  ovEngineEndFrame();
}

TEST_F(PrimTest, LinesShareOnePacketClosedByAnEndTag) {
  frame();
  beginFrameIn2D();
  settle();
  // Sends off what settle() drew, so the packet under test starts at bufCur and holds nothing but
  // the two lines.
  ovPrimSendBuffers();
  const int tasksBefore = tasksOn(1);
  uint8_t* packet = ovPrimBuild->bufCur;
  _ov_line line{vertex(0, 0, 0, 0, 0), vertex(1, 1, 0, 0, 0)};
  ovPrimDrawLine(&line);
  ovPrimDrawLine(&line);
  EXPECT_EQ(tasksOn(1), tasksBefore) << "nothing queued while the packet is open";
  ovPrimSendBuffers();
  ASSERT_EQ(tasksOn(1), tasksBefore + 1);
  const _ov_dma_task& task = ovDmaBuild->dma[ovDmaBuild->numTasks - 1];
  EXPECT_EQ(task.dmaAdr, busAddr(packet));
  _sceDmaTag tag;
  std::memcpy(&tag, packet, sizeof tag);
  EXPECT_EQ(tag.id, kDmaEnd);
  // Two lines make 384 bytes or 24 quadwords. The tag's own quadword is not counted, and the data
  // begins 16 bytes after it.
  EXPECT_EQ(tag.qwc, 2 * 192 / 16);
  EXPECT_EQ(tag.next, busAddr(packet + 16));
  EXPECT_EQ(tag.p[0], 0u);
  EXPECT_EQ(tag.p[1], 0u);
  // A send with nothing drawn queues nothing.
  ovPrimSendBuffers();
  EXPECT_EQ(tasksOn(1), tasksBefore + 1);
  ovEngineEndFrame();
}

TEST_F(PrimTest, WhatDoesNotFitIsDroppedSilently) {
  ovEngineSetPrimBufferLimit(2048);
  frame();
  beginFrameIn2D();
  _ov_quad quad = rect(0, 0, 8, 8, 128, 128, 128);
  // Twenty quads would need 5760 bytes, more than the limit leaves room for, so the later draws
  // hit the full buffer. A quad is written whole or not at all, which leaves a gap of less than
  // 288 bytes at the end.
  for (int i = 0; i < 20; ++i) ovPrimDrawQuad(&quad);
  EXPECT_LT(ovPrimBuild->ptr, ovPrimBuild->bufEnd);
  EXPECT_GT(ovPrimBuild->ptr + 288, ovPrimBuild->bufEnd) << "filled as far as whole packets go";
  const uint8_t* full = ovPrimBuild->ptr;
  ovPrimDrawQuad(&quad);
  EXPECT_EQ(ovPrimBuild->ptr, full);
  EXPECT_TRUE(lines().empty());
  ovEngineEndFrame();
}

// Pictures, 64 x 64 at the screen's corner.

TEST_F(PrimTest, GouraudTriangle) {
  showDrawn([] {
    ovRenderContextDisable(kOvRenderTexture);
    ovRenderContextEnable(kOvRenderShading);
    _ov_triangle t{vertex(4, 4, 255, 0, 0), vertex(60, 10, 0, 255, 0), vertex(20, 60, 0, 0, 255)};
    ovPrimDrawTri(&t);
  });
  // The pixel is packed as red, green, blue from the top, so the shift leaves red and the mask
  // leaves green above blue.
  const uint32_t corner = screenPixel(5, 5);
  EXPECT_GT(corner >> 16, 0xE0u) << "near the red corner";
  EXPECT_LT(corner & 0xFFFF, 0x1010u);
  expectGolden("gouraud_triangle");
}

TEST_F(PrimTest, ShadedLine) {
  showDrawn([] {
    ovRenderContextDisable(kOvRenderTexture);
    ovRenderContextEnable(kOvRenderShading);
    _ov_line l{vertex(2, 60, 255, 255, 255), vertex(61, 3, 255, 0, 0)};
    ovPrimDrawLine(&l);
  });
  expectGolden("shaded_line");
}

// The colour the textured pictures give index i.
GfxColour indexColour(uint32_t i) {
  // Red equals the index, so no two entries share a colour. Blue wraps at 256: index 10 gives 10,
  // 245 and 370 - 256 = 114.
  return {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 37), 255};
}

TEST_F(PrimTest, IndexedTexturesShowIndexIAsColourI) {
  for (const uint16_t bits : {4, 8}) {
    SCOPED_TRACE(bits);
    // 64 x 64 texels in blocks of one index: 16 x 16 blocks of 16 indices, or 4 x 4 blocks of 256.
    const uint32_t block = bits == 4 ? 16 : 4, across = 64 / block, colours = bits == 4 ? 16 : 256;
    std::vector<uint8_t> indices(64 * 64);
    // Blocks are numbered row by row. At 8 bits, texel (5, 9) is in block column 1 and row 2, so
    // its index is 2 * 16 + 1 = 33.
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 64; ++x) indices[y * 64 + x] = static_cast<uint8_t>((y / block) * across + x / block);
    std::vector<GfxColour> palette;
    for (uint32_t i = 0; i < colours; ++i) palette.push_back(indexColour(i));
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(gfxWriteIndexed(64, 64, bits, indices, palette, {}, file, &error)) << error;
    auto* image = static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(file.size()), "test", 0));
    std::memcpy(image, file.data(), file.size());
    _FS_BITMAP b;
    std::memcpy(&b, image, sizeof b);
    // The header copy points into image, where the pixels follow the 64-byte header and the
    // palette follows the pixels. The block must therefore outlive the drawing and is freed at the
    // end of the pass.
    b.pixdata = busAddr(image + 64);
    b.coldata = busAddr(image + 64 + fsBitmapPaletteOffset(fsBitmapPixelBytes(64, 64, bits)));
    showDrawn([&] {
      ovDisplaySetActiveTexture(ovTextureLoadTextureMem(&b));
      // The quad is as large as the texture, so one texel covers one pixel, and a vertex colour of
      // 128 leaves the texel's colour unchanged.
      _ov_quad q = rect(0, 0, 64, 64, 128, 128, 128);
      ovPrimDrawQuad(&q);
    });
    for (uint32_t i = 0; i < colours; ++i) {
      // Samples the middle of the block, away from its edges: index 33 at 8 bits is read at x = 1
      // * 4 + 2 = 6 and y = 2 * 4 + 2 = 10.
      const uint32_t x = (i % across) * block + block / 2, y = (i / across) * block + block / 2;
      const GfxColour c = indexColour(i);
      ASSERT_EQ(screenPixel(x, y), uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b) << "index " << i;
    }
    expectGolden(bits == 4 ? "texture_4bit" : "texture_8bit");
    x_free(image);
  }
}

TEST_F(PrimTest, AlphaQuadBlendsOverTheBackground) {
  showDrawn([] {
    plainColours();
    _ov_quad under = rect(8, 8, 40, 40, 255, 0, 0);
    ovPrimDrawQuad(&under);
    ovRenderContextEnable(kOvRenderAlpha);
    _ov_quad over = rect(24, 24, 56, 56, 0, 255, 0, 64);  // half of full (128)
    ovPrimDrawQuad(&over);
    ovRenderContextDisable(kOvRenderAlpha);
  });
  EXPECT_EQ(screenPixel(16, 16), 0xFF0000u);
  // The blend is (source - destination) * alpha / 128 + destination, rounded down. With alpha 64,
  // green rises from 0 to 127 and red falls from 255 to 127, both 0x7F.
  EXPECT_EQ(screenPixel(32, 32), 0x7F7F00u) << "half green over red";
  EXPECT_EQ(screenPixel(48, 48), 0x007F40u) << "half green over the background (0, 0, 128)";
  expectGolden("alpha_quad");
}

TEST_F(PrimTest, LaterTwoDimensionalQuadCoversAnEarlierOne) {
  showDrawn([] {
    plainColours();
    _ov_quad first = rect(4, 4, 44, 44, 255, 255, 0);
    _ov_quad second = rect(20, 20, 60, 60, 0, 255, 255);
    first.v1.z = first.v2.z = first.v3.z = first.v4.z = 1.0e6f;  // the view decides depth, not the caller
    ovPrimDrawQuad(&first);
    ovPrimDrawQuad(&second);
  });
  EXPECT_EQ(screenPixel(10, 10), 0xFFFF00u);
  // This pixel lies in both quads. The second was drawn at a depth one higher, so it wins although
  // the first asked for a z of a million.
  EXPECT_EQ(screenPixel(30, 30), 0x00FFFFu);
  expectGolden("later_quad_covers");
}

}  // namespace
