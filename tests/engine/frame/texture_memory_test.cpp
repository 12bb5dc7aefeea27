/*
 * Checks how the texture manager lays out GS memory, queues uploads and recycles a ring of 2944
 * blocks between kOvTextureMemBottom and kOvTextureMemTop. A fresh load claims blocks at
 * ovTextureBasePtr, fills a _ov_texture_setup and queues its DMA chain on channel 2; the tests
 * find that setup again through the task addresses in ovDmaBuild. The returned handle sits inside
 * the setup, so it belongs to the frame that made it. Uploads run when the next frame begins, so
 * checks of stored pixels go one frame further. Manager state is global, which is why a test that
 * switches the cache off also switches it on again.
 */
#include "engine/frame/texture_memory.h"

#include <gtest/gtest.h>

#include "engine/frame/draw_env.h"
#include "engine/frame/prim.h"
#include "engine/frame/render_context.h"
#include "tests/engine/draw_fixture.h"
#include "rigs/heap_guard.h"
#include "tools/qmbuild/graphics_file_writer.h"

namespace {

using TextureMemoryTest = DrawTest;

// BITBLTBUF: DBP bits 32-45, DBW 48-53, DPSM 56-61.
uint64_t bitbltbufOf(uint32_t dbp, uint32_t dbw, uint32_t dpsm) {
  // The operands are widened before the shift, because shifting a 32-bit value by 32 or more is
  // undefined.
  return uint64_t{dbp} << 32 | uint64_t{dbw} << 48 | uint64_t{dpsm} << 56;
}

struct LayoutCase {
  uint32_t width, height, bits;
  // Sizes and offsets count GS blocks of 256 bytes. For 256 x 256 at 8 bits the pixels are 65536
  // bytes, 256 blocks, and the 256 four-byte colours are 1024 bytes, 4 blocks, which gives 260.
  // Without a palette, paletteOffset equals blocks.
  uint32_t blocks, paletteOffset, pixelMode;
};

TEST_F(TextureMemoryTest, LayoutPutsThePaletteInTheLastBlocks) {
  const LayoutCase cases[] = {
      {256, 256, 8, 260, 256, 0x13},  // four palette blocks after 256
      {64, 64, 4, 18, 16, 0x14},      // rows rounded to 128
      {128, 32, 8, 32, 24, 0x13},     // the palette fits in the unused half page
      {16, 16, 32, 8, 8, 0},
      {64, 64, 16, 32, 32, 2},
      {16, 128, 8, 64 + 4, 64, 0x13},  // narrow and taller than a page: whole pages wide
  };
  for (const LayoutCase& c : cases) {
    _ov_texture_configure config{};
    config.bitsPerPixel = c.bits;
    config.width = c.width;
    config.height = c.height;
    ASSERT_TRUE(ovTextureConfigure(&config));
    EXPECT_EQ(config.blockSize, c.blocks) << c.width << "x" << c.height << "x" << c.bits;
    EXPECT_EQ(config.paletteOffset, c.paletteOffset) << c.width << "x" << c.height << "x" << c.bits;
    EXPECT_EQ(config.pixelMode, c.pixelMode);
  }
  _ov_texture_configure z{};
  // A non-zero bitsPerPixelZ asks for a depth buffer as well; the cases above leave it at zero.
  z.bitsPerPixel = z.bitsPerPixelZ = 32;
  z.width = 64;
  z.height = 48;  // 64 x 64 rows: 64 blocks, the depth a page-rounded copy after it
  ASSERT_TRUE(ovTextureConfigure(&z));
  EXPECT_EQ(z.zbufferOffset, 64u);
  EXPECT_EQ(z.blockSize, 128u);
}

TEST_F(TextureMemoryTest, LargeImageUploadsInTwoChunksEndingInRefe) {
  frame();
  ovEngineBeginFrame();
  // 512 x 512 at 16 bits is 524288 bytes, 16 more than the 524272 one chunk holds. This is the
  // smallest possible overflow: the second chunk carries a single quadword.
  _FS_BITMAP b = bitmap(512, 512, 16);
  ov_texture_handle* h = ovTextureLoadTextureMem(&b);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(tasksOn(2), 1) << "no palette";
  // With no palette the load queued one task, so the newest task points at the start of the setup.
  const auto* s = static_cast<const _ov_texture_setup*>(busPtr(ovDmaBuild->dma[ovDmaBuild->numTasks - 1].dmaAdr));
  EXPECT_EQ(&s->handle, h);
  EXPECT_EQ(s->tag0.id, kDmaCnt);
  EXPECT_EQ(s->tag0.qwc, 6);
  EXPECT_EQ(s->tag1.id, kDmaRef);
  // 524272 bytes are 0x7FFF quadwords, the largest count that fits the 15-bit loop field of a GIF
  // tag. The pixels are referenced where they lie, not copied into the chain, so they must stay in
  // place until the upload has run.
  EXPECT_EQ(s->tag1.qwc * 16u, 524272u);
  EXPECT_EQ(s->tag1.next, b.pixdata);
  EXPECT_EQ(s->tag12.id, kDmaCnt);
  // The low 15 bits of a GIF tag are its loop count, which must agree with the one quadword that
  // tag2 transfers.
  EXPECT_EQ(s->giftag2.lo & 0x7FFF, 1u);
  EXPECT_EQ(s->tag2.id, kDmaRefe);
  EXPECT_EQ(s->tag2.qwc * 16u, 16u);
  EXPECT_EQ(s->tag2.next, b.pixdata + 524272u);
  for (const _sceDmaTag* t : {&s->tag0, &s->tag1, &s->tag12, &s->tag2}) {
    EXPECT_EQ(t->p[0], 0u);
    EXPECT_EQ(t->p[1], 0u);
  }
  EXPECT_EQ(s->bitbltbuf.data >> 32 & 0x3FFF, kOvTextureMemBottom);
  // The buffer width is in units of 64 pixels: 512 / 64 = 8.
  EXPECT_EQ(s->bitbltbuf.data >> 48 & 0x3F, 8u);
  EXPECT_EQ(s->trxreg.data, uint64_t{512} | uint64_t{512} << 32);
  // width2 and height2 are base-two logarithms: 2 to the power 9 is 512.
  EXPECT_EQ(h->width2, 9);
  EXPECT_EQ(h->height2, 9);
  EXPECT_EQ(b.deviceInfo[0], 9u) << "kept in the bitmap for later loads";
  ovEngineEndFrame();
}

TEST_F(TextureMemoryTest, IndexedLoadQueuesPixelsThenPaletteAndFillsTheHandle) {
  frame();
  ovEngineBeginFrame();
  _FS_BITMAP b = bitmap(256, 256, 8);
  ov_texture_handle* h = ovTextureLoadTextureMem(&b);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(tasksOn(2), 2);
  // Two tasks were queued, pixels first, so the setup starts at the last but one. The palette's
  // chain begins at ptag0 inside the same setup, and the last task points there.
  const auto* s = static_cast<const _ov_texture_setup*>(busPtr(ovDmaBuild->dma[ovDmaBuild->numTasks - 2].dmaAdr));
  EXPECT_EQ(busAddr(&s->ptag0), ovDmaBuild->dma[ovDmaBuild->numTasks - 1].dmaAdr);
  // The 256 colours go up as a 16 x 16 rectangle of four bytes each: 1024 bytes, the 64 quadwords
  // in ptag1.
  EXPECT_EQ(s->ptrxreg.data, uint64_t{16} | uint64_t{16} << 32);
  EXPECT_EQ(s->ptag1.id, kDmaRefe);
  EXPECT_EQ(s->ptag1.qwc, 64);
  EXPECT_EQ(s->ptag1.next, b.coldata);
  EXPECT_EQ(h->texAdr, kOvTextureMemBottom);
  EXPECT_EQ(h->palAdr, kOvTextureMemBottom + 256);
  EXPECT_EQ(h->bufWidth, 4);
  EXPECT_EQ(h->texType, 0x13);
  EXPECT_EQ(h->flags, 1);
  EXPECT_EQ(h->texData, b.pixdata);
  // The cursor moves past pixels and palette together, 256 + 4 blocks.
  EXPECT_EQ(ovTextureBasePtr, kOvTextureMemBottom + 260);
  ovEngineEndFrame();
}

// 24 bits: format PSMCT24 in the 32-bit page layout (64 x 32 pixels a page),
// three bytes a pixel in the upload, so the first 0x7FFF0-byte chunk ends
// inside a pixel; no palette.
TEST_F(TextureMemoryTest, TwentyFourBitTexturesUploadThreeBytesAPixel) {
  const LayoutCase layouts[] = {
      {64, 64, 24, 64, 64, 1},
      {16, 16, 24, 8, 8, 1},          // rows rounded to 32
      {16, 128, 24, 128, 128, 1},     // narrow and taller than a page: a whole page wide
      {512, 352, 24, 2816, 2816, 1},  // two chunks
  };
  for (const LayoutCase& c : layouts) {
    _ov_texture_configure config{};
    config.bitsPerPixel = c.bits;
    config.width = c.width;
    config.height = c.height;
    ASSERT_TRUE(ovTextureConfigure(&config));
    EXPECT_EQ(config.blockSize, c.blocks) << c.width << "x" << c.height;
    EXPECT_EQ(config.paletteOffset, c.paletteOffset) << c.width << "x" << c.height;
    EXPECT_EQ(config.pixelMode, c.pixelMode);
    // The upload size uses the real width and height, while blockSize uses rounded ones: 16 x 16
    // sends 768 bytes yet occupies 8 blocks.
    EXPECT_EQ(config.dmaSize, c.width * c.height * 3) << c.width << "x" << c.height;
    EXPECT_EQ(config.numDma, c.width * c.height * 3 > kOvTextureChunkBytes ? 2u : 1u) << c.width << "x" << c.height;
  }

  frame();
  ovEngineBeginFrame();
  // 512 x 352 covers 8 x 11 pages of 32 blocks, 2816 in all, which still fits the ring's 2944. Its
  // 540672 bytes need two chunks: 524272 and then 16400, or 1025 quadwords.
  _FS_BITMAP b = bitmap(512, 352, 24);
  const ov_texture_handle* h = ovTextureLoadTextureMem(&b);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(tasksOn(2), 1) << "no palette";
  const auto* s = static_cast<const _ov_texture_setup*>(busPtr(ovDmaBuild->dma[ovDmaBuild->numTasks - 1].dmaAdr));
  EXPECT_EQ(s->bitbltbuf.data, bitbltbufOf(kOvTextureMemBottom, 8, 1));
  EXPECT_EQ(s->trxreg.data, uint64_t{512} | uint64_t{352} << 32);
  EXPECT_EQ(s->tag1.id, kDmaRef);
  EXPECT_EQ(s->tag1.qwc, 0x7FFF);
  EXPECT_EQ(s->tag1.next, b.pixdata);
  EXPECT_EQ(s->giftag1.lo & 0x7FFF, 0x7FFFu);
  EXPECT_EQ(s->tag2.id, kDmaRefe);
  EXPECT_EQ(s->tag2.qwc * 16u, 512u * 352 * 3 - 0x7FFF0);
  EXPECT_EQ(s->tag2.next, b.pixdata + 0x7FFF0);
  EXPECT_EQ(s->giftag2.lo & 0x7FFF, s->tag2.qwc);
  EXPECT_EQ(h->texType, 1);
  EXPECT_EQ(h->bufWidth, 8);
  EXPECT_EQ(h->width2, 9);
  // A height that is no power of two is rounded down: 352 gives 8, for 256.
  EXPECT_EQ(h->height2, 8);
  EXPECT_EQ(h->palAdr, 0u);
  EXPECT_EQ(h->texData, b.pixdata);
  EXPECT_EQ(ovTextureBasePtr, kOvTextureMemBottom + 2816);
  // Taken while the frame is open, because the handle lives in this frame's setup and the ring
  // starts again with the next frame.
  const uint32_t at = h->texAdr;
  ovEngineEndFrame();
  ovEngineBeginFrame();  // runs the upload
  std::vector<uint8_t> stored(512 * 352 * 3);
  // Reads back with the same buffer width (8) and format (1) as the upload; other values would
  // address the blocks in a different order.
  ASSERT_TRUE(gsReadRect({at, 8, 1, 0, 0, 512, 352}, stored.data(), stored.size()));
  EXPECT_EQ(std::memcmp(stored.data(), busPtr(b.pixdata), stored.size()), 0) << "every pixel, byte for byte";

  // A 24-bit render target with depth: the depth follows the picture's page-rounded blocks.
  ov_texture_handle* target = ovTextureCreateRenderBuffer(64, 32, 24, 1);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->texType, 1);
  // 64 x 32 is exactly one page, so the depth starts 32 blocks on and the pair takes 64.
  EXPECT_EQ(target->zBuffAddr, target->texAdr + 32);
  EXPECT_EQ(ovTextureBasePtr, target->texAdr + 64);
  ovEngineEndFrame();
}

// A 24-bit texture of 8 x 8 blocks, one colour each, shows each block's colour.
TEST_F(TextureMemoryTest, TwentyFourBitTextureShowsItsColours) {
  // The blue value alone differs for each of the 64 blocks, so a misplaced block cannot pass.
  // Block (1, 2) is red 39, green 191, blue 68.
  auto colour = [](uint32_t bx, uint32_t by) {
    return GfxColour{static_cast<uint8_t>(32 * bx + 7), static_cast<uint8_t>(255 - 32 * by),
                     static_cast<uint8_t>(4 * (8 * by + bx)), 255};
  };
  std::vector<GfxColour> pixels;
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) pixels.push_back(colour(x / 8, y / 8));
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(gfxWriteDirect(64, 64, 24, pixels, {}, file, &error)) << error;
  auto* image = static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(file.size()), "test", 0));
  std::memcpy(image, file.data(), file.size());
  _FS_BITMAP b;
  std::memcpy(&b, image, sizeof b);
  // The stored pixdata is replaced by the bus address just behind the header, since the DMA tags
  // take a bus address.
  b.pixdata = busAddr(image + sizeof b);
  ASSERT_EQ(b.bitsPerPixel, 24);
  showDrawn([&] {
    ovRenderContextEnable(kOvRenderTexture);
    ovDisplaySetActiveTexture(ovTextureLoadTextureMem(&b));
    _ov_quad q{};
    // The quad covers 64 x 64 pixels with texture coordinates 0 to 1, so one texel falls on one
    // pixel. A vertex colour of 128 counts as 1.0 when the GS modulates, leaving the texels
    // unchanged.
    _ov_vertex* v[4] = {&q.v1, &q.v2, &q.v3, &q.v4};
    const float corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
      *v[i] =
          _ov_vertex{64 * corner[i][0], 64 * corner[i][1], 0, 1, corner[i][0], corner[i][1], 1, 0, 128, 128, 128, 128};
    }
    ovPrimDrawQuad(&q);
  });
  for (uint32_t by = 0; by < 8; ++by) {
    for (uint32_t bx = 0; bx < 8; ++bx) {
      const GfxColour c = colour(bx, by);
      // Sampling the middle of a block keeps the check away from the edges between colours.
      ASSERT_EQ(screenPixel(8 * bx + 4, 8 * by + 4), uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b)
          << "block " << bx << ", " << by;
    }
  }
  // Freed only after the drawing has been shown, because the upload reads the pixels from this
  // memory.
  x_free(image);
}

TEST_F(TextureMemoryTest, CacheReturnsTheResidentCopyOnlyWhileEnabled) {
  frame();
  ovEngineBeginFrame();
  _FS_BITMAP b = bitmap(64, 64, 32);
  ov_texture_handle* first = ovTextureLoadTextureMem(&b);
  EXPECT_EQ(ovTextureLoadTextureMem(&b), first);
  EXPECT_EQ(tasksOn(2), 1);
  ovTextureDisableCache();
  ov_texture_handle* again = ovTextureLoadTextureMem(&b);
  // Enabled again before the assertions, since a failing ASSERT leaves the test at once and the
  // switch would stay off for later tests.
  ovTextureEnableCache();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, first);
  // The second copy follows the first: 64 x 64 at 32 bits is 16384 bytes, 64 blocks.
  EXPECT_EQ(again->texAdr, first->texAdr + 64);
  EXPECT_EQ(tasksOn(2), 2);
  ovEngineEndFrame();
  ovEngineBeginFrame();  // the next frame starts with an empty ring
  ov_texture_handle* next = ovTextureLoadTextureMem(&b);
  EXPECT_EQ(next->texAdr, kOvTextureMemBottom);
  EXPECT_EQ(tasksOn(2), 1);
  ovEngineEndFrame();
}

TEST_F(TextureMemoryTest, RingWrapsToTheBottomAndEvictsWhatItOverlaps) {
  frame();
  ovEngineBeginFrame();
  std::vector<_FS_BITMAP> bitmaps;
  // All bitmaps are made before the first load, so the growing vector cannot move one whose
  // address has been handed out.
  for (int i = 0; i < 12; ++i) bitmaps.push_back(bitmap(256, 256, 8, i));
  std::vector<ov_texture_handle*> handles;
  for (_FS_BITMAP& b : bitmaps) handles.push_back(ovTextureLoadTextureMem(&b));
  for (int i = 0; i < 11; ++i) EXPECT_EQ(handles[i]->texAdr, kOvTextureMemBottom + 260u * i);
  EXPECT_EQ(handles[11]->texAdr, kOvTextureMemBottom) << "16300 + 260 would pass the top";
  // An evicted handle is marked by a texData of zero. The twelfth load covers blocks 0 to 259,
  // which were the first texture's, and leaves the second alone.
  EXPECT_EQ(handles[0]->texData, 0u);
  EXPECT_EQ(handles[1]->texData, bitmaps[1].pixdata);
  EXPECT_EQ(handles[11]->texData, bitmaps[11].pixdata);
  // The evicted bitmap is loaded afresh, after the newest.
  ov_texture_handle* back = ovTextureLoadTextureMem(&bitmaps[0]);
  EXPECT_EQ(back->texAdr, kOvTextureMemBottom + 260);
  EXPECT_EQ(handles[1]->texData, 0u);
  ovEngineEndFrame();
}

TEST_F(TextureMemoryTest, ManySmallTexturesOutlastTheRecordsAndNodes) {
  frame();
  ovEngineBeginFrame();
  std::vector<_FS_BITMAP> bitmaps;
  // 260 textures of 8 blocks need 2080 of the 2944, so space is not what makes the ring wrap here;
  // the block records run out first.
  for (int i = 0; i < 260; ++i) bitmaps.push_back(bitmap(16, 16, 32, i));
  std::vector<ov_texture_handle*> handles;
  for (_FS_BITMAP& b : bitmaps) handles.push_back(ovTextureLoadTextureMem(&b));
  for (int i = 0; i < 150; ++i) ASSERT_EQ(handles[i]->texAdr, kOvTextureMemBottom + 8u * i) << i;
  // The 150th took the rest of the ring whole (no record left to split it): the next wraps.
  EXPECT_EQ(handles[150]->texAdr, kOvTextureMemBottom);
  EXPECT_EQ(handles[0]->texData, 0u);
  EXPECT_EQ(handles[151]->texAdr, kOvTextureMemBottom + 8);
  for (ov_texture_handle* h : handles) ASSERT_NE(h, nullptr);
  // The 257th setup of the frame lives in a second node.
  ASSERT_NE(ovTextureExecute->next, nullptr);
  EXPECT_EQ(ovTextureExecute->cur, ovTextureExecute->next);
  const _ov_texture_setup* second = ovTextureExecute->next->texSetupPtr;
  // This frame's setups hang from ovTextureExecute even while the frame is still open. The first
  // node holds 256 of them, leaving 4 for the second, and the first node's totalTexCount covers
  // both.
  EXPECT_EQ(handles[255], &ovTextureExecute->texSetupPtr[255].handle);
  EXPECT_EQ(handles[256], &second[0].handle);
  EXPECT_EQ(ovTextureExecute->next->texCount, 4u);
  EXPECT_EQ(ovTextureExecute->totalTexCount, 260u);
  ovEngineEndFrame();
}

TEST_F(TextureMemoryTest, RenderBuffersStartOnAPageAndDisplayBufferClaimsNothing) {
  frame();
  ovEngineBeginFrame();
  ov_texture_handle* rb = ovTextureCreateRenderBuffer(128, 128, 32, 1);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->texAdr, 13472u) << "a cursor on a page boundary moves a whole page";
  // 128 x 128 at 32 bits is 2 x 4 pages, 256 blocks, and the depth buffer takes as many again.
  EXPECT_EQ(rb->zBuffAddr, 13472u + 256);
  EXPECT_EQ(rb->texData, 0u);
  EXPECT_EQ(rb->width2, 7);
  EXPECT_EQ(tasksOn(2), 0) << "nothing to upload";
  EXPECT_EQ(ovTextureBasePtr, 13472u + 512);
  ov_texture_handle* d = ovTextureDisplayBuffer();
  EXPECT_EQ(d->width, 512);
  EXPECT_EQ(d->height, 256);
  EXPECT_EQ(d->texAdr, 0x2940u);
  // Ten units of 64 pixels span the full 640-pixel screen, while width and height are the largest
  // powers of two inside 640 x 448.
  EXPECT_EQ(d->bufWidth, 10);
  EXPECT_EQ(d->width2, 9);
  EXPECT_EQ(d->height2, 8);
  EXPECT_EQ(d->texType, 0);
  EXPECT_EQ(d->palAdr, 0u);
  EXPECT_EQ(d->texData, 0u);
  EXPECT_EQ(ovTextureBasePtr, 13472u + 512);
  ovEngineEndFrame();
}

TEST_F(TextureMemoryTest, BadBitmapsAreRefusedAndQueueNothing) {
  frame();
  ovEngineBeginFrame();
  const ov_texture_handle* before = ovDisplayActiveTexture;
  const uint64_t tex0 = renderEnvironment[0].tex0;
  // 1024 x 1024 at 8 bits needs 4096 blocks before its palette, more than the whole ring.
  _FS_BITMAP oversized = bitmap(1024, 1024, 8);
  _FS_BITMAP odd = bitmap(16, 16, 8);
  odd.bitsPerPixel = 12;
  _FS_BITMAP empty = bitmap(16, 16, 32);
  empty.width = 0;
  _FS_BITMAP noPalette = bitmap(16, 16, 8);
  noPalette.coldata = 0;
  _FS_BITMAP* refused[] = {nullptr, &oversized, &odd, &empty, &noPalette};
  for (_FS_BITMAP* b : refused) {
    EXPECT_EQ(ovTextureLoadTextureMem(b), nullptr);
    // Passing the null result on must change neither the active texture nor tex0. As each bitmap
    // is loaded twice in this loop, each message is expected twice below.
    ovDisplaySetActiveTexture(ovTextureLoadTextureMem(b));
  }
  EXPECT_EQ(ovDmaBuild->numTasks, 0);
  EXPECT_EQ(ovTextureBasePtr, kOvTextureMemBottom);
  EXPECT_EQ(ovDisplayActiveTexture, before) << "a refused load leaves the texture state";
  EXPECT_EQ(renderEnvironment[0].tex0, tex0);
  EXPECT_EQ(printedWith("no bitmap given"), 2);
  EXPECT_EQ(printedWith("more than the ring's 2944"), 2);
  EXPECT_EQ(printedWith("not a texture format"), 2);
  EXPECT_EQ(printedWith("cannot be a texture"), 2);
  EXPECT_EQ(printedWith("missing or not quadword-aligned"), 2);
  // This target would need 1024 blocks, well inside the ring, so lack of space is not what refuses
  // it. The next has a paletted format, which the GS cannot draw into.
  EXPECT_EQ(ovTextureCreateRenderBuffer(2048, 16, 32, 0), nullptr);
  EXPECT_EQ(ovTextureCreateRenderBuffer(64, 64, 8, 0), nullptr);
  ovEngineEndFrame();
}

TEST_F(TextureMemoryTest, SecondStartUpKeepsTheNodesAndRecords) {
  _ov_texture_node* execute = ovTextureExecute;
  _VramMCB* records = mcbs;
  {
    HeapGuard sameBlocks;
    ovTextureInitTextureManager();
    ovTextureInitTextureManager();
    ovEngineInit(0, nullptr);
  }
  EXPECT_EQ(mcbs, records);
  // Starting up again may exchange the two nodes, so the old one may be found under either
  // pointer.
  EXPECT_TRUE(ovTextureExecute == execute || ovTextureBuild == execute);
  EXPECT_EQ(ovTextureBasePtr, kOvTextureMemBottom);
  // After a start-up one record spans the whole ring; the top address is inclusive, hence the + 1.
  EXPECT_EQ(usedMCB->size, kOvTextureMemTop - kOvTextureMemBottom + 1);
}

}  // namespace
