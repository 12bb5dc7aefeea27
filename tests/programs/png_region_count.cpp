// png_region_count FILE X0 Y0 X1 Y1 R,G,B TOLERANCE: counts the pixels of a
// 640 x 448 PNG inside the rectangle (inclusive) whose channels each lie
// within TOLERANCE of the colour, and prints the count and the box they
// span: "N x0 y0 x1 y1" ("0" when none); exits 1 when the file cannot be read.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/gs/png_file.h"

int main(int argc, char** argv) {
  int want[3];
  if (argc != 8 || std::sscanf(argv[6], "%d,%d,%d", &want[0], &want[1], &want[2]) != 3) {
    std::fprintf(stderr, "usage: png_region_count FILE X0 Y0 X1 Y1 R,G,B TOLERANCE\n");
    return 2;
  }
  constexpr int kWidth = 640, kHeight = 448;
  std::vector<uint8_t> rgba(size_t{kWidth} * kHeight * 4);
  if (!gsReadPng(argv[1], rgba.data(), kWidth, kHeight)) {
    std::fprintf(stderr, "png_region_count: cannot read %s as a 640 x 448 PNG\n", argv[1]);
    return 1;
  }
  const int x0 = std::max(0, std::atoi(argv[2])), y0 = std::max(0, std::atoi(argv[3]));
  const int x1 = std::min(kWidth - 1, std::atoi(argv[4])), y1 = std::min(kHeight - 1, std::atoi(argv[5]));
  const int tolerance = std::atoi(argv[7]);
  long count = 0;
  int box[4] = {kWidth, kHeight, -1, -1};
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const uint8_t* p = &rgba[(size_t{static_cast<size_t>(y)} * kWidth + static_cast<size_t>(x)) * 4];
      bool near = true;
      for (int c = 0; c < 3; ++c) near = near && std::abs(int{p[c]} - want[c]) <= tolerance;
      if (!near) continue;
      ++count;
      box[0] = std::min(box[0], x);
      box[1] = std::min(box[1], y);
      box[2] = std::max(box[2], x);
      box[3] = std::max(box[3], y);
    }
  }
  if (count == 0)
    std::printf("0\n");
  else
    std::printf("%ld %d %d %d %d\n", count, box[0], box[1], box[2], box[3]);
  return 0;
}
