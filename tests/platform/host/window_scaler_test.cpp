/*
 * Scales a picture whose pixels encode their own coordinates and decodes the window to see which
 * picture pixel landed where. placePicture makes the source, Window owns a target buffer filled
 * with a marker value, and Layout gives the channel masks for both writing and decoding. The
 * marker also shows whether memory past the image, or a refused buffer, was touched.
 */
#include "platform/host/window_scaler.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr int kW = 640, kH = 448;

// Each picture pixel names its place: R = x & 0xff, G = y & 0xff, B = (x >> 8) | (y >> 8) << 4; A is the GS's 0x80.
std::vector<uint8_t> placePicture() {
  std::vector<uint8_t> rgba(size_t{kW} * kH * 4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Pixel (600, 300) gets R = 88, G = 44 and B = 0x12: the low half of B holds the 2 from x,
      // the high half the 1 from y.
      uint8_t* p = &rgba[(size_t(y) * kW + x) * 4];
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t((x >> 8) | (y >> 8) << 4), p[3] = 0x80;
    }
  return rgba;
}

struct Layout {
  const char* name;
  uint32_t r, g, b, a;
};

struct Window {
  int width, height;
  std::vector<uint32_t> pixels;
  // The returned buffer points into pixels, so it is valid only until the next call or the end of
  // the Window. Each call fills everything with the marker again.
  WindowBuffer buffer(const Layout& l) {
    // The seven extra words all lie after the last row, because the pitch set below is exactly
    // width * 4.
    pixels.assign(size_t(width) * height + 7, 0x5a5a5a5au);  // a pitch with slack after each row
    WindowBuffer b;
    b.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    b.width = width;
    b.height = height;
    b.pitch = width * 4;
    b.redMask = l.r, b.greenMask = l.g, b.blueMask = l.b, b.alphaMask = l.a;
    return b;
  }
};

// Shifts the masked bits down to bit 0: 0x00123456 with mask 0x0000ff00 gives 0x34. A zero mask is
// answered first, since it would lead to an undefined shift by 32.
uint32_t channel(uint32_t pixel, uint32_t mask) { return mask == 0 ? 0 : (pixel & mask) >> std::countr_zero(mask); }

// Every window pixel inside the 4:3 rectangle shows a picture pixel, columns and
// rows in order with none of the picture's skipped, the first and last at the
// rectangle's edges; every pixel outside is black and opaque; the channels land
// where the layout says, whatever its order.
TEST(WindowScaler, FillsTheLetterboxInOrderAndBlackensTheBars) {
  const std::vector<uint8_t> picture = placePicture();
  const Layout layouts[] = {{"XRGB", 0x00ff0000u, 0x0000ff00u, 0x000000ffu, 0},
                            {"ABGR", 0x000000ffu, 0x0000ff00u, 0x00ff0000u, 0xff000000u}};
  // Each of these gives a rectangle of at least 640x448. A smaller one would have to skip picture
  // pixels, and the checks below would fail.
  const int sizes[][2] = {{960, 720}, {640, 480}, {1000, 600}, {800, 900}, {1921, 1080}};
  for (const Layout& l : layouts)
    for (const auto& size : sizes) {
      Window window{size[0], size[1], {}};
      WindowBuffer buffer = window.buffer(l);
      WindowScaler scaler;
      ASSERT_TRUE(scaler.scale(picture.data(), kW, kH, buffer));
      const HostRect fit = hostLetterbox(size[0], size[1]);
      EXPECT_EQ(scaler.placed().x, fit.x);
      EXPECT_EQ(scaler.placed().width, fit.width);
      SCOPED_TRACE(testing::Message() << l.name << " " << size[0] << "x" << size[1]);
      int lastX = -1, lastY = -1;
      for (int y = 0; y < size[1]; ++y) {
        // Stays -1 on a row made only of bar pixels, and such a row is left out of the order
        // check.
        int rowY = -1;
        for (int x = 0; x < size[0]; ++x) {
          const uint32_t p = window.pixels[size_t(y) * size[0] + x];
          ASSERT_EQ(channel(p, l.a), l.a == 0 ? 0u : 0xffu) << x << "," << y;
          const bool inside = x >= fit.x && x < fit.x + fit.width && y >= fit.y && y < fit.y + fit.height;
          if (!inside) {
            // All bits other than alpha must be 0, including the unused top byte of XRGB.
            ASSERT_EQ(p & ~l.a, 0u) << "bar pixel " << x << "," << y;
            continue;
          }
          const uint32_t r = channel(p, l.r), g = channel(p, l.g), b = channel(p, l.b);
          // Undoes placePicture: 88 with a low half of 2 gives 88 + 512 = 600, and 44 with a high
          // half of 1 gives 44 + 256 = 300.
          const int px = int(r | (b & 0x0f) << 8), py = int(g | (b >> 4) << 8);
          ASSERT_LT(px, kW);
          ASSERT_LT(py, kH);
          if (rowY < 0) rowY = py;
          ASSERT_EQ(py, rowY) << "one picture row per window row";
          if (x == fit.x) {
            ASSERT_EQ(px, 0);
          } else {
            // A step of 0 repeats a column and a step of 1 moves on, so no column is skipped or
            // shown out of order.
            ASSERT_TRUE(px == lastX || px == lastX + 1) << "column " << x << " after " << lastX;
          }
          if (x == fit.x + fit.width - 1) {
            ASSERT_EQ(px, kW - 1);
          }
          lastX = px;
        }
        if (rowY < 0) continue;
        if (lastY < 0) {
          ASSERT_EQ(rowY, 0);
        } else {
          ASSERT_TRUE(rowY == lastY || rowY == lastY + 1) << "row " << y << " after " << lastY;
        }
        lastY = rowY;
      }
      EXPECT_EQ(lastY, kH - 1);
      // The last of the spare words must still hold the marker.
      EXPECT_EQ(window.pixels.back(), 0x5a5a5a5au) << "nothing written past the last row";
    }
}

// A buffer the one pass cannot write is refused untouched; so are empty sizes.
TEST(WindowScaler, RefusesLayoutsItCannotWrite) {
  const std::vector<uint8_t> picture = placePicture();
  const Layout refused[] = {{"RGB565", 0xf800u, 0x07e0u, 0x001fu, 0},
                            {"two reds", 0x00ff0000u, 0x00ff0000u, 0x000000ffu, 0},
                            {"alpha on green", 0x00ff0000u, 0x0000ff00u, 0x000000ffu, 0x0000ff00u},
                            {"no masks", 0, 0, 0, 0}};
  for (const Layout& l : refused) {
    // 96x72 is exactly 4:3 and not empty, so the size gives no cause for refusal and the masks
    // must be what decides.
    Window window{96, 72, {}};
    WindowScaler scaler;
    EXPECT_FALSE(scaler.scale(picture.data(), kW, kH, window.buffer(l))) << l.name;
    EXPECT_EQ(window.pixels[0], 0x5a5a5a5au) << l.name;
  }
  Window window{96, 72, {}};
  const Layout xrgb{"XRGB", 0x00ff0000u, 0x0000ff00u, 0x000000ffu, 0};
  WindowBuffer narrow = window.buffer(xrgb);
  // A row of 96 pixels takes 384 bytes, and this pitch gives only 380.
  narrow.pitch = 95 * 4;
  WindowScaler scaler;
  EXPECT_FALSE(scaler.scale(picture.data(), kW, kH, narrow)) << "a pitch shorter than a row";
  EXPECT_FALSE(scaler.scale(picture.data(), 0, kH, window.buffer(xrgb)));
  EXPECT_FALSE(scaler.scale(nullptr, kW, kH, window.buffer(xrgb)));
}

}  // namespace
