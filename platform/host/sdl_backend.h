// The SDL2 back end: a window that shows the GS picture, the keyboard and
// game controllers as pads, and the sound device. The only code that
// includes SDL; its header keeps SDL's types out.
//
// open() brings SDL up and opens the window "qmrace" (960 x 720, resizable;
// no vsync) and its own pixel surface, with no renderer: a software GL's
// upload, draw and swap cost more than the picture itself. A failure there
// is "no display": open() returns false with SDL's reason and nothing stays
// up; so is SDL's falling back on its invisible offscreen or dummy driver,
// unless SDL_VIDEODRIVER asked for it. The audio device (48,000 Hz, signed 16-bit stereo, 512-frame buffer,
// fed through SDL's queue, audio_queue.h) and the controllers are optional:
// without a device audioError() tells why and the sound is dropped; a
// controller that fails to open, or a joystick SDL has no controller mapping
// for, is one line on stderr and is ignored. What libwayland and alsa-lib
// print while SDL probes is held back (library_logs.h); their last line joins
// SDL's reason when the display or the device fails.
//
// Everything runs on the calling (main) thread at the kernel's wait points:
// pumpEvents() reads SDL's events into the input state (host_input.h), sets
// the quit request on a window close or SDL's quit event (Ctrl+C), releases
// every key when the window loses focus, and turns F12 into
// hostRequestScreenshot() (F12 never reaches a pad). present() writes the
// picture into the window's surface in one pass, scaled by the nearest
// pixel into the largest centred 4:3 rectangle with black bars
// (window_scaler.h, letterbox.h), and hands the surface to the window
// system. No project code runs on SDL's threads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host/audio_queue.h"
#include "platform/host/host_backend.h"
#include "platform/host/host_input.h"
#include "platform/host/window_scaler.h"

constexpr int kSdlWindowWidth = 960;
constexpr int kSdlWindowHeight = 720;

class SdlBackend final : public HostBackend {
 public:
  SdlBackend() = default;
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // False, with SDL's reason in `reason`, when there is no display.
  bool open(char* reason, size_t reasonSize);
  // Closes the device, the controllers and the window and shuts SDL down; open() may follow.
  void close();
  bool isOpen() const { return window_ != nullptr; }
  // Why there is no sound device ("" when there is one).
  const char* audioError() const { return audioError_; }

  bool hasPads() const override { return true; }
  bool hasAudio() const override { return audioDevice_ != 0; }
  void pumpEvents() override;
  void present(const HostPicture& picture) override;
  HostPadFrame padFrame(int pad) override;
  void queueAudio(const int16_t* samples, int frames) override;
  bool quitRequested() const override { return quit_; }

  // For tests and statistics.
  const HostInput& input() const { return input_; }
  const AudioQueueCounters& audioCounters() const { return audioCounters_; }
  uint32_t audioQueuedBytes() const;
  // One pixel of what the window was last given (R, G, B); false when it cannot be read.
  bool readWindowPixel(int x, int y, uint8_t rgb[3]) const;
  // The window's drawable size.
  void windowSize(int* width, int* height) const;
  // SDL's video driver ("x11", "wayland", "dummy"); "" without a window.
  const char* videoDriver() const;

 private:
  void openAudio();
  void openController(int deviceIndex);
  void closeController(int32_t instanceId);
  void presentConverted(const HostPicture& picture, void* screenSurface);

  void* window_ = nullptr;    // SDL_Window
  void* wrapped_ = nullptr;    // SDL_Surface over the last picture, for windows WindowScaler cannot write
  WindowScaler scaler_;
  uint32_t audioDevice_ = 0;  // SDL_AudioDeviceID
  char audioError_[512] = {};
  AudioQueueCounters audioCounters_;
  void* controllers_[kHostMaxControllers] = {};  // SDL_GameController, by HostInput slot
  int32_t controllerIds_[kHostMaxControllers] = {-1, -1, -1, -1, -1, -1, -1, -1};
  HostInput input_;
  bool quit_ = false;
  bool controllersUp_ = false;
};
