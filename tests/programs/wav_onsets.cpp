// wav_onsets FILE: lists the sound onsets of a qmrace WAV file (48 kHz,
// 16-bit stereo, 800 frames a vertical blank), one line each: the blank where
// the sound rises out of quiet and its pitch in Hz, counted from the zero
// crossings of the two blanks that follow. Status 2 when the file cannot be
// read; a silent file lists nothing.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wav_onsets FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read\n", argv[1]);
    return 2;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr size_t kHeader = 44, kBlankFrames = 800;
  if (bytes.size() < kHeader) {
    std::fprintf(stderr, "%s: not a WAV file\n", argv[1]);
    return 2;
  }
  std::vector<int> mono;
  for (size_t at = kHeader; at + 4 <= bytes.size(); at += 4) {
    const auto l = static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
    const auto r = static_cast<int16_t>(static_cast<uint8_t>(bytes[at + 2]) | static_cast<uint8_t>(bytes[at + 3]) << 8);
    mono.push_back(l + r);
  }
  const size_t blanks = mono.size() / kBlankFrames;
  std::vector<double> level(blanks, 0.0);
  for (size_t b = 0; b < blanks; ++b) {
    double sum = 0.0;
    for (size_t i = 0; i < kBlankFrames; ++i) sum += double(mono[b * kBlankFrames + i]) * mono[b * kBlankFrames + i];
    level[b] = std::sqrt(sum / kBlankFrames);
  }
  constexpr double kLoud = 200.0, kQuiet = 50.0;
  bool quiet = true;
  for (size_t b = 0; b < blanks; ++b) {
    if (quiet && level[b] > kLoud) {
      const size_t from = b * kBlankFrames, to = std::min(mono.size(), from + 2 * kBlankFrames);
      int crossings = 0;
      for (size_t i = from + 1; i < to; ++i) crossings += (mono[i - 1] < 0) != (mono[i] < 0);
      const double hz = crossings / 2.0 / (double(to - from) / 48000.0);
      std::printf("%zu %.0f\n", b, hz);
      quiet = false;
    } else if (!quiet && level[b] < kQuiet) {
      quiet = true;
    }
  }
  return 0;
}
