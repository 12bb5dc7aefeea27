// png_card_check FILE: exits 0 when the 640 x 448 PNG shows a start card in
// its middle: at least 200 yellow pixels (red and green above 150, blue below
// 100: the cards' text and frame) within 160 pixels across and 60 up and down
// of the centre, two of whose rows hold at least 100 yellow pixels each (the
// card frame's top and bottom edges). The racers' bikes are painted in many
// colours, yellow among them, so yellow elsewhere in the picture says nothing.
// Otherwise says what it counted and exits 1.

#include <cstdio>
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
  int inside = 0, frameRows = 0;
  for (int y = kHeight / 2 - 60; y <= kHeight / 2 + 60; ++y) {
    int row = 0;
    for (int x = kWidth / 2 - 160; x <= kWidth / 2 + 160; ++x) {
      const uint8_t* p = &rgba[4 * (size_t{static_cast<size_t>(y)} * kWidth + static_cast<size_t>(x))];
      if (p[0] > 150 && p[1] > 150 && p[2] < 100) ++row;
    }
    inside += row;
    if (row >= 100) ++frameRows;
  }
  if (inside < 200 || frameRows < 2) {
    std::fprintf(stderr, "%d yellow pixels in the middle, %d rows of them 100 or more long\n", inside, frameRows);
    return 1;
  }
  return 0;
}
