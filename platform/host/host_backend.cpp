/*
 * Holds the one back end in use and passes wait points and quit queries to it; the pointer starts
 * at the headless object and null is swapped for it, so callers can use it unchecked.
 */
#include "platform/host/host_backend.h"

#include "platform/host/stop_signal.h"

namespace {
HeadlessBackend g_headless;
HostBackend* g_backend = &g_headless;
HostScreenshotHandler g_screenshot = nullptr;
void* g_screenshotUser = nullptr;
}  // namespace

void hostSetBackend(HostBackend* backend) { g_backend = backend != nullptr ? backend : &g_headless; }

HostBackend* hostBackend() { return g_backend; }

void hostWaitPoint() { g_backend->pumpEvents(); }

bool hostQuitRequested() { return hostStopSignal() != 0 || g_backend->quitRequested(); }

void hostSetScreenshotHandler(HostScreenshotHandler handler, void* user) {
  g_screenshot = handler;
  g_screenshotUser = user;
}

void hostRequestScreenshot() {
  if (g_screenshot != nullptr) g_screenshot(g_screenshotUser);
}
