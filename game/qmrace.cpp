// qmrace: the game.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/boot.h"
#include "engine/device_table.h"
#include "engine/heap.h"
#include "platform/cdvd/cdvd.h"

#ifndef QM_DEFAULT_DATA_DIR
#define QM_DEFAULT_DATA_DIR "data"
#endif

namespace {

const char kUsage[] =
    "usage: qmrace [options]\n"
    "  --data DIR   the folder that stands for the game disc (default " QM_DEFAULT_DATA_DIR
    ")\n"
    "  --headless   run without a window (the only mode so far)\n"
    "  --help       show this text\n";

}  // namespace

int main(int argc, char** argv) {
  const char* dataFolder = QM_DEFAULT_DATA_DIR;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--headless") == 0) continue;
    if (std::strcmp(argv[i], "--data") == 0) {
      if (i + 1 == argc) {
        std::fprintf(stderr, "qmrace: --data needs a folder\n%s", kUsage);
        return 2;
      }
      dataFolder = argv[++i];
      continue;
    }
    std::fprintf(stderr, "qmrace: unknown option '%s'\n%s", argv[i], kUsage);
    return 2;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(dataFolder, ec)) {
    std::fprintf(stderr, "qmrace: the data folder '%s' does not exist (build the 'data' target or pass --data DIR)\n",
                 dataFolder);
    return 2;
  }

  // The disc goes in before the console starts; the boot reads its modules from it.
  cdvdSetHostFolder(dataFolder);
  x_BuildHostPrefix();
  x_HardwareBootSystem();

  x_Init();
  x_printf("Used Mem= %dk   Free Mem = %dk   Largest Free = %dk\n", static_cast<int>(x_TotalMemory() / 1024),
           static_cast<int>(x_TotalMemoryFree() / 1024), static_cast<int>(x_LargestBlockFree() / 1024));
  return 0;
}
