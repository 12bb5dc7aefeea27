/*
 * Records GS work to a capture file and checks that playing the file back gives the same result.
 * drawScene supplies one frame: a texture upload, drawing over two paths and a display put. The
 * tests record that frame, or start recording after it, then replay and compare with values saved
 * before the replay, because the replay draws again through the same GS functions. The remaining
 * tests damage the file and expect a refusal, or write a sample capture with its picture when a
 * folder is given.
 */
#include "platform/gs/capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/platform/gs/gs_test_support.h"

namespace {

using namespace gstest;

// Returns a copy because the replay draws again before the two pictures are compared.
std::vector<uint8_t> screenCopy() { return std::vector<uint8_t>(readScreen(), readScreen() + 640 * 448 * 4); }

std::vector<GsLogEntry> logCopy() { return std::vector<GsLogEntry>(gsLogEntries(), gsLogEntries() + gsLogCount()); }

// A frame as the engine would send it: a gradient texture uploaded on PATH3,
// Gouraud triangles and a textured sprite on PATH1 and PATH2, then the display
// put of a 640 x 448 buffer at page 0.
void drawScene() {
  std::vector<uint32_t> texels(64 * 64);
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) texels[y * 64 + x] = x * 4 | (y * 4) << 8 | 0x80800000u;
  }
  gsLogSetSource(1, 0);
  Packet up;
  // Block 13440 is page 420 at 32 blocks a page, clear of the frame's 140 pages (10 across, 14
  // down), so drawing cannot overwrite the texture. TRXDIR goes last because writing it starts the
  // transfer that the image data then feeds.
  up.ad(
      {{GS_BITBLTBUF, uint64_t{13440} << 32 | uint64_t{1} << 48}, {GS_TRXREG, 64 | uint64_t{64} << 32}, {GS_TRXDIR, 0}},
      false);
  up.image(texels.data(), texels.size() * 4);
  gsPathPut(GS_PATH3, up.data(), up.bytes());
  gsPathEnd(GS_PATH3);

  gsLogSetSource(2, 5);
  drawInto(0, 0, 10);
  Tex0 t;
  // The address must match the upload's. Sizes are powers of two, so 6 means 64 texels, and TFX 0
  // modulates, where a vertex colour of 128 leaves the texel colour unchanged.
  t.tbp = 13440, t.tw = 6, t.th = 6, t.tfx = 0;
  Packet draw;
  draw.ad({{GS_SCISSOR_1, scissor(0, 639, 0, 447)},
           {GS_TEX0_1, tex0(t)},
           {GS_TEX1_1, tex1(true)},
           {GS_PRIM, kSprite | kTme | kFst},
           {GS_RGBAQ, rgbaq(128, 128, 128, 128)},
           {GS_UV, 0},
           {GS_XYZ2, xyz(40 * 16, 40 * 16, 0)},
           {GS_UV, uv(64 * 16, 64 * 16)},
           {GS_XYZ2, xyz(296 * 16, 296 * 16, 0)},
           {GS_PRIM, kTri | kIip},
           {GS_RGBAQ, rgbaq(255, 0, 0, 128)},
           {GS_XYZ2, xyz(320 * 16, 20 * 16, 0)},
           {GS_RGBAQ, rgbaq(0, 255, 0, 128)},
           {GS_XYZ2, xyz(620 * 16, 200 * 16, 0)},
           {GS_RGBAQ, rgbaq(0, 0, 255, 128)},
           {GS_XYZ2, xyz(360 * 16, 430 * 16, 0)}});
  gsPathPut(GS_PATH1, draw.data(), draw.bytes());
  gsLogSetSource(2, 6);
  Packet more;
  more.ad({{GS_PRIM, kLineStrip},
           {GS_RGBAQ, rgbaq(255, 255, 0, 128)},
           {GS_XYZ2, xyz(10 * 16, 400 * 16, 0)},
           {GS_XYZ2, xyz(600 * 16, 440 * 16, 0)},
           {GS_XYZ2, xyz(630 * 16, 10 * 16, 0)}});
  gsPathPut(GS_PATH2, more.data(), more.bytes());
  gsSetField(1);
  gsWritePrivileged(GS_DISPFB1, 10u << 9);  // page 0, width 10, CT32
  // MAGH 3 spends four clocks on a pixel, so 2559 + 1 clocks give 640 pixels; the line count is
  // also stored less one.
  gsWritePrivileged(GS_DISPLAY1, uint64_t{3} << 23 | uint64_t{2559} << 32 | uint64_t{447} << 44);
}

class GsCaptureTest : public GsTest {
 protected:
  void SetUp() override {
    GsTest::SetUp();
    // The process id keeps test processes running side by side from writing the same file.
    path_ = testing::TempDir() + "gs_capture_test_" + std::to_string(getpid()) + ".qmgs";
    gsLogEnable(true);
  }
  void TearDown() override {
    gsLogEnable(false);
    std::remove(path_.c_str());
  }
  std::string path_;
};

TEST_F(GsCaptureTest, ReplayGivesTheSameMemoryPictureAndLog) {
  ASSERT_TRUE(gsCaptureStart(path_.c_str()));
  drawScene();
  ASSERT_TRUE(gsCaptureStop());
  const uint64_t hash = gsMemoryHash();
  const std::vector<uint8_t> screen = screenCopy();
  const std::vector<GsLogEntry> log = logCopy();
  ASSERT_GE(log.size(), 4u);

  ASSERT_TRUE(gsReplay(path_.c_str()));
  EXPECT_EQ(gsMemoryHash(), hash);
  // Compared as a bool so that a mismatch does not make gtest print over a million bytes.
  EXPECT_TRUE(screenCopy() == screen);
  // Equal counts also show that the replay's entries do not pile up behind the first run's. The
  // assertion stops the test before the loop could index past the log.
  ASSERT_EQ(gsLogCount(), log.size());
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(gsLogEntries()[i].pixels, log[i].pixels) << i;
    EXPECT_EQ(gsLogEntries()[i].chain, log[i].chain) << i;
    EXPECT_EQ(gsLogEntries()[i].path, log[i].path) << i;
  }
}

// The recorded sprite sets neither TEX0 nor RGBAQ. It takes its texture address and its colour,
// the line strip's yellow, from drawScene, so a capture holding just the later writes would draw
// something else.
TEST_F(GsCaptureTest, CaptureStartedMidRunCarriesTheState) {
  drawScene();
  ASSERT_TRUE(gsCaptureStart(path_.c_str()));
  // Drawing after the start depends on the registers and memory set before it.
  writeRegs({{GS_PRIM, kSprite | kTme | kFst},
             {GS_UV, 0},
             {GS_XYZ2, xyz(0, 0, 0)},
             {GS_UV, uv(512, 512)},
             {GS_XYZ2, xyz(32 * 16, 32 * 16, 0)}});
  ASSERT_TRUE(gsCaptureStop());
  const uint64_t hash = gsMemoryHash();
  ASSERT_TRUE(gsReplay(path_.c_str()));
  EXPECT_EQ(gsMemoryHash(), hash);
}

TEST_F(GsCaptureTest, DamagedFilesAreRefused) {
  ASSERT_TRUE(gsCaptureStart(path_.c_str()));
  drawScene();
  ASSERT_TRUE(gsCaptureStop());
  std::ifstream in(path_, std::ios::binary);
  // The extra parentheses round the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();

  const auto replayOf = [&](const std::vector<char>& content) {
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file closed before gsReplay opens it.
    std::ofstream(path_, std::ios::binary | std::ios::trunc)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
    return gsReplay(path_.c_str());
  };
  EXPECT_FALSE(replayOf(std::vector<char>(bytes.begin(), bytes.end() - 5)));  // payload cut short
  std::vector<char> badMagic = bytes;
  badMagic[0] = 'X';
  EXPECT_FALSE(replayOf(badMagic));
  // Starts again from the intact bytes, so the record kind is the one defect in this file.
  std::vector<char> badKind = bytes;
  badKind[8] = 77;  // the first record's kind
  EXPECT_FALSE(replayOf(badKind));
  EXPECT_FALSE(gsReplay((path_ + ".missing").c_str()));
}

// Writes the capture that CTest hands to qmgs, with the picture qmgs must
// reproduce, into the folder named by QM_GS_SAMPLE_DIR.
TEST_F(GsCaptureTest, WritesTheSampleForQmgs) {
  const char* dir = std::getenv("QM_GS_SAMPLE_DIR");
  if (dir == nullptr) GTEST_SKIP() << "QM_GS_SAMPLE_DIR not set";
  const std::string capture = std::string(dir) + "/gs_sample.qmgs";
  ASSERT_TRUE(gsCaptureStart(capture.c_str()));
  drawScene();
  ASSERT_TRUE(gsCaptureStop());
  // Taken from the same run as the capture, so the two files belong together. TearDown removes
  // path_, not these.
  ASSERT_TRUE(gsSaveScreenPng((std::string(dir) + "/gs_sample_expected.png").c_str()));
}

}  // namespace
