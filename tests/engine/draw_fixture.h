// A started engine for the drawing tests (textures, primitives, fonts), with
// bitmaps made on the engine heap and pictures compared with golden PNGs.
//
// Golden pictures are the 64 x 64 pixels at the screen's top-left corner,
// kept in tests/engine/golden. With QM_UPDATE_GOLDEN set in the environment
// a comparison writes the picture instead (look at it before committing).
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/heap.h"
#include "engine/files/graphics_file.h"
#include "engine/frame/dma_queue.h"
#include "engine/frame/view.h"
#include "platform/gs/png_file.h"
#include "platform/kernel/bus.h"
#include "tests/engine/engine_fixture.h"

#ifndef QM_GOLDEN_DIR
#error "QM_GOLDEN_DIR names the folder of golden pictures"
#endif

class DrawTest : public EngineTest {
 protected:
  void TearDown() override {
    for (void* b : blocks_) x_free(b);
    blocks_.clear();
    EngineTest::TearDown();
  }

  // A bitmap of `bits` per pixel whose pixels (and palette, for 4 and 8 bits) live on the heap.
  // Pixel bytes are i * 7 + seed; palette entries are left for the caller.
  _FS_BITMAP bitmap(uint32_t width, uint32_t height, uint16_t bits, int seed = 0) {
    _FS_BITMAP b{};
    b.width = width;
    b.height = height;
    b.bitsPerPixel = bits;
    b.palettized = bits <= 8 ? 1 : 0;
    b.numColors = bits == 8 ? 256 : (bits == 4 ? 16 : 0);
    std::memcpy(b.id, kFsBitmapId, sizeof kFsBitmapId);
    const uint64_t pixels = fsBitmapPixelBytes(width, height, bits);
    const uint64_t palette = fsBitmapPaletteOffset(pixels);
    const uint64_t bytes = palette + 4ull * b.numColors;
    auto* block = static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(bytes), "test bitmap", 0));
    blocks_.push_back(block);
    for (uint64_t i = 0; i < bytes; ++i) block[i] = static_cast<uint8_t>(i * 7 + static_cast<uint64_t>(seed));
    b.pixdata = busAddr(block);
    b.coldata = b.palettized ? busAddr(block + palette) : 0;
    return b;
  }

  // Channel-2 (texture) or channel-1 tasks queued this frame.
  static int tasksOn(int channel) {
    int n = 0;
    for (int i = 0; i < ovDmaBuild->numTasks; ++i) n += ovDmaBuild->dma[i].channel == channel;
    return n;
  }

  // Starts a frame with a full-screen 2D view active (flag 0x10: one pixel a unit).
  void beginFrameIn2D() {
    ovEngineBeginFrame();
    ovDisplayCreateView2D(&view2D_, 0, 0, 640, 448, kOvViewAspect, 0.3f);
    ovDisplayActivateView(&view2D_);
  }
  // Draws the same picture in several frames in a row, each in a full-screen
  // 2D view, and stops with one of them on the screen: the display runs a
  // frame or two behind the drawing, by the phase of the vertical blank.
  template <typename Draw>
  void showDrawn(Draw draw) {
    for (int i = 0; i < 4; ++i) {
      beginFrameIn2D();
      draw();
      ovEngineEndFrame();
    }
    ovEngineBeginFrame();
    ovEngineEndFrame();
  }

  // Compares the 64 x 64 top-left corner of the screen with golden/<name>.png.
  static void expectGolden(const char* name) {
    std::vector<uint8_t> shot(64 * 64 * 4);
    const uint8_t* screen = readScreen();
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        for (int c = 0; c < 4; ++c)
          shot[4 * (y * 64 + x) + c] = c == 3 ? 255 : screen[4 * (y * kGsScreenWidth + x) + c];
    const std::string path = std::string(QM_GOLDEN_DIR) + "/" + name + ".png";
    if (std::getenv("QM_UPDATE_GOLDEN") != nullptr) {
      ASSERT_TRUE(gsWritePng(path.c_str(), shot.data(), 64, 64));
      return;
    }
    std::vector<uint8_t> want(64 * 64 * 4);
    ASSERT_TRUE(gsReadPng(path.c_str(), want.data(), 64, 64)) << path;
    for (int i = 0; i < 64 * 64; ++i) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(shot[4 * i + c], want[4 * i + c])
            << name << ": pixel (" << i % 64 << ", " << i / 64 << ") channel " << c;
      }
    }
  }

  _ov_view view2D_{};

 private:
  std::vector<void*> blocks_;
};
