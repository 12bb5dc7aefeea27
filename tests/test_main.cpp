#include <gtest/gtest.h>

#include "engine/base/device_table.h"

int main(int argc, char** argv) {
  x_Init();
  testing::InitGoogleTest(&argc, argv);
  // Death tests fork; "threadsafe" re-runs the binary, which keeps the heap state sane.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return RUN_ALL_TESTS();
}
