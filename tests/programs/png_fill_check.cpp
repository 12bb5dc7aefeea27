// png_fill_check FILE WIDTH HEIGHT R G B: exits 0 when the PNG has that size
// and every pixel that colour; otherwise prints the first difference and exits 1.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/gs/png_file.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: png_fill_check FILE WIDTH HEIGHT R G B\n");
    return 2;
  }
  const uint32_t w = static_cast<uint32_t>(std::atoi(argv[2])), h = static_cast<uint32_t>(std::atoi(argv[3]));
  const int want[3] = {std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
  std::vector<uint8_t> rgba(size_t{w} * h * 4);
  if (!gsReadPng(argv[1], rgba.data(), w, h)) return 1;
  for (size_t i = 0; i < size_t{w} * h; ++i) {
    for (int c = 0; c < 3; ++c) {
      if (rgba[4 * i + c] != want[c]) {
        std::fprintf(stderr, "pixel (%zu, %zu) is (%d, %d, %d)\n", i % w, i / w, rgba[4 * i], rgba[4 * i + 1],
                     rgba[4 * i + 2]);
        return 1;
      }
    }
  }
  return 0;
}
