/*
 * Paints the loading screen's two bitmaps pixel by pixel and encodes them as graphics files. The
 * backdrop is built in layers (gradient, bar frame, text), and a later layer overwrites the
 * palette indices of an earlier one. Layout is given in screen pixels and divided by 1.25 across
 * and 1.75 down, because the picture is stretched to the screen when shown.
 */
#include "tools/qmbuild/frontend/loading_screen.h"

#include <algorithm>
#include <cmath>

#include "tools/qmbuild/font_writer.h"
#include "tools/qmbuild/graphics_file_writer.h"

namespace fedata {

namespace {

constexpr uint32_t kWide = 512, kHigh = 256;
constexpr double kScaleX = 640.0 / kWide, kScaleY = 448.0 / kHigh;

// Screen pixels to the bitmap's.
int texX(double x) { return int(std::lround(x / kScaleX)); }
int texY(double y) { return int(std::lround(y / kScaleY)); }

// These lie above the gradient's indices 0 to 127, so the colours can change without touching the
// backdrop.
constexpr uint8_t kText = 200, kFrame = 201, kTrack = 202;

bool putText(std::vector<uint8_t>& px, const std::string& text, uint32_t height, double screenY, std::string* error) {
  FontText t;
  // Narrower than high by the stretch's ratio, so the stretched letters have the face's own shape.
  const uint32_t width = uint32_t(std::lround(height * kScaleY / kScaleX));
  // A height of 20 gives a width of 28, which the stretch turns into 35 by 35 on the screen.
  if (!fontRenderText("DejaVuSans-Bold.ttf", width, height, text, t, error)) return false;
  const int x0 = int(kWide / 2) - int(t.width) / 2, y0 = texY(screenY);
  for (uint32_t r = 0; r < t.height; ++r)
    for (uint32_t c = 0; c < t.width; ++c) {
      const int x = x0 + int(c), y = y0 + int(r);
      // The text has a single palette entry, so coverage is cut at half rather than blended;
      // pixels off the bitmap are dropped.
      if (x >= 0 && y >= 0 && x < int(kWide) && y < int(kHigh) && t.coverage[size_t(r) * t.width + c] >= 128)
        px[size_t(y) * kWide + size_t(x)] = kText;
    }
  return true;
}

}  // namespace

bool loadingScreenFile(std::vector<uint8_t>& out, std::string* error) {
  std::vector<GfxColour> palette(256);
  // Entry 0 is (20, 40, 80) and entry 127 comes to (5, 9, 17); the fill below uses y / 2, so each
  // entry covers two rows.
  for (int i = 0; i < 128; ++i)  // the backdrop: deep blue at the top to near black
    palette[size_t(i)] = {uint8_t(20 - i * 16 / 128), uint8_t(40 - i * 32 / 128), uint8_t(80 - i * 64 / 128), 255};
  palette[kText] = {255, 255, 255, 255};
  palette[kFrame] = {255, 140, 20, 255};
  palette[kTrack] = {30, 36, 48, 255};
  std::vector<uint8_t> px(size_t(kWide) * kHigh);
  for (uint32_t y = 0; y < kHigh; ++y)
    for (uint32_t x = 0; x < kWide; ++x) px[size_t(y) * kWide + x] = uint8_t(y / 2);
  // The bar's frame: a border around (248, 170)-(446, 180) on the screen and the dark track inside it.
  const int left = texX(248) - 2, right = texX(248 + 198) + 2, top = texY(170) - 2, bottom = texY(180) + 2;
  // After rounding, the border runs along columns 196 and 359 and rows 95 and 105.
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      const bool edge = y == top || y == bottom || x == left || x == right;
      px[size_t(y) * kWide + size_t(x)] = edge ? kFrame : kTrack;
    }
  if (!putText(px, "LOADING", 20, 118, error) || !putText(px, "GET READY TO RACE", 10, 210, error)) return false;
  return gfxWriteIndexed(kWide, kHigh, 8, px, palette, {"LOADSCRN", 0}, out, error);
}

bool loadingBarFile(std::vector<uint8_t>& out, std::string* error) {
  std::vector<GfxColour> px;
  for (uint32_t y = 0; y < 16; ++y) {
    // Row 7 gives t = 0.9375 and green 212, row 0 gives 0.0625 and 107. A row has one colour
    // throughout, so squeezing the bar sideways does not change its look.
    const double t = 1.0 - std::abs(y + 0.5 - 8.0) / 8.0;  // brightest along the middle
    for (uint32_t x = 0; x < 32; ++x)
      px.push_back({255, uint8_t(100 + 120 * t), uint8_t(20 + 40 * t), 255});
  }
  return gfxWriteDirect(32, 16, 32, px, {"LOADBAR", 0}, out, error);
}

}  // namespace fedata
