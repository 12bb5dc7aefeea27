// qmrace's frame loop in a windowed run, on a back end of the test's own: it
// asks to quit at frame 30 and presses the screenshot key twice. The run must
// end as after a last --frames frame: status 0, the WAV file whole, every
// blank's 800 frames in it and at the device alike, and each screenshot the
// picture of its moment. A fake clock paces the blanks, so nothing waits.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/host/fake_clock.h"
#include "game/program/window_options.h"
#include "platform/gs/capture.h"
#include "platform/gs/display.h"
#include "platform/gs/gs.h"
#include "platform/gs/png_file.h"
#include "platform/host/host_backend.h"
#include "platform/kernel/vblank.h"
#include "scratch_folder.h"

int qmraceMain(int argc, char** argv);

namespace {

constexpr size_t kPictureBytes = size_t{kGsScreenWidth} * kGsScreenHeight * 4;

class QuittingBackend final : public HostBackend {
 public:
  bool hasPads() const override { return true; }
  bool hasAudio() const override { return true; }
  void pumpEvents() override {
    // The blanks after the first picture reached the window: the running engine's.
    if (presents > 0) ++pumps;
    if ((pumps == 10 || pumps == 40) && shots.size() < 2 && lastShotAt != pumps) {
      lastShotAt = pumps;
      const uint8_t* screen = readScreen();
      shots.emplace_back(screen, screen + kPictureBytes);
      hostRequestScreenshot();
    }
  }
  void present(const HostPicture& picture) override {
    ++presents;
    sizesRight = sizesRight && picture.rgba != nullptr && picture.width == 640 && picture.height == 448;
  }
  HostPadFrame padFrame(int pad) override {
    HostPadFrame f;
    f.connected = pad == 0;
    return f;
  }
  void queueAudio(const int16_t*, int frames) override { audioFrames += frames; }
  bool quitRequested() const override { return ++asks > 30; }

  int pumps = 0;
  int presents = 0;
  int lastShotAt = -1;
  bool sizesRight = true;
  long long audioFrames = 0;
  mutable int asks = 0;
  std::vector<std::vector<uint8_t>> shots;
};

uint32_t le32(const std::vector<char>& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
                               static_cast<uint8_t>(b[at + 2]) << 16 |
                               static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}

TEST(QmraceLoop, AQuitRequestEndsTheRunAsItsLastFrameWould) {
  const ScratchFolder scratch("qmrace_loop_test");
  ASSERT_FALSE(scratch.path().empty());
  const std::filesystem::path dir = scratch.path();
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);  // screenshots land in the current folder

  QuittingBackend backend;
  FakeClock clock;
  windowOptionsUseBackend(&backend, &clock);
  std::string data = QM_TEST_DATA_DIR;
  std::string wav = (dir / "out.wav").string();
  // A race setting of its own: the command line's race, not the menus.
  char* argv[] = {const_cast<char*>("qmrace"), const_cast<char*>("--data"),  data.data(),
                  const_cast<char*>("--wav"),  wav.data(),                   const_cast<char*>("--world"),
                  const_cast<char*>("i04.bin")};
  testing::internal::CaptureStdout();
  const int status = qmraceMain(7, argv);
  const std::string out = testing::internal::GetCapturedStdout();
  windowOptionsUseBackend(nullptr);
  std::filesystem::current_path(before);

  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(backend.asks, 31) << "frames 0 to 29 ran, then the quit was seen";
  EXPECT_NE(hostBackend(), &backend) << "the back end let go at the end";
  const uint64_t blanks = kernelVblankCount();
  EXPECT_GE(blanks, 60u) << "a frame takes at least two blanks at 30 pictures a second";
  // Pacing and the events start together with the engine: each later blank due 1/60 s after the last.
  EXPECT_NEAR(clock.t, static_cast<double>(backend.pumps + 1) / 60.0, 1e-6) << "every blank paced, none waited for";
  EXPECT_TRUE(backend.sizesRight);
  // A race picture shows for two blanks or more; the window gets each picture once, when it is new.
  EXPECT_GE(backend.presents, 25) << "a picture for each of the run's frames";
  EXPECT_LE(2 * backend.presents, backend.pumps + 2) << "the same picture handed over again";

  // The WAV file: whole, 800 frames for every blank of the run, the same frames the device got.
  std::ifstream in(wav, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(file.size(), 44u);
  EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
  EXPECT_EQ(le32(file, 4), file.size() - 8);
  EXPECT_EQ(le32(file, 40), file.size() - 44);
  EXPECT_EQ(le32(file, 40), blanks * 3200u);
  EXPECT_EQ(backend.audioFrames * 4, static_cast<long long>(le32(file, 40)));

  // F12 twice: two numbered files, each the picture at its press.
  ASSERT_EQ(backend.shots.size(), 2u);
  const char* names[] = {"qmrace-0001.png", "qmrace-0002.png"};
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(out.find(std::string("Screenshot: ") + names[i] + "\n"), std::string::npos) << out;
    std::vector<uint8_t> rgba(kPictureBytes);
    ASSERT_TRUE(gsReadPng((dir / names[i]).string().c_str(), rgba.data(), kGsScreenWidth, kGsScreenHeight)) << names[i];
    size_t differing = 0;
    for (size_t p = 0; p < kPictureBytes; p += 4) differing += std::memcmp(&rgba[p], &backend.shots[i][p], 3) != 0;
    EXPECT_EQ(differing, 0u) << names[i];
  }
  std::filesystem::remove_all(dir);
}

// Ctrl+C in a window: SIGINT at the 20th picture shown.
class InterruptedBackend final : public HostBackend {
 public:
  bool hasPads() const override { return true; }
  bool hasAudio() const override { return false; }
  void pumpEvents() override {
    if (presents == 20 && !raised) {
      raised = true;
      std::raise(SIGINT);
    }
  }
  void present(const HostPicture&) override { ++presents; }
  HostPadFrame padFrame(int) override { return {}; }
  void queueAudio(const int16_t*, int) override {}
  bool quitRequested() const override { return false; }

  int presents = 0;
  bool raised = false;
};

TEST(QmraceLoop, CtrlCInAWindowEndsTheRunAsClosingItWould) {
  const ScratchFolder scratch("qmrace_loop_ctrl_c_test");
  ASSERT_FALSE(scratch.path().empty());
  const std::filesystem::path dir = scratch.path();
  InterruptedBackend backend;
  FakeClock clock;
  windowOptionsUseBackend(&backend, &clock);
  std::string data = QM_TEST_DATA_DIR;
  std::string wav = (dir / "out.wav").string(), shot = (dir / "shot.png").string();
  char* argv[] = {const_cast<char*>("qmrace"),
                  const_cast<char*>("--data"),
                  data.data(),
                  const_cast<char*>("--wav"),
                  wav.data(),
                  const_cast<char*>("--screenshot"),
                  shot.data(),
                  const_cast<char*>("--world"),
                  const_cast<char*>("i04.bin")};
  testing::internal::CaptureStdout();
  const int status = qmraceMain(9, argv);
  const std::string out = testing::internal::GetCapturedStdout();
  windowOptionsUseBackend(nullptr);

  EXPECT_TRUE(backend.raised);
  EXPECT_EQ(status, 0) << "a window's Ctrl+C is its close button\n" << out;
  EXPECT_LT(backend.presents, 30) << "the run ended at the next picture, not later";
  std::ifstream in(wav, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(file.size(), 44u);
  EXPECT_EQ(le32(file, 4), file.size() - 8);
  EXPECT_EQ(le32(file, 40), file.size() - 44);
  EXPECT_GT(file.size(), 44u);
  std::vector<uint8_t> rgba(kPictureBytes);
  EXPECT_TRUE(gsReadPng(shot.c_str(), rgba.data(), kGsScreenWidth, kGsScreenHeight));
  std::filesystem::remove_all(dir);
}

// Headless, nobody looks at the picture unless a file asks for it: a run
// without --screenshot reads nothing out; a run with it reads out only the
// last puts, when it saves them, and saves the picture a replay of the same
// run's GS capture shows with every put read out at once.
TEST(QmraceLoop, HeadlessRunsReadThePictureOutOnlyWhenAskedFor) {
  const ScratchFolder scratch("qmrace_loop_picture_test");
  ASSERT_FALSE(scratch.path().empty());
  const std::filesystem::path dir = scratch.path();
  std::string data = QM_TEST_DATA_DIR;
  std::string shot = (dir / "shot.png").string(), capture = (dir / "run.qmgs").string();
  auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"qmrace", "--headless", "--data", data,
                                     "--world", "i04.bin", "--frames", "110"};  // to the first start card
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    const int status = qmraceMain(static_cast<int>(argv.size()), argv.data());
    testing::internal::GetCapturedStdout();
    return status;
  };

  // Read-outs a run does (the counter runs on from the tests before).
  auto readOuts = [&](std::vector<std::string> extra) {
    const uint64_t before = gsDisplayReadOuts();
    EXPECT_EQ(run(extra), 0);
    return gsDisplayReadOuts() - before;
  };
  EXPECT_EQ(readOuts({}), 0u) << "no picture asked for, none read out";
  const uint64_t forTheFile = readOuts({"--screenshot", shot});
  EXPECT_GE(forTheFile, 1u);
  EXPECT_LE(forTheFile, 2u) << "the last field or two, once, for the file";
  EXPECT_EQ(readOuts({"--gs-capture", capture}), 0u);

  gsDisplaySetWatched(true);
  ASSERT_TRUE(gsReplay(capture.c_str()));
  std::vector<uint8_t> saved(kPictureBytes);
  ASSERT_TRUE(gsReadPng(shot.c_str(), saved.data(), kGsScreenWidth, kGsScreenHeight));
  const uint8_t* replayed = readScreen();
  size_t differing = 0;
  for (size_t p = 0; p < kPictureBytes; p += 4) differing += std::memcmp(&saved[p], &replayed[p], 3) != 0;
  EXPECT_EQ(differing, 0u);
  size_t unlikeTheCorner = 0;
  for (size_t p = 0; p < kPictureBytes; p += 4) unlikeTheCorner += std::memcmp(&saved[p], &saved[0], 3) != 0;
  EXPECT_GT(unlikeTheCorner, 1000u) << "the picture shows more than the background";
  std::filesystem::remove_all(dir);
}

}  // namespace
