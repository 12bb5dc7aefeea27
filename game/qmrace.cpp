// qmrace: the game.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/files/boot.h"
#include "engine/frame/display_env.h"
#include "engine/frame/frame.h"
#include "engine/frame/view.h"
#include "engine/input/control.h"
#include "engine/sound/sound.h"
#include "engine/start/engine_init.h"
#include "game/demo_geometry.h"
#include "game/display_options.h"
#include "game/input_options.h"
#include "game/sound_options.h"
#include "game/window_options.h"
#include "platform/cdvd/cdvd.h"
#include "platform/host/stop_signal.h"

#ifndef QM_DEFAULT_DATA_DIR
#define QM_DEFAULT_DATA_DIR "data"
#endif
// A test builds the program's main under another name and calls it.
#ifndef QMRACE_MAIN
#define QMRACE_MAIN main
#endif

namespace {

const char kUsage[] =
    "usage: qmrace [options]\n"
    "  --data DIR   the folder that stands for the game disc (default " QM_DEFAULT_DATA_DIR
    ")\n"
    "  --headless   run without a window (default: a window when there is a display)\n"
    "  --frames N   run N pictures, then stop (default 0: headless, none; in a window,\n"
    "               until it is closed); a picture takes two vertical blanks (30 a\n"
    "               second), after about 90 blanks of start-up\n"
    "  --help       show this text\n";

// The disc of the current run, while its driver modules load.
const char* g_bootingFrom = nullptr;

// The boot stops the program from inside the engine when a driver module is
// missing; the engine's line names the module, this one says where the disc
// comes from.
void explainFailedBoot() {
  if (g_bootingFrom == nullptr) return;
  std::fprintf(stderr,
               "qmrace: the data folder '%s' is not the game's disc; qmbuild writes it "
               "(qmbuild --out %s, or for the build's own folder: cmake --build build/normal --target data)\n",
               g_bootingFrom, g_bootingFrom);
}

// Frames to run: a whole number of at most 9 digits.
bool parseFrames(const char* text, int* frames) {
  if (text == nullptr || *text == '\0' || std::strlen(text) > 9) return false;
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  *frames = std::atoi(text);
  return true;
}

// The game's engine limits, then the engine (heap, display, DMA, pads, ...).
void startEngine(int argc, char** argv) {
  ovEngineSetDMACountLimit(15000);
  ovEngineSetNonBonedViewMatrixLimit(200);
  ovEngineSetBonedViewMatrixLimit(320);
  ovEngineSetInstancedObjectLimit(300);
  ovEngineSetPrimBufferLimit(0x80000);
  ovEngineInit(argc, argv);
  ovEngineSetMaxFPS(1);
}

}  // namespace

int QMRACE_MAIN(int argc, char** argv) {
  const char* dataFolder = QM_DEFAULT_DATA_DIR;
  InputOptions input;
  DisplayOptions display;
  SoundOptions sound;
  WindowOptions window;
  int frames = 0;
  bool demoGeometry = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      std::fputs(kInputOptionsUsage, stdout);
      std::fputs(kDisplayOptionsUsage, stdout);
      std::fputs(kSoundOptionsUsage, stdout);
      std::fputs(kDemoGeometryUsage, stdout);
      return 0;
    }
    if (windowOptionsParse(argc, argv, &i, &window)) continue;
    if (const int taken = inputOptionsParse(argc, argv, &i, &input)) {
      if (taken < 0) return 2;
      continue;
    }
    if (const int taken = displayOptionsParse(argc, argv, &i, &display)) {
      if (taken < 0) return 2;
      continue;
    }
    if (const int taken = soundOptionsParse(argc, argv, &i, &sound)) {
      if (taken < 0) return 2;
      continue;
    }
    if (std::strcmp(argv[i], "--demo-geometry") == 0) {
      demoGeometry = true;
      continue;
    }
    if (std::strcmp(argv[i], "--frames") == 0) {
      if (i + 1 == argc || !parseFrames(argv[i + 1], &frames)) {
        std::fprintf(stderr, "qmrace: --frames needs a whole number\n%s", kUsage);
        return 2;
      }
      ++i;
      continue;
    }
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

  // Before SDL starts: it installs its own handlers only where there are none.
  hostCatchStopSignals();
  // The window first: its keyboard and controllers are the pads unless a script is given.
  windowOptionsStart(window, &input);
  // Pads and card are hardware: they are in place before the console starts.
  if (!inputOptionsStart(input)) return 2;
  if (!displayOptionsStart(display)) return 2;
  if (!soundOptionsStart(sound)) return 2;
  windowOptionsStartSound();

  // The disc goes in before the console starts; the boot reads its modules from it.
  cdvdSetHostFolder(dataFolder);
  x_BuildHostPrefix();
  static const bool explainerSet = std::atexit(explainFailedBoot) == 0;
  g_bootingFrom = explainerSet ? dataFolder : nullptr;
  x_HardwareBootSystem();
  g_bootingFrom = nullptr;

  startEngine(argc, argv);
  if (!soundStartUp()) return -1;
  x_printf("Used Mem= %dk   Free Mem = %dk   Largest Free = %dk\n", static_cast<int>(x_TotalMemory() / 1024),
           static_cast<int>(x_TotalMemoryFree() / 1024), static_cast<int>(x_LargestBlockFree() / 1024));
  windowOptionsStartEngine();
  // Until the game loop comes, a frame reads the pads and prints a line of text
  // through the debug font into a full-screen 2D view.
  _ov_view screen{};
  if (demoGeometry && !demoGeometryStart()) return 1;
  if (frames == 0 && !windowOptionsWindowed())
    std::fputs("qmrace: no --frames, so a headless run ends here (try --frames 300 --screenshot shot.png)\n", stderr);
  for (int frame = 0; windowKeepRunning(frame, frames); ++frame) {
    ovEngineBeginFrame();
    ovControlMaintenance();
    if (demoGeometry) demoGeometryFrame(frame);
    ovSoundMaintenance();
    ovDisplayCreateView2D(&screen, 0, 0, static_cast<uint16_t>(ovDisplayGetXRes()),
                          static_cast<uint16_t>(ovDisplayGetYRes()), kOvViewAspect, 0.3f);
    ovDisplayActivateView(&screen);
    x_printfxy(32, 32, "qmrace start-up");
    ovEngineEndFrame();
  }
  if (demoGeometry) demoGeometryStop();
  const bool pictureOk = displayOptionsFinish(display);
  const bool soundOk = soundOptionsFinish(sound);
  const bool padsOk = inputOptionsStop();
  const bool windowed = windowOptionsWindowed();
  windowOptionsFinish();
  if (!padsOk || !pictureOk || !soundOk) return 1;
  // Stopped by a signal: the shell's status for it, headless; a window's Ctrl+C is its close button.
  const int signal = hostStopSignal();
  return signal != 0 && !windowed ? 128 + signal : 0;
}
