/*
 * Connects the program to SDL: a window to draw in, keyboard and controller input, and a sound
 * queue. After open(), pumpEvents() turns SDL events into changes of input_, which padFrame()
 * reads, so events must be pumped for the pads to move. present() scales a picture into the
 * window's surface and shows it, while queueAudio() pushes samples to the device. Video is
 * required, but controllers and sound may be missing without open() failing. close() undoes any
 * stage of open(), which is why the failure paths and the destructor both use it.
 */
#include "platform/host/sdl_backend.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/host/letterbox.h"
#include "platform/host/library_logs.h"

// Taking both as int lets enumerators of unrelated types be compared.
constexpr bool same(int sdl, int ours) { return sdl == ours; }
// pumpEvents() hands SDL's button numbers to hostInputButton() untranslated, so a mismatch has to
// stop the build. SDL's count is six above ours.
static_assert(same(SDL_CONTROLLER_BUTTON_A, kCtlA) && same(SDL_CONTROLLER_BUTTON_GUIDE, kCtlGuide) &&
                  same(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kCtlRightShoulder) &&
                  same(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kCtlDpadRight) &&
                  same(SDL_CONTROLLER_BUTTON_MAX, kCtlButtonCount + 6),
              "controller buttons are numbered as SDL numbers them");
// The same holds for the axis numbers given to hostInputAxis().
static_assert(same(SDL_CONTROLLER_AXIS_LEFTX, kCtlLeftX) && same(SDL_CONTROLLER_AXIS_RIGHTY, kCtlRightY) &&
                  same(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kCtlTriggerRight) &&
                  same(SDL_CONTROLLER_AXIS_MAX, kCtlAxisCount),
              "controller axes are numbered as SDL numbers them");

namespace {

constexpr int kAudioRate = 48000;
// 512 frames at 48000 a second are about 10.7 ms of sound for each device buffer.
constexpr int kAudioBufferFrames = 512;

struct ScancodeKey {
  SDL_Scancode scancode;
  HostKey key;
};

// By position on the keyboard, whatever its layout's letters.
constexpr ScancodeKey kKeys[] = {
    {SDL_SCANCODE_UP, kKeyUp},         {SDL_SCANCODE_RIGHT, kKeyRight}, {SDL_SCANCODE_DOWN, kKeyDown},
    {SDL_SCANCODE_LEFT, kKeyLeft},     {SDL_SCANCODE_W, kKeyW},         {SDL_SCANCODE_A, kKeyA},
    {SDL_SCANCODE_S, kKeyS},           {SDL_SCANCODE_D, kKeyD},         {SDL_SCANCODE_I, kKeyI},
    {SDL_SCANCODE_J, kKeyJ},           {SDL_SCANCODE_K, kKeyK},         {SDL_SCANCODE_L, kKeyL},
    {SDL_SCANCODE_X, kKeyX},           {SDL_SCANCODE_SPACE, kKeySpace}, {SDL_SCANCODE_C, kKeyC},
    {SDL_SCANCODE_O, kKeyO},           {SDL_SCANCODE_Z, kKeyZ},         {SDL_SCANCODE_V, kKeyV},
    {SDL_SCANCODE_BACKSPACE, kKeyBackspace},
    {SDL_SCANCODE_Q, kKeyQ},           {SDL_SCANCODE_E, kKeyE},         {SDL_SCANCODE_1, kKey1},
    {SDL_SCANCODE_3, kKey3},           {SDL_SCANCODE_F, kKeyF},         {SDL_SCANCODE_H, kKeyH},
    {SDL_SCANCODE_RETURN, kKeyReturn}, {SDL_SCANCODE_TAB, kKeyTab},
};

// Gives -1 for a key outside the table, which pumpEvents() ignores.
int keyOf(SDL_Scancode scancode) {
  for (const ScancodeKey& k : kKeys)
    if (k.scancode == scancode) return k.key;
  return -1;
}

SDL_Window* win(void* p) { return static_cast<SDL_Window*>(p); }
SDL_Surface* surf(void* p) { return static_cast<SDL_Surface*>(p); }

// SDL's own queue of a device, drained by SDL's audio thread.
class SdlQueue final : public AudioQueue {
 public:
  // Borrows the device: queueAudio() makes one of these for each push, and its end closes nothing.
  explicit SdlQueue(SDL_AudioDeviceID device) : device_(device) {}
  uint32_t queuedBytes() override { return SDL_GetQueuedAudioSize(device_); }
  void clear() override { SDL_ClearQueuedAudio(device_); }
  // SDL copies the bytes, so the caller may reuse its buffer at once.
  bool queue(const void* data, uint32_t bytes) override { return SDL_QueueAudio(device_, data, bytes) == 0; }

 private:
  SDL_AudioDeviceID device_;
};

}  // namespace

SdlBackend::~SdlBackend() { close(); }

// A second call on an open window changes nothing and returns true. On failure everything begun is
// closed again, so the caller may simply try once more.
bool SdlBackend::open(char* reason, size_t reasonSize) {
  if (window_ != nullptr) return true;
  auto fail = [&](const char* what) {
    // Formatted before close(), whose own SDL calls could replace the error text.
    std::snprintf(reason, reasonSize, "%s: %s", what, SDL_GetError());
    close();
    return false;
  };
  {
    // A display SDL finds makes the probe's complaints about the others noise;
    // when it finds none, the last complaint may say why.
    LibraryLogHold probe(HeldLibrary::kWayland);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      if (probe.last()[0] != '\0') {
        // SDL_GetError() returns SDL's own buffer, which SDL_SetError() writes to, so the text is
        // copied before it becomes part of the new message.
        char error[256];
        std::snprintf(error, sizeof error, "%s", SDL_GetError());
        SDL_SetError("%s; %s", error, probe.last());
      }
      return fail("SDL_Init");
    }
  }
  // With no window system SDL falls back on drivers that show nothing (offscreen,
  // dummy); a window nobody can see or close is no display unless asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  // The hint also reflects the SDL_VIDEODRIVER environment variable, so naming a driver there
  // counts as asking.
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      (asked == nullptr || asked[0] == '\0')) {
    // Gives fail() a text to print, since SDL itself counts this start as a success.
    SDL_SetError("no window system (SDL found only its '%s' driver)", driver);
    return fail("SDL_Init");
  }
  window_ = SDL_CreateWindow("qmrace", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kSdlWindowWidth,
                             kSdlWindowHeight, SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) return fail("SDL_CreateWindow");
  // SDL would back the surface with a GL texture wherever GL exists; on a software GL that
  // upload, draw and swap cost several times the picture itself. The window system's own
  // image (shared memory on X11) takes the pixels as they are. SDL_FRAMEBUFFER_ACCELERATION
  // in the environment still decides.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Asked for now so that a window without a usable surface fails here rather than at the first
  // picture. The hint above has to be set before this call to have an effect.
  if (SDL_GetWindowSurface(win(window_)) == nullptr) return fail("SDL_GetWindowSurface");
  quit_ = false;
  // Starts with no input left from an earlier window; it must precede the controllers, whose
  // events fill it.
  input_ = HostInput{};
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    controllersUp_ = true;  // attached controllers arrive as device-added events
  } else {
    std::fprintf(stderr, "game controllers unavailable (%s); keyboard only\n", SDL_GetError());
  }
  openAudio();
  return true;
}

void SdlBackend::openAudio() {
  audioError_[0] = '\0';
  // Without a sound card alsa-lib prints each failed step; SDL's error and alsa-lib's last line say enough.
  LibraryLogHold probe(HeldLibrary::kAlsa);
  // Has to run while the hold is alive and before the audio subsystem is shut down, so that both
  // messages are still those of the failed step.
  auto failed = [&] {
    if (probe.last()[0] != '\0') {
      std::snprintf(audioError_, sizeof audioError_, "%s; %s", SDL_GetError(), probe.last());
    } else {
      std::snprintf(audioError_, sizeof audioError_, "%s", SDL_GetError());
    }
  };
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    failed();
    return;
  }
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kAudioBufferFrames;
  want.callback = nullptr;  // fed through the queue from the main thread
  // With no changes allowed, SDL converts for the hardware, so the queue takes exactly this
  // format: two 16-bit channels, 4 bytes a frame.
  audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (audioDevice_ == 0) {
    failed();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  audioCounters_ = AudioQueueCounters{};
  // SDL opens devices paused; without this the queue would fill and never drain.
  SDL_PauseAudioDevice(audioDevice_, 0);
}

// Each handle is tested before it is released and cleared after, so this works on a half-opened
// backend and when called twice. SDL_Quit() comes last because the releases need SDL running. The
// window's surface is not freed here: it belongs to the window.
void SdlBackend::close() {
  for (int i = 0; i < kHostMaxControllers; ++i) {
    if (controllers_[i] != nullptr) SDL_GameControllerClose(static_cast<SDL_GameController*>(controllers_[i]));
    controllers_[i] = nullptr;
    controllerIds_[i] = -1;
  }
  controllersUp_ = false;
  if (audioDevice_ != 0) SDL_CloseAudioDevice(audioDevice_);
  audioDevice_ = 0;
  if (wrapped_ != nullptr) SDL_FreeSurface(surf(wrapped_));
  wrapped_ = nullptr;
  if (window_ != nullptr) SDL_DestroyWindow(win(window_));
  window_ = nullptr;
  input_ = HostInput{};
  SDL_Quit();
}

// Takes a device index, which is good only for opening: indices shift as devices come and go. The
// instance id found from it stays with the device while it is connected, and later events carry
// that id.
void SdlBackend::openController(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) {
    const char* name = SDL_JoystickNameForIndex(deviceIndex);
    std::fprintf(stderr, "joystick \"%s\" has no game-controller mapping (see SDL_GAMECONTROLLERCONFIG); ignored\n",
                 name ? name : "?");
    return;
  }
  const int32_t id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  for (int32_t known : controllerIds_)
    if (known == id) return;  // already open
  int slot = -1;
  // Takes the lowest empty slot, so one freed by an unplugged controller is used again.
  for (int i = 0; i < kHostMaxControllers && slot < 0; ++i)
    if (controllers_[i] == nullptr) slot = i;
  if (slot < 0) {
    std::fprintf(stderr, "game controller \"%s\": too many controllers; ignored\n",
                 SDL_GameControllerNameForIndex(deviceIndex));
    return;
  }
  SDL_GameController* gc = SDL_GameControllerOpen(deviceIndex);
  if (gc == nullptr) {
    std::fprintf(stderr, "game controller %d cannot be opened (%s); ignored\n", deviceIndex, SDL_GetError());
    return;
  }
  const int32_t instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
  // The slot is filled only after the attach, so a controller turned away with -2 is closed and
  // leaves no trace in the arrays.
  if (hostInputAttach(&input_, instance) == -2) {
    SDL_GameControllerClose(gc);
    return;
  }
  controllers_[slot] = gc;
  controllerIds_[slot] = instance;
}

// Takes the instance id, not a device index. The input state is told even when no slot holds that
// id.
void SdlBackend::closeController(int32_t instanceId) {
  for (int i = 0; i < kHostMaxControllers; ++i) {
    if (controllers_[i] != nullptr && controllerIds_[i] == instanceId) {
      SDL_GameControllerClose(static_cast<SDL_GameController*>(controllers_[i]));
      controllers_[i] = nullptr;
      controllerIds_[i] = -1;
    }
  }
  hostInputDetach(&input_, instanceId);
}

// Empties SDL's queue without waiting. A request to quit is only recorded in quit_; the window
// stays open until close().
void SdlBackend::pumpEvents() {
  if (window_ == nullptr) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
        // The release of a key held now would go to another window, leaving the key stuck down
        // here.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) hostInputReleaseKeys(&input_);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        // The screenshot key never reaches the pads. Key repeat is skipped, so holding it asks for
        // one picture.
        if (e.key.keysym.scancode == SDL_SCANCODE_F12) {
          if (down && e.key.repeat == 0) hostRequestScreenshot();
          break;
        }
        const int key = keyOf(e.key.keysym.scancode);
        if (key >= 0) hostInputKey(&input_, static_cast<HostKey>(key), down);
        break;
      }
      case SDL_JOYDEVICEADDED:
        // Joysticks SDL can map arrive again as controllers; the rest are named once and ignored.
        if (controllersUp_ && !SDL_IsGameController(e.jdevice.which)) openController(e.jdevice.which);
        break;
      case SDL_CONTROLLERDEVICEADDED:
        if (controllersUp_) openController(e.cdevice.which);
        break;
      // Here "which" is an instance id, while in the added events it is a device index.
      case SDL_CONTROLLERDEVICEREMOVED:
        closeController(e.cdevice.which);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        hostInputButton(&input_, e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
      case SDL_CONTROLLERAXISMOTION:
        hostInputAxis(&input_, e.caxis.which, e.caxis.axis, e.caxis.value);
        break;
      default:
        break;
    }
  }
}

// Tries the direct scaler first and falls back on presentConverted() when it declines. A null or
// empty picture leaves the window as it was.
void SdlBackend::present(const HostPicture& picture) {
  if (window_ == nullptr || picture.rgba == nullptr || picture.width <= 0 || picture.height <= 0) return;
  // The window's own surface: valid until the window's size changes, when SDL makes a new one.
  SDL_Surface* screen = SDL_GetWindowSurface(win(window_));
  if (screen == nullptr) return;
  if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return;
  WindowBuffer buffer;
  buffer.pixels = static_cast<uint8_t*>(screen->pixels);
  buffer.width = screen->w;
  buffer.height = screen->h;
  // Rows may be padded, so the distance between them can exceed the width times the pixel size.
  buffer.pitch = screen->pitch;
  // The masks tell the scaler where each colour sits in a 32-bit pixel; for other sizes they keep
  // their defaults.
  if (screen->format->BytesPerPixel == 4) {
    buffer.redMask = screen->format->Rmask;
    buffer.greenMask = screen->format->Gmask;
    buffer.blueMask = screen->format->Bmask;
    buffer.alphaMask = screen->format->Amask;
  }
  const bool scaled = scaler_.scale(picture.rgba, picture.width, picture.height, buffer);
  // Comes before the fallback because SDL must not blit to a locked surface.
  if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
  if (!scaled) presentConverted(picture, screen);
  SDL_UpdateWindowSurface(win(window_));
}

void SdlBackend::presentConverted(const HostPicture& picture, void* screenSurface) {
  // A window surface of some other layout (16 or 24 bits): SDL converts and scales, slower but rare.
  SDL_Surface* screen = surf(screenSurface);
  SDL_Surface* wrapped = surf(wrapped_);
  // The wrapper points at the caller's pixels without copying them, so new contents at the same
  // address need no new wrapper. A moved or resized picture does.
  if (wrapped == nullptr || wrapped->pixels != picture.rgba || wrapped->w != picture.width ||
      wrapped->h != picture.height) {
    if (wrapped != nullptr) SDL_FreeSurface(wrapped);
    wrapped = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(picture.rgba), picture.width, picture.height, 32,
                                                 picture.width * 4, SDL_PIXELFORMAT_RGBA32);
    // Stored even when null, so wrapped_ never keeps the surface just freed.
    wrapped_ = wrapped;
    if (wrapped == nullptr) return;
    // A surface with alpha blends by default, which would darken translucent pixels against the
    // black fill.
    SDL_SetSurfaceBlendMode(wrapped, SDL_BLENDMODE_NONE);
  }
  // A 1000 x 600 window gives an 800 x 600 picture at x = 100, because 1000 * 3 is more than 600 *
  // 4.
  const HostRect fit = hostLetterbox(screen->w, screen->h);
  // Clears the whole surface, since the blit leaves the bars untouched and old pixels would stay
  // there.
  SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
  SDL_Rect dst{fit.x, fit.y, fit.width, fit.height};
  SDL_BlitScaled(wrapped, nullptr, screen, &dst);
}

HostPadFrame SdlBackend::padFrame(int pad) { return hostInputPadFrame(input_, pad); }

// The queue object lasts for one call, while the counters in audioCounters_ carry on from push to
// push until a device is opened anew.
void SdlBackend::queueAudio(const int16_t* samples, int frames) {
  if (audioDevice_ == 0) return;
  SdlQueue queue(audioDevice_);
  hostAudioPush(&queue, &audioCounters_, samples, frames);
}

// At 4 bytes a frame, 192000 bytes are one second of sound; 0 when there is no device.
uint32_t SdlBackend::audioQueuedBytes() const { return audioDevice_ != 0 ? SDL_GetQueuedAudioSize(audioDevice_) : 0; }

// Reads the window's surface, so x and y count window pixels after scaling, bars included. On
// false, rgb is left as it was.
bool SdlBackend::readWindowPixel(int x, int y, uint8_t rgb[3]) const {
  if (window_ == nullptr) return false;
  SDL_Surface* screen = SDL_GetWindowSurface(win(window_));
  if (screen == nullptr || x < 0 || y < 0 || x >= screen->w || y >= screen->h) return false;
  if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return false;
  const int bytes = screen->format->BytesPerPixel;
  // Steps down by pitch, not by width: with a pitch of 2560 and 4 bytes a pixel, (3, 2) lies at
  // 5120 + 12 = 5132.
  const uint8_t* p = static_cast<const uint8_t*>(screen->pixels) + static_cast<size_t>(y) * screen->pitch +
                     static_cast<size_t>(x) * bytes;
  uint32_t pixel = 0;
  if (bytes == 4) {
    // Copied rather than read through a cast pointer, which keeps the machine's byte order that
    // SDL_GetRGB() expects and needs no alignment.
    std::memcpy(&pixel, p, 4);
  } else if (bytes == 2) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    pixel = v;
  } else if (bytes == 3) {
    // No integer type has three bytes, so the value is built by hand: 11 22 33 (hex) becomes
    // 332211 on a little-endian machine.
    pixel = SDL_BYTEORDER == SDL_LIL_ENDIAN ? (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16)
                                            : (uint32_t{p[2]} | uint32_t{p[1]} << 8 | uint32_t{p[0]} << 16);
  } else {
    // A single byte is usually a palette index, which SDL_GetRGB() looks up through the format.
    pixel = p[0];
  }
  if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
  SDL_GetRGB(pixel, screen->format, &rgb[0], &rgb[1], &rgb[2]);
  return true;
}

// Reports the surface's size, the same that present() draws to, or 0 x 0 without a window or
// surface.
void SdlBackend::windowSize(int* width, int* height) const {
  *width = *height = 0;
  if (window_ == nullptr) return;
  SDL_Surface* screen = SDL_GetWindowSurface(win(window_));
  if (screen == nullptr) return;
  *width = screen->w;
  *height = screen->h;
}

// Never null, so the result can be printed or compared directly; it is empty while no window is
// open.
const char* SdlBackend::videoDriver() const {
  const char* name = window_ != nullptr ? SDL_GetCurrentVideoDriver() : nullptr;
  return name != nullptr ? name : "";
}
