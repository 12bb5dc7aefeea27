// png_card_check FILE: exits 0 when the 640 x 448 PNG shows a start card in
// its middle: at least 200 yellow pixels (red and green above 150, blue below
// 100: the cards' text and frame) within 160 pixels across and 60 up and down
// of the centre, and fewer than a tenth as many in the rest of the cross
// through it (the rows of that box across the whole picture, and its columns
// from top to bottom), where nothing but the scene lies: the heads-up display's
// yellow labels stand in the corners, outside the cross. Otherwise says what it
// counted and exits 1.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/gs/png_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: png_card_check FILE\n");
    return 2;
  }
  constexpr int kWidth = 640, kHeight = 448;
  std::vector<uint8_t> rgba(size_t{kWidth} * kHeight * 4);
  if (!gsReadPng(argv[1], rgba.data(), kWidth, kHeight)) {
    std::fprintf(stderr, "png_card_check: cannot read '%s' as a %d x %d PNG\n", argv[1], kWidth, kHeight);
    return 1;
  }
  int inside = 0, outside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = &rgba[4 * (size_t{static_cast<size_t>(y)} * kWidth + static_cast<size_t>(x))];
      if (p[0] <= 150 || p[1] <= 150 || p[2] >= 100) continue;
      const bool inColumns = std::abs(x - kWidth / 2) <= 160, inRows = std::abs(y - kHeight / 2) <= 60;
      if (inColumns && inRows)
        ++inside;
      else if (inColumns || inRows)
        ++outside;
    }
  }
  if (inside < 200 || outside * 10 > inside) {
    std::fprintf(stderr, "%d yellow pixels in the middle, %d elsewhere in the cross through it\n", inside, outside);
    return 1;
  }
  return 0;
}
