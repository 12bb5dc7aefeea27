// Live input as pad frames: the keyboard and up to eight game controllers.
//
// Plain state, fed by a back end's events and read as HostPadFrames; nothing
// here knows SDL, so the mapping is tested on its own.
//
// Keyboard (pad 0): a held key sets its button with pressure 255.
//   arrows: up, right, down, left    W A S D: left stick    I J K L: right stick
//   X or Space: cross   C or O: circle   Z: square   V or Backspace: triangle
//   (the menus name the pad's buttons "(X)" and "(O)": those keys press them)
//   Q, E, 1, 3: L1, R1, L2, R2   F, H: L3, R3   Return: start   Tab: select
// A stick key drives its axis to raw 1 (left, up) or 255 (right, down); no key,
// or both opposite keys, leave it at 128.
//
// Controllers (the game-controller layout): A, B, X, Y to cross, circle,
// square, triangle; shoulders L1, R1; triggers L2, R2, pressed from 8,192 with
// pressure value >> 7; back, start to select, start; stick presses L3, R3;
// the d-pad; other pressures 255 while pressed. An axis v becomes raw
// max(1, (v + 32,768) >> 8), Y as given (down positive, like the pad).
//
// Places: the first controller joins the keyboard on pad 0 (buttons OR-ed,
// the larger pressure, each stick the keyboard's while one of its keys is
// held); the second is pad 4. A controller attached while both places are
// taken waits; a freed place goes to the controller that has waited longest,
// else to the next one attached. A controller on pad 4 never moves to pad 0.
// Pad 0 is always connected; pad 4 while its controller is; the others never.
#pragma once

#include <cstdint>

#include "platform/host/host_backend.h"

enum HostKey : int {
  kKeyUp,
  kKeyRight,
  kKeyDown,
  kKeyLeft,
  kKeyW,
  kKeyA,
  kKeyS,
  kKeyD,
  kKeyI,
  kKeyJ,
  kKeyK,
  kKeyL,
  kKeyX,
  kKeySpace,
  kKeyC,
  kKeyO,
  kKeyZ,
  kKeyV,
  kKeyBackspace,
  kKeyQ,
  kKeyE,
  kKey1,
  kKey3,
  kKeyF,
  kKeyH,
  kKeyReturn,
  kKeyTab,
  kHostKeyCount
};

// The game-controller buttons and axes, numbered as SDL numbers them.
enum ControllerButton : int {
  kCtlA,
  kCtlB,
  kCtlX,
  kCtlY,
  kCtlBack,
  kCtlGuide,
  kCtlStart,
  kCtlLeftStick,
  kCtlRightStick,
  kCtlLeftShoulder,
  kCtlRightShoulder,
  kCtlDpadUp,
  kCtlDpadDown,
  kCtlDpadLeft,
  kCtlDpadRight,
  kCtlButtonCount
};
enum ControllerAxis : int {
  kCtlLeftX,
  kCtlLeftY,
  kCtlRightX,
  kCtlRightY,
  kCtlTriggerLeft,
  kCtlTriggerRight,
  kCtlAxisCount
};

constexpr int kHostMaxControllers = 8;
constexpr int16_t kCtlTriggerPressed = 8192;

struct ControllerState {
  bool buttons[kCtlButtonCount] = {};
  int16_t axes[kCtlAxisCount] = {};
};

struct HostInput {
  bool keys[kHostKeyCount] = {};
  struct Controller {
    bool attached = false;
    int32_t id = -1;
    uint64_t attachOrder = 0;
    int pad = -1;  // 0, 4, or -1 while waiting
    ControllerState state;
  } controllers[kHostMaxControllers];
  uint64_t attachCount = 0;
};

// The raw byte of a controller axis value.
uint8_t hostAxisRaw(int16_t value);
// The keyboard alone as pad 0; the controller alone as a pad.
HostPadFrame hostKeyboardPad(const bool keys[kHostKeyCount]);
HostPadFrame hostControllerPad(const ControllerState& state);
// Pad 0 of keyboard and controller together (see the header's rules).
HostPadFrame hostMergePads(const bool keys[kHostKeyCount], const HostPadFrame& keyboard,
                           const HostPadFrame& controller);

void hostInputKey(HostInput* input, HostKey key, bool down);
// Focus lost: every key released.
void hostInputReleaseKeys(HostInput* input);
// Attaches controller `id` (unique while attached); its pad (0 or 4), -1 while it waits,
// -2 when the table is full (ignored).
int hostInputAttach(HostInput* input, int32_t id);
void hostInputDetach(HostInput* input, int32_t id);
void hostInputButton(HostInput* input, int32_t id, int button, bool down);
void hostInputAxis(HostInput* input, int32_t id, int axis, int16_t value);
// The pad (0, 4) of controller `id`; -1 waiting or unknown.
int hostInputPadOf(const HostInput& input, int32_t id);
HostPadFrame hostInputPadFrame(const HostInput& input, int pad);
