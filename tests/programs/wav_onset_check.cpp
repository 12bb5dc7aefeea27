// wav_onset_check FILE FIRST LAST: the first vertical blank (800 frames of
// 48 kHz stereo) of a qmrace WAV file that holds a sample other than 0 must
// lie between FIRST and LAST. Prints the blank; status 1 when it does not lie
// there (or the file is silent), 2 when the file cannot be read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: wav_onset_check FILE FIRST LAST\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr size_t kHeader = 44, kFrameBytes = 4, kBlankFrames = 800;
  if (!in.eof() && !in.good()) return 2;
  if (bytes.size() < kHeader) {
    std::fprintf(stderr, "%s: not a WAV file\n", argv[1]);
    return 2;
  }
  const long first = std::atol(argv[2]), last = std::atol(argv[3]);
  for (size_t at = kHeader; at + kFrameBytes <= bytes.size(); at += 2) {
    if (bytes[at] == 0 && bytes[at + 1] == 0) continue;
    const long blank = static_cast<long>((at - kHeader) / (kFrameBytes * kBlankFrames));
    std::printf("first sound at blank %ld\n", blank);
    return blank >= first && blank <= last ? 0 : 1;
  }
  std::printf("silent\n");
  return 1;
}
