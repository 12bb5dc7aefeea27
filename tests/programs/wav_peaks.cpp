// wav_peaks FILE: the peak of each channel of a qmrace WAV file (48 kHz,
// 16-bit stereo), how many of its samples sit at full scale (|s| >= 32767)
// and how many runs of two or more such samples in a row it holds (a clipped
// stretch): "left PEAK FULL RUNS" and "right PEAK FULL RUNS", one line each.
// Status 2 when the file cannot be read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wav_peaks FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44) {
    std::fprintf(stderr, "wav_peaks: %s is not a WAV file\n", argv[1]);
    return 2;
  }
  int peak[2] = {0, 0};
  long full[2] = {0, 0}, runs[2] = {0, 0}, run[2] = {0, 0};
  for (size_t at = 44, i = 0; at + 1 < bytes.size(); at += 2, ++i) {
    const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
    const int c = static_cast<int>(i & 1);
    const int a = std::abs(int{v});
    if (a > peak[c]) peak[c] = a;
    if (a >= 32767) {
      ++full[c];
      if (++run[c] == 2) ++runs[c];
    } else {
      run[c] = 0;
    }
  }
  std::printf("left %d %ld %ld\nright %d %ld %ld\n", peak[0], full[0], runs[0], peak[1], full[1], runs[1]);
  return 0;
}
