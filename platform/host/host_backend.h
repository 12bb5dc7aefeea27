// The host back end: what stands for the television, the pads' sockets and
// the loudspeakers.
//
// The layers above talk to the host only through this interface and the
// records it hands across: a picture in (640 x 448 RGBA after each blank), pad
// frames out (one per pad, polled), stereo frames in (800 a blank). Two back
// ends exist: the headless one (always built; no window, pads left to the
// pad sources, sound dropped) and the SDL one (sdl_backend.h, built when SDL2
// is found). The kernel calls hostWaitPoint() at every wait point, before it
// delivers a blank, so a windowed back end pumps its events there; nothing
// runs on other threads.
//
// Requests that reach the program from the host: quit (window closed, Ctrl+C
// or SIGTERM, headless too; stop_signal.h) is polled with hostQuitRequested();
// a screenshot key calls the handler set with hostSetScreenshotHandler() from
// within hostWaitPoint().
#pragma once

#include <cstdint>

// Button bits of a pad frame, in the pad library's order (bit i = control i of a physical pad).
enum HostPadBit : uint16_t {
  kHostPadL2 = 1u << 0,
  kHostPadR2 = 1u << 1,
  kHostPadL1 = 1u << 2,
  kHostPadR1 = 1u << 3,
  kHostPadTriangle = 1u << 4,
  kHostPadCircle = 1u << 5,
  kHostPadCross = 1u << 6,
  kHostPadSquare = 1u << 7,
  kHostPadSelect = 1u << 8,
  kHostPadL3 = 1u << 9,
  kHostPadR3 = 1u << 10,
  kHostPadStart = 1u << 11,
  kHostPadUp = 1u << 12,
  kHostPadRight = 1u << 13,
  kHostPadDown = 1u << 14,
  kHostPadLeft = 1u << 15,
};

constexpr int kHostPadCount = 8;  // port x 4 + slot
constexpr int kHostPadButtons = 16;
constexpr uint8_t kHostStickCentre = 0x80;

// One pad as the host sees it. A connected pad is analog with pressure; sticks are raw
// bytes (0x80 at rest, Y growing downwards) and never (0, 0) while connected.
struct HostPadFrame {
  bool connected = false;
  uint16_t buttons = 0;  // HostPadBit, 1 = pressed
  uint8_t rx = kHostStickCentre, ry = kHostStickCentre;
  uint8_t lx = kHostStickCentre, ly = kHostStickCentre;
  uint8_t pressure[kHostPadButtons] = {};  // by button bit; 0 released, 255 full; always 0 for select, L3, R3, start
};

// The picture: `width` x `height` pixels of R, G, B, A bytes, row by row from the top.
struct HostPicture {
  const uint8_t* rgba = nullptr;
  int width = 0;
  int height = 0;
};

class HostBackend {
 public:
  virtual ~HostBackend() = default;
  // True when this back end supplies the pads (the live sources read them).
  virtual bool hasPads() const = 0;
  // True when queueAudio reaches a sound device.
  virtual bool hasAudio() const = 0;
  // Reads the host's events (input, window, quit); called at every wait point.
  virtual void pumpEvents() = 0;
  // Shows the picture; called after each blank.
  virtual void present(const HostPicture& picture) = 0;
  // Pad 0-7 as of the last pumpEvents.
  virtual HostPadFrame padFrame(int pad) = 0;
  // `frames` stereo frames (2 x frames samples, left first), 48 kHz.
  virtual void queueAudio(const int16_t* samples, int frames) = 0;
  virtual bool quitRequested() const = 0;
};

// No window, no device: pads absent, pictures and sound dropped, never asked to quit.
class HeadlessBackend final : public HostBackend {
 public:
  bool hasPads() const override { return false; }
  bool hasAudio() const override { return false; }
  void pumpEvents() override {}
  void present(const HostPicture&) override {}
  HostPadFrame padFrame(int) override { return {}; }
  void queueAudio(const int16_t*, int) override {}
  bool quitRequested() const override { return false; }
};

// The back end in use (the caller keeps it alive); null puts the headless one back.
void hostSetBackend(HostBackend* backend);
HostBackend* hostBackend();
// A wait point: the back end pumps its events.
void hostWaitPoint();
// The back end was asked to quit, or a stop signal arrived.
bool hostQuitRequested();

using HostScreenshotHandler = void (*)(void* user);
// What the screenshot key does; null: nothing.
void hostSetScreenshotHandler(HostScreenshotHandler handler, void* user);
// Called by a back end when the screenshot key goes down.
void hostRequestScreenshot();
