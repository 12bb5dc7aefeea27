// The rider and bike a player picks wear the same colour in the menus'
// pictures and in the race: the common master's textures for each rider and
// bike (every level of detail) and the high-detail files a one-player race
// binds on the player's own rider and bike.
#include "tools/qmbuild/common/racer_colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "disc_fixture.h"
#include "engine/base/disc_device.h"
#include "engine/base/heap.h"
#include "game/model/file_manager.h"
#include "game/model/texture.h"
#include "game/records/attributes.h"
#include "tools/qmbuild/common/hi_detail.h"
#include "tools/qmbuild/common_master.h"
#include "tools/qmbuild/frontend/pictures.h"
#include "tools/qmbuild/ui_resource_writer.h"

namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The picture's own colour: palette entry 2 (helmet and body, or tank and seat); R in the low byte.
Rgb pictureColour(const UiSprite& s) {
  const uint32_t p = s.palette.at(2);
  return {int(p & 0xFF), int(p >> 8 & 0xFF), int(p >> 16 & 0xFF)};
}

// Whether texture k of `label` wears `colour`: some texel, on a 64 x 64 grid of sample points, is it exactly.
// (The sheets paint the plastics, the jersey and the helmet in the racer's colour, beside black, chrome,
// tyres and the number.)
bool wears(CFileManager& fm, void* file, uint32_t label, uint32_t k, const Rgb& colour) {
  const auto index = static_cast<unsigned>(fm.getLabelIndex(file, label) + static_cast<int32_t>(k));
  CTexture t(static_cast<_FS_BITMAP*>(fm.loadSubFileLabel(file, label, k)), fm.getSubFileLength(file, index));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const qmColour c = t.getPixelColor((x + 0.5f) / 64.0f, (y + 0.5f) / 64.0f);
      if (Rgb{int(c.r), int(c.g), int(c.b)} == colour) return true;
    }
  return false;
}

double luma(uint32_t p) { return 0.299 * (p & 0xFF) + 0.587 * (p >> 8 & 0xFF) + 0.114 * (p >> 16 & 0xFF); }

// The pixels of palette entry `index` in a 4-bit picture.
int pixelsOf(const UiSprite& s, unsigned index) {
  int n = 0;
  for (uint8_t two : s.pixels) n += int((two & 15) == index) + int((two >> 4) == index);
  return n;
}

// The number on each menu picture (palette entry 5, drawn on the racer's colour) stands out from that
// colour as the race models' numbers do: bike 9's was white on its white tank.
TEST(RacerNumbers, EveryPicturesNumberReadsOnItsColour) {
  struct Picture {
    const char* what;
    bool (*draw)(int, UiSprite&, std::string*);
    uint32_t count;
  } const pictures[] = {{"rider", fedata::riderSprite, kQmRiders}, {"bike", fedata::bikeSprite, kQmBikes}};
  for (const Picture& p : pictures)
    for (uint32_t k = 0; k < p.count; ++k) {
      SCOPED_TRACE(std::string(p.what) + " " + std::to_string(k + 1) + " on the menus");
      UiSprite picture;
      std::string error;
      ASSERT_TRUE(p.draw(int(k), picture, &error)) << error;
      EXPECT_GT(pixelsOf(picture, 5), 20) << "no number drawn";
      EXPECT_GE(std::fabs(luma(picture.palette.at(5)) - luma(picture.palette.at(2))), 100.0)
          << std::hex << "number " << picture.palette.at(5) << " on " << picture.palette.at(2);
    }
}

class RacerColours : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> common;
    std::string error;
    ASSERT_TRUE(commonMasterBytes(common, &error)) << error;
    disc_.add("COMMON/qm02dat.bin", common);
    DataFolder folder(disc_.path());
    ASSERT_TRUE(qmbuild::writeHiDetailFiles(folder));
    disc_.mount();
    PS2CD_Init();
    file_ = fm_.loadFile(kCommonMasterName);
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    x_free(file_);
    PS2CD_Init();
  }
  // Whether texture k of high-detail file `name` wears `colour`.
  bool hiDetailWears(const std::string& name, uint32_t k, const Rgb& colour) {
    void* file = fm_.loadFile(name.c_str());
    if (file == nullptr) return false;
    const bool worn = wears(fm_, file, 0, k, colour);
    x_free(file);
    return worn;
  }
  TempDisc disc_;
  CFileManager fm_;
  void* file_ = nullptr;
};

TEST_F(RacerColours, EachRiderRacesInTheColourOfItsPicture) {
  std::set<std::tuple<int, int, int>> seen;
  for (uint32_t k = 0; k < kQmRiders; ++k) {
    SCOPED_TRACE("rider " + std::to_string(k + 1) + " on the menus");
    UiSprite picture;
    std::string error;
    ASSERT_TRUE(fedata::riderSprite(int(k), picture, &error)) << error;
    const Rgb shown = pictureColour(picture);
    seen.insert({shown.r, shown.g, shown.b});
    // The middle level's suit (label 3: 2k), the far level's combined sheet (label 4: k), and the suit of
    // the near level of the player's own rider.
    EXPECT_TRUE(wears(fm_, file_, 3, 2 * k, shown));
    EXPECT_TRUE(wears(fm_, file_, 4, k, shown));
    EXPECT_TRUE(hiDetailWears(qmbuild::hiRiderName(k), 0, shown));
  }
  EXPECT_EQ(seen.size(), size_t(kQmRiders)) << "two riders share a colour";
}

TEST_F(RacerColours, EachBikeRacesInTheColourOfItsPicture) {
  for (uint32_t k = 0; k < kQmBikes; ++k) {
    SCOPED_TRACE("bike " + std::to_string(k + 1) + " on the menus");
    UiSprite picture;
    std::string error;
    ASSERT_TRUE(fedata::bikeSprite(int(k), picture, &error)) << error;
    const Rgb shown = pictureColour(picture);
    // The far level (label 5: k), the middle level (label 6: k), the player's own near level.
    EXPECT_TRUE(wears(fm_, file_, 5, k, shown));
    EXPECT_TRUE(wears(fm_, file_, 6, k, shown));
    EXPECT_TRUE(hiDetailWears(qmbuild::hiBikeName(k), 0, shown));
  }
}

// The case a player met: rider 3 is yellow on the menus and bike 9 white; the race dressed them lime and blue.
TEST_F(RacerColours, RiderThreeIsYellowAndBikeNineWhiteInTheRace) {
  const Rgb yellow{250, 200, 30}, white{240, 240, 240};
  const Rgb lime{170, 255, 0}, blue{0, 79, 255};  // what they wore before
  EXPECT_TRUE(wears(fm_, file_, 3, 2 * 2, yellow));
  EXPECT_FALSE(wears(fm_, file_, 3, 2 * 2, lime));
  EXPECT_TRUE(hiDetailWears(qmbuild::hiRiderName(2), 0, yellow));
  EXPECT_TRUE(wears(fm_, file_, 5, 8, white));
  EXPECT_FALSE(wears(fm_, file_, 5, 8, blue));
  EXPECT_TRUE(hiDetailWears(qmbuild::hiBikeName(8), 0, white));
}

}  // namespace
