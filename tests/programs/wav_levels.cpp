// wav_levels FILE SECONDS: the level of each whole window of SECONDS in a
// qmrace WAV file (48 kHz, 16-bit stereo), one line each: the window's start
// in seconds and its RMS over both channels in dBFS (-200 for silence).
// Status 2 when the file cannot be read.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wav_levels FILE SECONDS\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const double seconds = std::atof(argv[2]);
  if (!in || !(seconds > 0.0)) {
    std::fprintf(stderr, "%s: cannot read, or no window length\n", argv[1]);
    return 2;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr size_t kHeader = 44;
  if (bytes.size() < kHeader) {
    std::fprintf(stderr, "%s: not a WAV file\n", argv[1]);
    return 2;
  }
  const size_t window = static_cast<size_t>(seconds * 48000.0);
  const size_t frames = (bytes.size() - kHeader) / 4;
  for (size_t start = 0; start + window <= frames; start += window) {
    double sum = 0.0;
    for (size_t f = start; f < start + window; ++f) {
      const size_t at = kHeader + 4 * f;
      for (int c = 0; c < 2; ++c) {
        const auto v = static_cast<int16_t>(static_cast<uint8_t>(bytes[at + 2 * c]) |
                                            static_cast<uint8_t>(bytes[at + 2 * c + 1]) << 8);
        sum += double(v) * v;
      }
    }
    const double rms = std::sqrt(sum / (2.0 * window));
    std::printf("%.2f %.1f\n", start / 48000.0, rms > 0.0 ? 20.0 * std::log10(rms / 32768.0) : -200.0);
  }
  return 0;
}
