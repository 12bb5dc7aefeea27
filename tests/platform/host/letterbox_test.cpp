/*
 * Checks hostLetterbox against a table of window sizes and the rectangle expected for each.
 */
#include "platform/host/letterbox.h"

#include <gtest/gtest.h>

namespace {

TEST(Letterbox, LargestCentred4By3Rectangle) {
  // For 1921x1080 the width is 1080 * 4 / 3 = 1440, and half of the 481 spare columns rounds down
  // to 240.
  struct Case {
    int w, h, x, y, width, height;
  } const cases[] = {
      {960, 720, 0, 0, 960, 720},   {1000, 600, 100, 0, 800, 600},
      {800, 800, 0, 100, 800, 600}, {1921, 1080, 240, 0, 1440, 1080},
      {1, 1, 0, 0, 1, 0},           {0, 720, 0, 0, 0, 0},
      {640, -1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const HostRect r = hostLetterbox(c.w, c.h);
    EXPECT_EQ(r.x, c.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.width, c.width) << c.w << "x" << c.h;
    EXPECT_EQ(r.height, c.height) << c.w << "x" << c.h;
  }
}

}  // namespace
