// The rider and bike sheets against the choice screens: each bike in the
// colour its picture on the bike-choice screen shows, its number on the
// plates standing out from the plate (a light bike gets dark figures); each
// rider in the colour of his picture, his number on his back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "tools/qmbuild/common/racer_sheets.h"
#include "tools/qmbuild/frontend/pictures.h"

namespace {

namespace sheets = qmbuild::sheets;

float luma(GfxColour c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }
bool same(GfxColour c, const std::array<uint8_t, 3>& h) { return c.r == h[0] && c.g == h[1] && c.b == h[2]; }

// The colours of a rectangle's middle (its frame left out), by how many pixels show each.
std::map<uint32_t, int> coloursIn(const sheets::SheetPicture& p, sheets::UvRect r, float margin) {
  std::map<uint32_t, int> count;
  const float side = static_cast<float>(p.side);
  for (float t = r.t0 + margin * (r.t1 - r.t0); t < r.t1 - margin * (r.t1 - r.t0); t += 1.0f / side)
    for (float s = r.s0 + margin * (r.s1 - r.s0); s < r.s1 - margin * (r.s1 - r.s0); s += 1.0f / side) {
      const GfxColour c = p.at(s, t);
      ++count[uint32_t{c.r} | uint32_t{c.g} << 8 | uint32_t{c.b} << 16];
    }
  return count;
}
GfxColour colourOf(uint32_t key) {
  return {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key >> 16), 255};
}

// The figures on a rectangle: the colour other than `ground` that covers most of it, and its share.
std::pair<GfxColour, float> figures(const std::map<uint32_t, int>& count, GfxColour ground) {
  int total = 0, best = 0;
  uint32_t key = 0;
  for (const auto& [k, n] : count) {
    total += n;
    const GfxColour c = colourOf(k);
    if (!(c.r == ground.r && c.g == ground.g && c.b == ground.b) && n > best) best = n, key = k;
  }
  return {colourOf(key), total > 0 ? static_cast<float>(best) / static_cast<float>(total) : 0.0f};
}

TEST(RacerSheets, EachBikeWearsItsPicturesColourWithANumberThatStandsOutOnItsPlates) {
  for (uint32_t bike = 0; bike < 13; ++bike) {
    SCOPED_TRACE(bike);
    for (uint32_t side : {64u, 128u}) {
      sheets::SheetPicture p;
      ASSERT_TRUE(sheets::paintBikeSheet(bike, side, p, nullptr));
      const std::array<uint8_t, 3> hue = fedata::bikeHue(static_cast<int>(bike));
      const sheets::UvRect body = sheets::kBody;
      EXPECT_TRUE(same(p.at((body.s0 + body.s1) / 2, (body.t0 + body.t1) / 2), hue)) << "the plastics";
      const auto [front, frontShare] = figures(coloursIn(p, sheets::kPlate, 0.1f), {hue[0], hue[1], hue[2], 255});
      EXPECT_GT(frontShare, 0.05f) << "figures on the front plate";
      EXPECT_GT(std::fabs(luma(front) - static_cast<float>(hue[0] * 0.299f + hue[1] * 0.587f + hue[2] * 0.114f)),
                90.0f)
          << "front plate figures against its ground";
      const auto [sideFigure, sideShare] = figures(coloursIn(p, sheets::kSidePlate, 0.12f), p.at(0.02f, 0.8f));
      EXPECT_GT(sideShare, 0.05f) << "figures on the side plate";
    }
  }
  // Bike 9 is white on its picture: its plates carry dark figures.
  sheets::SheetPicture white;
  ASSERT_TRUE(sheets::paintBikeSheet(8, 64, white, nullptr));
  const std::array<uint8_t, 3> hue = fedata::bikeHue(8);
  if (hue[0] > 200 && hue[1] > 200 && hue[2] > 200) {
    const auto [figure, share] = figures(coloursIn(white, sheets::kPlate, 0.1f), {hue[0], hue[1], hue[2], 255});
    EXPECT_LT(luma(figure), 80.0f);
  }
}

TEST(RacerSheets, EachRiderWearsHisPicturesColourWithHisNumberOnHisBack) {
  for (uint32_t rider = 0; rider < 9; ++rider) {
    SCOPED_TRACE(rider);
    const std::array<uint8_t, 3> hue = fedata::riderHue(static_cast<int>(rider));
    for (sheets::RiderSheet kind : {sheets::RiderSheet::kSuit, sheets::RiderSheet::kCombined}) {
      sheets::SheetPicture p;
      ASSERT_TRUE(sheets::paintRiderSheet(rider, kind, 64, p, nullptr));
      const sheets::UvRect jersey =
          kind == sheets::RiderSheet::kSuit ? sheets::kJersey : sheets::combinedSuit(sheets::kJersey);
      // The back's middle: s a quarter round the torso.
      const sheets::UvRect back = {jersey.s0 + 0.15f * (jersey.s1 - jersey.s0), jersey.t0 + 0.2f * (jersey.t1 - jersey.t0),
                                   jersey.s0 + 0.35f * (jersey.s1 - jersey.s0), jersey.t0 + 0.8f * (jersey.t1 - jersey.t0)};
      const auto count = coloursIn(p, back, 0.0f);
      int main = 0;
      for (const auto& [k, n] : count)
        if (same(colourOf(k), hue)) main = n;
      EXPECT_GT(main, 0) << "the jersey in the picture's colour";
      const auto [figure, share] = figures(count, {hue[0], hue[1], hue[2], 255});
      EXPECT_GT(share, 0.08f) << "a number on the back";
      EXPECT_GT(std::fabs(luma(figure) - static_cast<float>(hue[0] * 0.299f + hue[1] * 0.587f + hue[2] * 0.114f)),
                90.0f);
    }
    sheets::SheetPicture gear;
    ASSERT_TRUE(sheets::paintRiderSheet(rider, sheets::RiderSheet::kGear, 64, gear, nullptr));
    const sheets::UvRect h = sheets::kHelmet;
    EXPECT_TRUE(same(gear.at(h.s0 + 0.1f * (h.s1 - h.s0), (h.t0 + h.t1) / 2), hue)) << "the helmet";
  }
}

}  // namespace
