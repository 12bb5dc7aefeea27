// Whole pictures through the path qmrace takes headless: the console booted
// from the build's data folder, the engine started, then frames of
// ovEngineBeginFrame ... ovEngineEndFrame, each shown through the vertical
// blanks (display list to the GS, the screen put). Two scenes:
//  - the empty picture: the screen cleared and one line of text;
//  - the --demo-geometry scene: the turning cube over the grid of tiles, and
//    the same line of text.
// Prints each picture's time as a fraction of the console's 1/30 s picture.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/ratio_reporter.h"
#include "engine/base/device_table.h"
#include "engine/files/boot.h"
#include "engine/frame/display_env.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/frame.h"
#include "engine/frame/view.h"
#include "engine/input/control.h"
#include "game/program/demo_geometry.h"
#include "game/program/main_loop.h"
#include "platform/cdvd/cdvd.h"
#include "platform/gs/display.h"

namespace {

constexpr double kConsolePicture = 1.0 / 30.0;  // seconds

bool startConsole() {
  static const bool started = [] {
    cdvdSetHostFolder(QM_BENCH_DATA_DIR);
    x_BuildHostPrefix();
    x_HardwareBootSystem();
    mainLoopSetDefaults();
    mainLoopStartEngine(0, nullptr);
    // Headless: nobody looks at the picture.
    gsDisplaySetWatched(false);
    x_DeviceTable()->FnPrint = [](const char*) {};
    return true;
  }();
  return started;
}

void picture(bool geometry, int frame) {
  static _ov_view screen{};
  ovEngineBeginFrame();
  ovControlMaintenance();
  if (geometry) demoGeometryFrame(frame);
  ovDisplayCreateView2D(&screen, 0, 0, static_cast<uint16_t>(ovDisplayGetXRes()),
                        static_cast<uint16_t>(ovDisplayGetYRes()), kOvViewAspect, 0.3f);
  ovDisplayActivateView(&screen);
  x_printfxy(32, 32, "qmrace start-up");
  ovEngineEndFrame();
}

void BM_EmptyPicture(benchmark::State& state) {
  startConsole();
  int frame = 0;
  for (int i = 0; i < 4; ++i) picture(false, frame++);
  for (auto _ : state) picture(false, frame++);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyPicture)->Unit(benchmark::kMicrosecond);

void BM_DemoGeometryPicture(benchmark::State& state) {
  startConsole();
  // Loaded once: the last frame's display list may still point into the blocks when a run ends.
  static const bool loaded = demoGeometryStart();
  if (!loaded) {
    state.SkipWithError("no geometry blocks: build the data target");
    return;
  }
  int frame = 0;
  for (int i = 0; i < 4; ++i) picture(true, frame++);
  for (auto _ : state) picture(true, frame++);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DemoGeometryPicture)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  x_Init();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* name : {"BM_EmptyPicture", "BM_DemoGeometryPicture"}) {
    const double us = reporter.time(name);
    if (us > 0.0)
      std::printf("%s: %.1f us a picture, %.4f of the console's 1/30 s\n", name, us, us * 1e-6 / kConsolePicture);
  }
  benchmark::Shutdown();
  return 0;
}
