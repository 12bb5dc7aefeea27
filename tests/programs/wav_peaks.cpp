// wav_peaks FILE: the peak of each channel of a qmrace WAV file (48 kHz,
// 16-bit stereo) and how many of its samples sit at full scale (-32768 or
// 32767): "left PEAK FULL" and "right PEAK FULL", one line each. Status 2 when
// the file cannot be read.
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
  long full[2] = {0, 0};
  for (size_t at = 44, i = 0; at + 1 < bytes.size(); at += 2, ++i) {
    const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
    const int c = static_cast<int>(i & 1);
    const int a = std::abs(int{v});
    if (a > peak[c]) peak[c] = a;
    if (v == 32767 || v == -32768) ++full[c];
  }
  std::printf("left %d %ld\nright %d %ld\n", peak[0], full[0], peak[1], full[1]);
  return 0;
}
