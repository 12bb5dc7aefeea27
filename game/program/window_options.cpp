#include "game/program/window_options.h"

#include <cstdio>
#include <cstring>

#include "engine/frame/frame.h"
#include "platform/gs/display.h"
#include "platform/gs/gs.h"
#include "platform/host/present_gate.h"
#include "platform/host/screenshot_name.h"
#include "platform/kernel/vblank.h"
#include "platform/pad/host_pad_source.h"
#include "platform/spu/device_sink.h"
#include "platform/spu/mix_clock.h"
#ifdef QM_HAVE_SDL
#include "platform/host/sdl_backend.h"
#endif

namespace {

HostBackend* g_testBackend = nullptr;
HostClock* g_testClock = nullptr;
#ifdef QM_HAVE_SDL
SdlBackend g_sdl;
#endif
HostBackend* g_window = nullptr;  // the back end of a windowed run; null headless
HostPadSource g_livePads;
DeviceSink g_device;
bool g_hooked = false;

// Numbered by the engine's shown frames. The display is put again at every blank, a new frame
// or not, so its puts do not tell a new picture from the same one.
PresentGate g_gate;

// After a blank: the picture as the display shows it now, when the engine has shown a new frame.
void presentBlank(void*) {
  if (!g_gate.due(ovDisplayFramesShown)) return;
  HostPicture picture;
  picture.rgba = readScreen();
  picture.width = static_cast<int>(kGsScreenWidth);
  picture.height = static_cast<int>(kGsScreenHeight);
  hostBackend()->present(picture);
}

// Every blank's 800 frames reach the device as the blank passes, not only at the next sound request.
void feedSound(void*) { spuCatchUp(); }

void saveScreenshot(void*) {
  char name[64];
  if (!hostScreenshotName(nullptr, name, sizeof name)) {
    std::fprintf(stderr, "qmrace: no free screenshot name (qmrace-0001.png to qmrace-%04d.png are taken)\n",
                 kScreenshotMaxNumber);
    return;
  }
  if (!gsSaveScreenPng(name)) {
    std::fprintf(stderr, "qmrace: cannot save the screenshot '%s'\n", name);
    return;
  }
  std::printf("Screenshot: %s\n", name);
  std::fflush(stdout);
}

}  // namespace

int windowOptionsParse(int /*argc*/, char** argv, int* i, WindowOptions* options) {
  if (std::strcmp(argv[*i], "--headless") != 0) return 0;
  options->headless = true;
  return 1;
}

void windowOptionsStart(const WindowOptions& options, InputOptions* input) {
  g_window = nullptr;
  if (options.headless) return;
  if (g_testBackend != nullptr) {
    g_window = g_testBackend;
  } else {
#ifdef QM_HAVE_SDL
    char reason[512];
    if (!g_sdl.open(reason, sizeof reason)) {
      std::fprintf(stderr, "qmrace: no display (%s); running headless\n", reason);
      return;
    }
    g_window = &g_sdl;
#else
    std::fprintf(stderr, "qmrace: no display (built without SDL2); running headless\n");
    return;
#endif
  }
  hostSetBackend(g_window);
  input->livePads = &g_livePads;
}

void windowOptionsStartSound() {
  if (g_window == nullptr) return;
  if (!g_window->hasAudio()) {
#ifdef QM_HAVE_SDL
    const char* reason = g_window == &g_sdl ? g_sdl.audioError() : "none";
#else
    const char* reason = "none";
#endif
    std::fprintf(stderr, "qmrace: no audio device (%s); sound off\n", reason);
    return;
  }
  g_device.setNext(spuSink());
  spuSetSink(&g_device);
}

void windowOptionsStartEngine() {
  if (g_window == nullptr) return;
  hostSetScreenshotHandler(saveScreenshot, nullptr);
  g_gate.reset();
  g_hooked = kernelVblankAddHook(presentBlank, nullptr);
  if (spuSink() == &g_device) kernelVblankAddHook(feedSound, nullptr);
  kernelVblankSetPacingClock(g_testClock != nullptr ? g_testClock : &hostWallClock());
}

bool windowKeepRunning(int frame, int frames) {
  if (hostQuitRequested()) return false;
  if (frames > 0) return frame < frames;
  return g_window != nullptr;
}

void windowOptionsFinish() {
  if (g_window == nullptr) return;
  kernelVblankSetPacingClock(nullptr);
  if (g_hooked) kernelVblankRemoveHook(presentBlank, nullptr);
  kernelVblankRemoveHook(feedSound, nullptr);
  g_hooked = false;
  hostSetScreenshotHandler(nullptr, nullptr);
  if (spuSink() == &g_device) spuSetSink(nullptr);
  hostSetBackend(nullptr);
#ifdef QM_HAVE_SDL
  if (g_window == &g_sdl) g_sdl.close();
#endif
  g_window = nullptr;
}

bool windowOptionsWindowed() { return g_window != nullptr; }

void windowOptionsUseBackend(HostBackend* backend, HostClock* clock) {
  g_testBackend = backend;
  g_testClock = clock;
}
