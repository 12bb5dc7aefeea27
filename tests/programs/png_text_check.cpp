// png_text_check FILE WIDTH HEIGHT R G B: exits 0 when the PNG has that size,
// shows at least 50 bright pixels (R, G and B all 200 or more), all of them in
// the top-left quarter, and its bottom half is that colour everywhere;
// otherwise prints what is wrong and exits 1. qmrace's start-up picture is
// white text near the top-left corner on the background colour.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/gs/png_file.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: png_text_check FILE WIDTH HEIGHT R G B\n");
    return 2;
  }
  const uint32_t w = static_cast<uint32_t>(std::atoi(argv[2])), h = static_cast<uint32_t>(std::atoi(argv[3]));
  const int want[3] = {std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
  std::vector<uint8_t> rgba(size_t{w} * h * 4);
  if (!gsReadPng(argv[1], rgba.data(), w, h)) return 1;
  int bright = 0;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = &rgba[4 * (size_t{y} * w + x)];
      if (p[0] >= 200 && p[1] >= 200 && p[2] >= 200) {
        if (x >= w / 2 || y >= h / 2) {
          std::fprintf(stderr, "bright pixel (%u, %u) outside the top-left quarter\n", x, y);
          return 1;
        }
        ++bright;
      }
      if (y >= h / 2 && (p[0] != want[0] || p[1] != want[1] || p[2] != want[2])) {
        std::fprintf(stderr, "pixel (%u, %u) of the bottom half is (%d, %d, %d)\n", x, y, p[0], p[1], p[2]);
        return 1;
      }
    }
  }
  if (bright < 50) {
    std::fprintf(stderr, "only %d bright pixels: no text\n", bright);
    return 1;
  }
  return 0;
}
