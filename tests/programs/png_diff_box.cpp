// png_diff_box A B [TOLERANCE [X0 Y0 X1 Y1]]: compares two 640 x 448 PNGs,
// within the given rectangle (inclusive; default the whole picture), and
// prints the box of the pixels that differ by more than TOLERANCE (default 0)
// in a channel, "x0 y0 x1 y1" (inclusive), or "same"; exits 0 either way, 1
// when a file cannot be read.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/gs/png_file.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4 && argc != 8) {
    std::fprintf(stderr, "usage: png_diff_box A B [TOLERANCE [X0 Y0 X1 Y1]]\n");
    return 2;
  }
  const int tolerance = argc >= 4 ? std::atoi(argv[3]) : 0;
  int area[4] = {0, 0, 639, 447};
  for (int i = 0; argc == 8 && i < 4; ++i) area[i] = std::atoi(argv[4 + i]);
  constexpr int kWidth = 640, kHeight = 448;
  std::vector<uint8_t> a(size_t{kWidth} * kHeight * 4), b(a.size());
  for (int i = 1; i <= 2; ++i) {
    if (!gsReadPng(argv[i], (i == 1 ? a : b).data(), kWidth, kHeight)) {
      std::fprintf(stderr, "png_diff_box: cannot read '%s' as a %d x %d PNG\n", argv[i], kWidth, kHeight);
      return 1;
    }
  }
  int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
  for (int y = std::max(0, area[1]); y <= std::min(kHeight - 1, area[3]); ++y) {
    for (int x = std::max(0, area[0]); x <= std::min(kWidth - 1, area[2]); ++x) {
      const size_t at = 4 * (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x));
      bool differs = false;
      for (int c = 0; c < 3; ++c) differs |= std::abs(int{a[at + c]} - int{b[at + c]}) > tolerance;
      if (!differs) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0)
    std::printf("same\n");
  else
    std::printf("%d %d %d %d\n", x0, y0, x1, y1);
  return 0;
}
