// png_colours_check FILE WIDTH HEIGHT R,G,B...: exits 0 when the PNG has that
// size and each colour listed appears in it; otherwise names the first colour
// missing and exits 1.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/gs/png_file.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: png_colours_check FILE WIDTH HEIGHT R,G,B...\n");
    return 2;
  }
  const uint32_t w = static_cast<uint32_t>(std::atoi(argv[2])), h = static_cast<uint32_t>(std::atoi(argv[3]));
  std::vector<uint8_t> rgba(size_t{w} * h * 4);
  if (!gsReadPng(argv[1], rgba.data(), w, h)) return 1;
  for (int a = 4; a < argc; ++a) {
    int want[3];
    if (std::sscanf(argv[a], "%d,%d,%d", &want[0], &want[1], &want[2]) != 3) {
      std::fprintf(stderr, "png_colours_check: '%s' is not R,G,B\n", argv[a]);
      return 2;
    }
    bool found = false;
    for (size_t i = 0; i < size_t{w} * h && !found; ++i)
      found = rgba[4 * i] == want[0] && rgba[4 * i + 1] == want[1] && rgba[4 * i + 2] == want[2];
    if (!found) {
      std::fprintf(stderr, "no pixel is (%d, %d, %d)\n", want[0], want[1], want[2]);
      return 1;
    }
  }
  return 0;
}
