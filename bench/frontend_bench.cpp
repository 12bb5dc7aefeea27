// The front end's pictures, headless, on the build's data folder (its screen
// resource file, fonts, menu sounds and loading bitmaps), with the console
// started as the program starts it: one CFrontend on the start screen, then
// driven by queued pad events to the main menu and to the first player's
// rider screen. Each benchmark times CFrontend::update on one screen (input,
// Sync, the screen manager's render, the engine frame and upkeep) once its
// slide-in and fade have settled.
//
// Prints, per screen, the time of a picture as a share of the 1/30 s a
// picture may take.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/headless_console.h"
#include "bench/ratio_reporter.h"
#include "engine/base/device_table.h"
#include "engine/files/boot.h"
#include "engine/sound/sound.h"
#include "engine/start/engine_init.h"
#include "game/frontend/frontend.h"
#include "game/program/main_loop.h"
#include "game/records/game_options.h"
#include "game/records/race_state.h"
#include "platform/cdvd/cdvd.h"
#include "platform/gs/display.h"
#include "platform/iop/iop_memory.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/sdr_remote.h"
#include "ui/input.h"
#include "ui/screen_manager.h"

namespace {

constexpr double kPictureBudget = 1.0 / 30.0;  // s
constexpr int16_t kPadCross = 433, kPadStart = 438;

std::unique_ptr<CFrontend> g_frontend;

void startConsole() {
  startHeadlessConsole();
}

void press(int16_t gadget) {
  for (int16_t info : {int16_t(1), int16_t(0)}) {
    _input_event e{};
    e.DeviceType = kInputDevicePad;
    e.GadgetType = 1;
    e.GadgetID = gadget;
    e.Info = info;
    INPUTQ_EnQueue(&e);
  }
  g_frontend->update();
}

// The front end on `screen`, reached from the start screen by pad presses, settled.
bool reach(int screen) {
  if (!g_frontend) {
    frontendSettings = FrontendSettings{};
    frontendSettings.menus = true;
    CDemoLoopManager::setDemoLoopState(DL_DISABLED);  // no demo race interrupts the start screen
    g_frontend = std::make_unique<CFrontend>(&gameOptions, 33);
    if (g_frontend->fault != nullptr) {
      std::fprintf(stderr, "frontend_bench: %s\n", g_frontend->fault);
      g_frontend.reset();
      return false;
    }
  }
  if (screen == 32 && SM_GetCurScreen() == 33) press(kPadStart);
  if (screen == 24) {
    if (SM_GetCurScreen() == 33) press(kPadStart);
    for (int i = 0; i < 4 && SM_GetCurScreen() != 24; ++i) press(kPadCross);  // one player, difficulty, Baja, track
  }
  for (int i = 0; i < 40; ++i) g_frontend->update();  // past the fade and the slide-in
  return SM_GetCurScreen() == screen;
}

void pictures(benchmark::State& state, int screen) {
  if (!reach(screen)) {
    state.SkipWithError("the screen could not be reached (is the front end's screen file on the disc?)");
    return;
  }
  for (auto _ : state) g_frontend->update();
  state.counters["screen"] = screen;
}

void BM_StartScreen(benchmark::State& state) { pictures(state, 33); }
void BM_MainMenu(benchmark::State& state) { pictures(state, 32); }
void BM_RiderScreen(benchmark::State& state) { pictures(state, 24); }
BENCHMARK(BM_StartScreen)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MainMenu)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RiderScreen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  x_Init();
  startConsole();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* name : {"BM_StartScreen", "BM_MainMenu", "BM_RiderScreen"}) {
    const double seconds = reporter.time(std::string(name) + "/min_time:2.000") / 1e3;  // reported in ms
    if (seconds > 0.0) std::printf("%s: %.3f of the 1/30 s picture budget\n", name, seconds / kPictureBudget);
  }
  g_frontend.reset();
  benchmark::Shutdown();
  return 0;
}
