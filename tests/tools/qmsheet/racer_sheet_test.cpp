// The racers' contact sheet drawn from the build's data folder: a small sheet
// (one racer, one stunt) has its shots where the layout says, each showing a
// racer in the middle of its shot, long from the side and narrower from the
// front; the strip of riding and crash motions; and the rider models the race loads bind the hands on
// the bike's grips.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/base/skeleton.h"
#include "engine/geometry/geo_block.h"
#include "game/model/file_manager.h"
#include "game/render/rider_bike_bones.h"
#include "tools/qmbuild/common/rider_bike_models.h"
#include "tools/qmsheet/racer_sheet.h"

namespace {

// The drawn pixels of one shot (those not of the ground colour) and their box.
struct Drawn {
  uint64_t pixels = 0;
  int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
  double width() const { return x1 - x0 + 1; }
  double height() const { return y1 - y0 + 1; }
  double middleX() const { return (x0 + x1) / 2.0; }
  double middleY() const { return (y0 + y1) / 2.0; }
};

// Below the label band along the shot's top.
Drawn drawnIn(const qmsheet::SheetPicture& sheet, uint32_t ox, uint32_t oy) {
  Drawn d;
  for (uint32_t y = qmsheet::kLabelHeight; y < qmsheet::kShotHeight; ++y) {
    for (uint32_t x = 0; x < qmsheet::kShotWidth; ++x) {
      const uint8_t* p = &sheet.rgba[4 * (size_t{oy + y} * sheet.width + ox + x)];
      // A pixel on the edge of the racer averages it with the ground: count clear differences only.
      const int off = std::abs(p[0] - qmsheet::kGround[0]) + std::abs(p[1] - qmsheet::kGround[1]) +
                      std::abs(p[2] - qmsheet::kGround[2]);
      if (off < 12) continue;
      ++d.pixels;
      d.x0 = std::min(d.x0, static_cast<int>(x));
      d.y0 = std::min(d.y0, static_cast<int>(y));
      d.x1 = std::max(d.x1, static_cast<int>(x));
      d.y1 = std::max(d.y1, static_cast<int>(y));
    }
  }
  return d;
}

// The near-white pixels of a shot's label band: its letters.
uint64_t lettersIn(const qmsheet::SheetPicture& sheet, uint32_t ox, uint32_t oy) {
  uint64_t n = 0;
  for (uint32_t y = 0; y < qmsheet::kLabelHeight; ++y)
    for (uint32_t x = 0; x < qmsheet::kShotWidth; ++x) {
      const uint8_t* p = &sheet.rgba[4 * (size_t{oy + y} * sheet.width + ox + x)];
      if (p[0] > 220 && p[1] > 220 && p[2] > 220) ++n;
    }
  return n;
}

TEST(RacerSheet, ASmallSheetShowsTheRacerFromTheSideAndFrontAndTheStunt) {
  qmsheet::SheetOptions options;
  options.dataFolder = QM_TEST_DATA_DIR;
  options.racers = 1;
  options.stunts = {4};  // Superman
  qmsheet::SheetPicture sheet;
  std::string error;
  ASSERT_TRUE(qmsheet::drawRacerSheet(options, sheet, &error)) << error;
  // One racer row (side, front) and one stunt row.
  EXPECT_EQ(sheet.width, qmsheet::kGutter + 2 * (qmsheet::kShotWidth + qmsheet::kGutter));
  EXPECT_EQ(sheet.height, qmsheet::kGutter + 2 * (qmsheet::kShotHeight + qmsheet::kGutter));
  ASSERT_EQ(sheet.rgba.size(), size_t{sheet.width} * sheet.height * 4);

  uint32_t x = 0, y = 0;
  qmsheet::racerShotOrigin(0, 0, x, y);
  const Drawn side = drawnIn(sheet, x, y);
  qmsheet::racerShotOrigin(0, 1, x, y);
  const Drawn front = drawnIn(sheet, x, y);
  qmsheet::stuntShotOrigin(options, 0, x, y);
  const Drawn stunt = drawnIn(sheet, x, y);
  const double shot = double{qmsheet::kShotWidth} * qmsheet::kShotHeight;
  for (const Drawn* d : {&side, &front, &stunt}) {
    EXPECT_GT(d->pixels, 0.04 * shot) << "a racer big enough to look at";
    EXPECT_LT(d->pixels, 0.6 * shot);
    EXPECT_NEAR(d->middleX(), qmsheet::kShotWidth / 2.0, qmsheet::kShotWidth / 6.0);
    EXPECT_NEAR(d->middleY(), qmsheet::kShotHeight / 2.0, qmsheet::kShotHeight / 5.0);
    EXPECT_GT(d->x0, 0) << "nothing cut off at the shot's edges";
    EXPECT_GT(d->y0, static_cast<int>(qmsheet::kLabelHeight)) << "nor under the label";
    EXPECT_LT(d->x1, static_cast<int>(qmsheet::kShotWidth) - 1);
    EXPECT_LT(d->y1, static_cast<int>(qmsheet::kShotHeight) - 1);
  }
  // From the side both wheels show, one behind the other: the racer is wider than tall, and wider
  // for its height than from the three-quarter front.
  EXPECT_GT(side.width(), 1.2 * side.height());
  EXPECT_GT(side.width() / side.height(), 1.2 * front.width() / front.height());
  // The gutters stay as laid.
  const uint8_t* corner = &sheet.rgba[0];
  EXPECT_NE(corner[0], qmsheet::kGround[0]);
  // The side shot and the stunt carry their labels' white letters; the front shot, the side's twin, none.
  qmsheet::racerShotOrigin(0, 0, x, y);
  EXPECT_GT(lettersIn(sheet, x, y), 150u);
  qmsheet::stuntShotOrigin(options, 0, x, y);
  EXPECT_GT(lettersIn(sheet, x, y), 150u);
  qmsheet::racerShotOrigin(0, 1, x, y);
  EXPECT_EQ(lettersIn(sheet, x, y), 0u);
}

TEST(RacerSheet, EachShotIsLabelledWithWhatItShows) {
  EXPECT_EQ(qmsheet::racerLabel(0), "racer 0: rider 1 Dale Harker, bike 1");
  EXPECT_EQ(qmsheet::racerLabel(11), "racer 11: rider 3 Rex Cantrell, bike 12") << "rider 11 % 9, bike 11 % 12";
  // By the names the heads-up display gives the stunts.
  EXPECT_EQ(qmsheet::stuntLabel(4), "stunt 4: Superman Look Back");
  EXPECT_EQ(qmsheet::stuntLabel(21), "stunt 21: Backflip");
  EXPECT_EQ(qmsheet::motionLabel(qmsheet::sheetMotions()[7], 1), "wheelie, 1/2");
  EXPECT_EQ(qmsheet::motionLabel(qmsheet::sheetMotions()[0], 3), "riding, end");
}

// The strip of riding and crash motions alone: a row of four shots a motion, each showing the racer, the
// pose moving between a quarter and half of the motion, the right lean the left one mirrored, and the
// crashes the thrown rider without his bike.
TEST(RacerSheet, TheMotionStripShowsEachMotionMovingOverItsTime) {
  qmsheet::SheetOptions options;
  options.dataFolder = QM_TEST_DATA_DIR;
  options.racers = 0;
  options.motions = true;
  qmsheet::SheetPicture sheet;
  std::string error;
  ASSERT_TRUE(qmsheet::drawRacerSheet(options, sheet, &error)) << error;
  const auto& motions = qmsheet::sheetMotions();
  const auto rows = static_cast<uint32_t>(motions.size());
  EXPECT_EQ(sheet.width, qmsheet::kGutter + qmsheet::kMotionShots * (qmsheet::kShotWidth + qmsheet::kGutter));
  ASSERT_EQ(sheet.height, qmsheet::kGutter + rows * (qmsheet::kShotHeight + qmsheet::kGutter));

  // Pixels that differ between two shots.
  const auto apart = [&](uint32_t rowA, uint32_t colA, uint32_t rowB, uint32_t colB) {
    uint32_t ax = 0, ay = 0, bx = 0, by = 0;
    qmsheet::motionShotOrigin(options, rowA, colA, ax, ay);
    qmsheet::motionShotOrigin(options, rowB, colB, bx, by);
    uint64_t n = 0;
    for (uint32_t y = 0; y < qmsheet::kShotHeight; ++y)
      for (uint32_t x = 0; x < qmsheet::kShotWidth; ++x)
        n += std::memcmp(&sheet.rgba[4 * (size_t{ay + y} * sheet.width + ax + x)],
                         &sheet.rgba[4 * (size_t{by + y} * sheet.width + bx + x)], 3) != 0;
    return n;
  };
  const double shot = double{qmsheet::kShotWidth} * qmsheet::kShotHeight;
  uint32_t x = 0, y = 0;
  qmsheet::motionShotOrigin(options, 0, 0, x, y);
  const Drawn riding = drawnIn(sheet, x, y);
  for (uint32_t row = 0; row < rows; ++row) {
    SCOPED_TRACE(motions[row].name);
    for (uint32_t column = 0; column < qmsheet::kMotionShots; ++column) {
      qmsheet::motionShotOrigin(options, row, column, x, y);
      const Drawn d = drawnIn(sheet, x, y);
      EXPECT_GT(d.pixels, 0.01 * shot) << "shot " << column;
      if (motions[row].crash) {
        EXPECT_LT(d.pixels, 0.8 * riding.pixels) << "the rider alone, shot " << column;
      }
    }
    EXPECT_GT(apart(row, 0, row, 1), 100u) << "the pose moves";
  }
  EXPECT_GT(apart(1, 3, 2, 3), 100u) << "the leans lean each their own way";
}

TEST(RacerSheet, TheRiderModelsTheRaceLoadsHoldTheGripsAndPegsAsBound) {
  void* common = qmsheet::startRacerConsole(QM_TEST_DATA_DIR);
  ASSERT_NE(common, nullptr);
  CFileManager* files = CFileManager::getFileManager();
  _geo_skeleton bike{0, nullptr};
  ASSERT_NE(ovEngineGetSkeleton(files->loadSubFile(common, qmbuild::kCommonBikeDetailed), &bike), 0);
  ASSERT_EQ(bike.boneCount, bike_bones::kCount);
  const _vector3d bar = bike.boneArray[5].globalPos;  // the handlebar's middle
  for (uint32_t level : {qmbuild::kCommonRiderLow, qmbuild::kCommonRiderMid, qmbuild::kCommonRiderDetailed}) {
    SCOPED_TRACE(level);
    _geo_skeleton rider{0, nullptr};
    ASSERT_NE(ovEngineGetSkeleton(files->loadSubFile(common, level), &rider), 0);
    ASSERT_EQ(rider.boneCount, rider_bones::kCount);
    for (int side : {1, -1}) {
      const _vector3d hand = rider.boneArray[side > 0 ? rider_bones::kLeftHand : rider_bones::kRightHand].globalPos;
      EXPECT_NEAR(hand.x, bar.x + side * qmbuild::kBikeGripX, 0.01f);
      EXPECT_NEAR(hand.y, bar.y, 0.01f) << "the hands bound on the grips";
      EXPECT_NEAR(hand.z, bar.z, 0.01f);
      const _vector3d foot = rider.boneArray[side > 0 ? rider_bones::kLeftFoot : rider_bones::kRightFoot].globalPos;
      const _vector3d peg = bike.boneArray[side > 0 ? bike_bones::kLeftPeg : bike_bones::kRightPeg].globalPos;
      EXPECT_NEAR(foot.y, peg.y, 0.01f);
      EXPECT_NEAR(foot.z, peg.z, 0.01f);
    }
  }
}

}  // namespace
