/*
 * Checks the WAV writer by reading finished files back as raw bytes and decoding the header fields
 * by hand. The header's sizes depend on how much was written, so files are closed before they are
 * read. A frame is two 16-bit samples, 4 bytes, behind a 44-byte header. Messages are checked by
 * capturing stderr around the calls that should print.
 */
#include "platform/spu/sink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector, which the size checks in the tests then
// catch.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The top byte is widened to unsigned before its shift, since a value of 128 or more would not fit
// in a signed int. The caller must make sure that four bytes exist at the offset.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

// The process id keeps test runs going on at the same time from writing the same file.
std::string tempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()) + ".wav")).string();
}

TEST(WavSink, WritesAStandardHeaderAndTheSizesOnClose) {
  const std::string path = tempPath("qm_wav_");
  {
    WavSink wav;
    ASSERT_TRUE(wav.open(path.c_str()));
    const int16_t frames[6] = {1, -1, 0x1234, -0x1234, 32767, -32768};
    wav.write(frames, 3);
    // Repeats the first frame in a second call, making 4 frames or 16 data bytes in total.
    wav.write(frames, 1);
    EXPECT_EQ(wav.framesWritten(), 4u);
    EXPECT_TRUE(wav.close());
  }
  const std::vector<uint8_t> b = readFile(path);
  std::filesystem::remove(path);
  ASSERT_EQ(b.size(), 44u + 16);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  // The RIFF size leaves out its own first 8 bytes, so the header adds 44 - 8 = 36.
  EXPECT_EQ(le32(b, 4), 36u + 16);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le32(b, 16), 16u);
  EXPECT_EQ(b[20] | (b[21] << 8), 1) << "PCM";
  EXPECT_EQ(b[22] | (b[23] << 8), 2) << "stereo";
  EXPECT_EQ(le32(b, 24), 48000u);
  EXPECT_EQ(le32(b, 28), 48000u * 4);
  EXPECT_EQ(b[32] | (b[33] << 8), 4);
  EXPECT_EQ(b[34] | (b[35] << 8), 16);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(le32(b, 40), 16u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 44, b.begin() + 52),
            (std::vector<uint8_t>{0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0xCC, 0xED}))
      << "little-endian, left first";
}

TEST(WavSink, RefusesAnUnwritablePathAndReportsAWriteErrorOnce) {
  WavSink wav;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(wav.open("/no/such/folder/out.wav"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write '/no/such/folder/out.wav'"), std::string::npos);

  // This device opens normally but fails writes as if the disk were full, which reaches the error
  // path after a successful open.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fail writes";
  ASSERT_TRUE(wav.open("/dev/full"));
  std::vector<int16_t> frames(2 * 800, 7);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 20; ++i) wav.write(frames.data(), 800);
  EXPECT_FALSE(wav.close());
  const std::string err = testing::internal::GetCapturedStderr();
  const size_t first = err.find("wav: ");
  ASSERT_NE(first, std::string::npos);
  // Twenty writes and the close all run against the failing device, yet a second message must not
  // appear.
  EXPECT_EQ(err.find("wav: ", first + 1), std::string::npos) << err;
}

TEST(WavSink, StopsAtItsLimitWithOneLineAndKeepsTheFileWhole) {
  const std::string path = tempPath("qm_wav_full_");
  std::vector<int16_t> frames(2 * 800);
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>(i);
  // With a limit of 1000 frames, the first write of 800 fits, the second keeps 200 and the last
  // two add nothing, leaving 4000 data bytes.
  WavSink wav(1000);
  ASSERT_TRUE(wav.open(path.c_str()));
  testing::internal::CaptureStderr();
  wav.write(frames.data(), 800);
  EXPECT_FALSE(wav.full());
  for (int i = 0; i < 3; ++i) wav.write(frames.data(), 800);
  EXPECT_TRUE(wav.full());
  EXPECT_EQ(wav.framesWritten(), 1000u);
  EXPECT_TRUE(wav.close()) << "a full file is not a failed one";
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("wav: '" + path + "' is full"), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

  const std::vector<uint8_t> b = readFile(path);
  std::filesystem::remove(path);
  ASSERT_EQ(b.size(), 44u + 4000);
  EXPECT_EQ(le32(b, 4), 36u + 4000);
  EXPECT_EQ(le32(b, 40), 4000u);
  // The second write kept its first 200 frames: sample 399 is the last one.
  EXPECT_EQ(b[b.size() - 2] | (b[b.size() - 1] << 8), 399);
}

TEST(WavSink, TheDefaultLimitIsTheLargestSizeTheHeaderHolds) {
  // The limit works out to 1073741814 frames. One more would bring the size to 0x100000000, which
  // wraps to 0 in 32 bits.
  EXPECT_EQ(36 + 4 * kWavMaxFrames, 0xFFFFFFFFull - 3) << "4-byte frames up to the 32-bit RIFF size";
  uint8_t header[44];
  // Builds the header directly, since a real file of this size would take about 4 GiB.
  wavHeader(header, kWavMaxFrames);
  const std::vector<uint8_t> b(header, header + 44);
  EXPECT_EQ(le32(b, 40), 4 * kWavMaxFrames);
  EXPECT_EQ(le32(b, 4), 36 + 4 * kWavMaxFrames);
}

}  // namespace
