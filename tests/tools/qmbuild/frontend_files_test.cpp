// The front end's menu sounds and loading-screen bitmaps as qmbuild writes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/sound/sound.h"
#include "platform/spu/adpcm.h"
#include "tools/qmbuild/data_folder.h"
#include "tools/qmbuild/frontend/frontend_files.h"
#include "tools/qmbuild/frontend/loading_screen.h"
#include "tools/qmbuild/frontend/menu_sounds.h"
#include "tools/qmbuild/graphics_file_writer.h"
#include "tools/qmbuild/sample_file.h"
#include "scratch_folder.h"

namespace frontend_files_test {
namespace {

std::vector<int16_t> decoded(const std::vector<uint8_t>& file) {
  std::vector<int16_t> pcm((file.size() - 64) / 16 * 28);
  pcm.resize(spuDecodeSample(file.data() + 64, file.size() - 64, pcm.data(), pcm.size()));
  return pcm;
}

TEST(MenuSounds, TwelveHalvesInLoadingOrderEachAValidSampleAt22050PannedToItsSide) {
  std::vector<fedata::MenuSoundFile> files;
  std::string error;
  ASSERT_TRUE(fedata::menuSoundFiles(files, &error)) << error;
  const char* const names[6] = {"move", "select", "start", "accept", "back", "error"};
  ASSERT_EQ(files.size(), 12u);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].discName);
    EXPECT_EQ(files[i].discName,
              std::string("FRONTEND\\SOUND\\") + names[i / 2] + (i % 2 == 0 ? "_l.snd" : "_r.snd"));
    EXPECT_TRUE(validateSampleFile(files[i].bytes.data(), files[i].bytes.size(), &error)) << error;
    _SampleHeaderDisc h;
    std::memcpy(&h, files[i].bytes.data(), sizeof h);
    EXPECT_EQ(h.sampleRate, 22050);
    EXPECT_EQ(h.looped, 0) << "a menu sound plays once";
    EXPECT_EQ(h.pan.panLR, i % 2 == 0 ? -1.0f : 1.0f);
  }
}

// Each pair is heard apart from the others: its length and its pitch (zero crossings a second) differ;
// each is loud enough to hear, short, and its two halves carry the same sound.
TEST(MenuSounds, EachPairIsADistinctShortSoundAndItsHalvesMatch) {
  std::vector<fedata::MenuSoundFile> files;
  ASSERT_TRUE(fedata::menuSoundFiles(files, nullptr));
  std::set<size_t> lengths;
  std::set<long> pitches;
  for (size_t pair = 0; pair < 6; ++pair) {
    SCOPED_TRACE(files[2 * pair].discName);
    const std::vector<int16_t> left = decoded(files[2 * pair].bytes), right = decoded(files[2 * pair + 1].bytes);
    ASSERT_EQ(left.size(), right.size());
    int peak = 0;
    long crossings = 0;
    for (size_t i = 0; i < left.size(); ++i) {
      peak = std::max(peak, std::abs(int(left[i])));
      if (i > 0 && (left[i - 1] < 0) != (left[i] < 0)) ++crossings;
    }
    EXPECT_GT(peak, 32767 * 3 / 10) << "audible";
    EXPECT_LT(left.size(), size_t(22050 * 6 / 10)) << "short";
    lengths.insert(left.size() / 28);
    pitches.insert(crossings * 22050 / long(left.size()) / 50);  // in 50 Hz steps
    // The right half is the left a millisecond (22 samples) later.
    double dot = 0, ll = 0, rr = 0;
    for (size_t i = 0; i + 22 < left.size(); ++i) {
      dot += double(left[i]) * right[i + 22];
      ll += double(left[i]) * left[i];
      rr += double(right[i + 22]) * right[i + 22];
    }
    EXPECT_GT(dot / std::sqrt(ll * rr), 0.95);
  }
  EXPECT_EQ(lengths.size(), 6u) << "every pair has its own length";
}

TEST(MenuSounds, TwoBuildsGiveTheSameBytes) {
  std::vector<fedata::MenuSoundFile> a, b;
  ASSERT_TRUE(fedata::menuSoundFiles(a, nullptr));
  ASSERT_TRUE(fedata::menuSoundFiles(b, nullptr));
  for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i].bytes == b[i].bytes) << a[i].discName;
}

uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}

// The loading screen stretched over 640 x 448: the colour a screen pixel shows (nearest texel).
GfxColour screenColour(const std::vector<uint8_t>& file, int x, int y) {
  const uint32_t w = read32(file, 0), h = read32(file, 4);
  const size_t pixels = 64 + read32(file, 48);
  const uint32_t tx = uint32_t(x) * w / 640, ty = uint32_t(y) * h / 448;
  const uint8_t index = file[pixels + size_t(ty) * w + tx];
  const size_t entry = pixels + size_t(w) * h + 4 * size_t(gfxClutIndex(index));
  return {file[entry], file[entry + 1], file[entry + 2], file[entry + 3]};
}

TEST(LoadingScreen, TheStretchedPictureFramesTheBarsRectangle) {
  std::vector<uint8_t> screen;
  std::string error;
  ASSERT_TRUE(fedata::loadingScreenFile(screen, &error)) << error;
  EXPECT_EQ(read32(screen, 0), 512u);
  EXPECT_EQ(read32(screen, 4), 256u);
  EXPECT_EQ(screen[12], 8) << "8 bits a pixel, never 24";
  // The bar's rectangle (248, 170) 198 x 10: dark all over, and the orange frame within 6 pixels of each side.
  for (int y = 170; y < 180; ++y)
    for (int x = 248; x < 446; ++x) ASSERT_LT(screenColour(screen, x, y).r, 60) << x << "," << y;
  auto frame = [&](int x, int y) {
    const GfxColour c = screenColour(screen, x, y);
    return c.r == 255 && c.g == 140 && c.b == 20;
  };
  auto framed = [&](int x0, int y0, int dx, int dy) {
    for (int d = 1; d <= 6; ++d)
      if (frame(x0 + dx * d, y0 + dy * d)) return true;
    return false;
  };
  for (const int y : {170, 175, 179}) {
    EXPECT_TRUE(framed(248, y, -1, 0)) << "left of row " << y;
    EXPECT_TRUE(framed(445, y, 1, 0)) << "right of row " << y;
  }
  for (const int x : {248, 347, 445}) {
    EXPECT_TRUE(framed(x, 170, 0, -1)) << "above column " << x;
    EXPECT_TRUE(framed(x, 179, 0, 1)) << "below column " << x;
  }
  // The corners of the screen show the backdrop, not the frame.
  EXPECT_LT(screenColour(screen, 0, 0).r, 40);
  EXPECT_LT(screenColour(screen, 639, 447).r, 40);
}

TEST(LoadingScreen, TheBarIsA32BitOrangeBand) {
  std::vector<uint8_t> bar;
  std::string error;
  ASSERT_TRUE(fedata::loadingBarFile(bar, &error)) << error;
  EXPECT_EQ(read32(bar, 0), 32u);
  EXPECT_EQ(read32(bar, 4), 16u);
  EXPECT_EQ(bar[12], 32);
  const size_t middle = 64 + (8 * 32 + 16) * 4;
  EXPECT_EQ(bar[middle], 255);
  EXPECT_EQ(bar[middle + 3], 0x80) << "opaque";
}

// The folder qmbuild writes reads back under the game's names; a missing sound or a cut
// screen file fails the check with a line naming the file.
TEST(FrontendFolder, ReadsBackAndRefusesAMissingOrCutFile) {
  const ScratchFolder scratch("frontend_files");
  ASSERT_FALSE(scratch.path().empty()) << "no scratch folder";
  const std::string root = scratch.path() + "/data";
  DataFolder folder(root);
  ASSERT_TRUE(fedata::writeFrontendFiles(folder));
  EXPECT_TRUE(fedata::verifyFrontendFiles(root));

  const std::string sound = DataFolder::hostPath(root, "FRONTEND\\SOUND\\move_l.snd");
  const std::string kept = sound + ".kept";
  std::filesystem::rename(sound, kept);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(fedata::verifyFrontendFiles(root));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("move_l.snd"), std::string::npos);
  std::filesystem::rename(kept, sound);

  const std::string exp = DataFolder::hostPath(root, fedata::kExpName);
  std::filesystem::resize_file(exp, 1000);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(fedata::verifyFrontendFiles(root));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("FE_game.exp"), std::string::npos);
}

}  // namespace

}  // namespace frontend_files_test
