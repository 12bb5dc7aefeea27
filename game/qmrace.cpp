// qmrace: the game.
#include <cstdio>
#include <cstring>

#include "engine/device_table.h"
#include "engine/heap.h"

namespace {

const char kUsage[] =
    "usage: qmrace [options]\n"
    "  --headless   run without a window (the only mode so far)\n"
    "  --help       show this text\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--headless") == 0) continue;
    std::fprintf(stderr, "qmrace: unknown option '%s'\n%s", argv[i], kUsage);
    return 2;
  }

  x_Init();
  x_printf("Used Mem= %dk   Free Mem = %dk   Largest Free = %dk\n", static_cast<int>(x_TotalMemory() / 1024),
           static_cast<int>(x_TotalMemoryFree() / 1024), static_cast<int>(x_LargestBlockFree() / 1024));
  return 0;
}
