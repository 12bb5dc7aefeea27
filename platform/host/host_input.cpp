/*
 * Turns stored key, button and axis state into pad frames on demand. Events only update the
 * HostInput they are given; hostInputPadFrame later builds the frame from whatever is held at that
 * moment, merging keyboard and controller for pad 0. Attaching and detaching decide which
 * controller owns which pad, both through fillPlace. Button and axis events for an unknown id are
 * dropped, so a controller must be attached before its events count.
 */
#include "platform/host/host_input.h"

namespace {

struct KeyButton {
  HostKey key;
  uint16_t button;
};

constexpr KeyButton kKeyButtons[] = {
    {kKeyUp, kHostPadUp},        {kKeyRight, kHostPadRight},
    {kKeyDown, kHostPadDown},    {kKeyLeft, kHostPadLeft},
    {kKeyX, kHostPadCross},      {kKeySpace, kHostPadCross},
    {kKeyC, kHostPadCircle},     {kKeyO, kHostPadCircle},
    {kKeyZ, kHostPadSquare},     {kKeyV, kHostPadTriangle},
    {kKeyBackspace, kHostPadTriangle},
    {kKeyQ, kHostPadL1},         {kKeyE, kHostPadR1},
    {kKey1, kHostPadL2},         {kKey3, kHostPadR2},
    {kKeyF, kHostPadL3},         {kKeyH, kHostPadR3},
    {kKeyReturn, kHostPadStart}, {kKeyTab, kHostPadSelect},
};

// Indexed by ControllerButton, so the order must follow that enum. A zero entry has no pad button
// and is skipped by hostControllerPad before it can reach bitIndex.
constexpr uint16_t kControllerButtons[kCtlButtonCount] = {
    kHostPadCross, kHostPadCircle, kHostPadSquare, kHostPadTriangle, kHostPadSelect,
    0 /* guide */, kHostPadStart,  kHostPadL3,     kHostPadR3,       kHostPadL1,
    kHostPadR1,    kHostPadUp,     kHostPadDown,   kHostPadLeft,     kHostPadRight,
};

// Needs exactly one bit set: 0x0040 gives 6. With zero the loop would find no end.
int bitIndex(uint16_t bit) {
  int i = 0;
  while ((bit >> i) != 1u) ++i;
  return i;
}

// Select, L3, R3 and start report no pressure.
constexpr uint16_t kNoPressure = kHostPadSelect | kHostPadL3 | kHostPadR3 | kHostPadStart;

void press(HostPadFrame* f, uint16_t bit, uint8_t pressure) {
  f->buttons |= bit;
  if (bit & kNoPressure) return;
  uint8_t& p = f->pressure[bitIndex(bit)];
  // Keeps the larger value, so a second key for the same button cannot lower its pressure.
  if (pressure > p) p = pressure;
}

// One stick axis from two opposite keys.
uint8_t keyAxis(bool low, bool high) {
  if (low == high) return kHostStickCentre;
  return low ? 1 : 255;
}

bool leftStickKeys(const bool keys[]) { return keys[kKeyW] || keys[kKeyA] || keys[kKeyS] || keys[kKeyD]; }
bool rightStickKeys(const bool keys[]) { return keys[kKeyI] || keys[kKeyJ] || keys[kKeyK] || keys[kKeyL]; }

HostInput::Controller* findController(HostInput* input, int32_t id) {
  for (HostInput::Controller& c : input->controllers)
    if (c.attached && c.id == id) return &c;
  return nullptr;
}

const HostInput::Controller* controllerOn(const HostInput& input, int pad) {
  for (const HostInput::Controller& c : input.controllers)
    if (c.attached && c.pad == pad) return &c;
  return nullptr;
}

// Gives a free place to the controller that has waited longest.
void fillPlace(HostInput* input, int pad) {
  // An occupied place is left alone, which lets callers try a place without checking it. Otherwise
  // the lowest attachOrder among those still without a pad wins: of waiting orders 3 and 5, 3
  // moves in.
  if (controllerOn(*input, pad) != nullptr) return;
  HostInput::Controller* next = nullptr;
  for (HostInput::Controller& c : input->controllers)
    if (c.attached && c.pad < 0 && (next == nullptr || c.attachOrder < next->attachOrder)) next = &c;
  if (next != nullptr) next->pad = pad;
}

}  // namespace

uint8_t hostAxisRaw(int16_t value) {
  // Shifts the signed range to 0..65,535 and keeps the high byte: 0 gives 128 and 32,767 gives
  // 255, while -32,768 gives 0, which the next line lifts to 1.
  const int raw = (static_cast<int>(value) + 32768) >> 8;
  return static_cast<uint8_t>(raw < 1 ? 1 : raw);
}

HostPadFrame hostKeyboardPad(const bool keys[kHostKeyCount]) {
  HostPadFrame f;
  f.connected = true;
  for (const KeyButton& kb : kKeyButtons)
    if (keys[kb.key]) press(&f, kb.button, 255);
  f.lx = keyAxis(keys[kKeyA], keys[kKeyD]);
  f.ly = keyAxis(keys[kKeyW], keys[kKeyS]);
  f.rx = keyAxis(keys[kKeyJ], keys[kKeyL]);
  f.ry = keyAxis(keys[kKeyI], keys[kKeyK]);
  return f;
}

HostPadFrame hostControllerPad(const ControllerState& state) {
  HostPadFrame f;
  f.connected = true;
  for (int b = 0; b < kCtlButtonCount; ++b)
    if (state.buttons[b] && kControllerButtons[b] != 0) press(&f, kControllerButtons[b], 255);
  struct Trigger {
    int axis;
    uint16_t bit;
  } const triggers[] = {{kCtlTriggerLeft, kHostPadL2}, {kCtlTriggerRight, kHostPadR2}};
  for (const Trigger& t : triggers) {
    const int v = state.axes[t.axis];
    // Set directly instead of through press, because the pressure follows the trigger even below
    // the threshold: 4,000 gives pressure 31 with the button up, 8,192 gives 64 with it down.
    if (v >= kCtlTriggerPressed) f.buttons |= t.bit;
    f.pressure[bitIndex(t.bit)] = static_cast<uint8_t>(v > 0 ? v >> 7 : 0);
  }
  f.lx = hostAxisRaw(state.axes[kCtlLeftX]);
  f.ly = hostAxisRaw(state.axes[kCtlLeftY]);
  f.rx = hostAxisRaw(state.axes[kCtlRightX]);
  f.ry = hostAxisRaw(state.axes[kCtlRightY]);
  return f;
}

HostPadFrame hostMergePads(const bool keys[kHostKeyCount], const HostPadFrame& keyboard,
                           const HostPadFrame& controller) {
  // Starting from the controller's frame leaves its sticks in force wherever no stick key is held.
  HostPadFrame f = controller;
  f.connected = true;
  f.buttons |= keyboard.buttons;
  for (int i = 0; i < kHostPadButtons; ++i)
    if (keyboard.pressure[i] > f.pressure[i]) f.pressure[i] = keyboard.pressure[i];
  // Tests the keys rather than the axis values, since A and D together give a centred axis that
  // must still override the controller. Both axes are taken at once, so W alone also centres lx.
  if (leftStickKeys(keys)) {
    f.lx = keyboard.lx;
    f.ly = keyboard.ly;
  }
  if (rightStickKeys(keys)) {
    f.rx = keyboard.rx;
    f.ry = keyboard.ry;
  }
  return f;
}

void hostInputKey(HostInput* input, HostKey key, bool down) {
  if (key >= 0 && key < kHostKeyCount) input->keys[key] = down;
}

void hostInputReleaseKeys(HostInput* input) {
  for (bool& k : input->keys) k = false;
}

int hostInputAttach(HostInput* input, int32_t id) {
  // A repeated attach keeps the entry's pad, order and held state as they are.
  if (HostInput::Controller* known = findController(input, id)) return known->pad;
  for (HostInput::Controller& c : input->controllers) {
    if (c.attached) continue;
    // Starts from a blank entry, so no button or axis of an earlier controller carries over.
    c = HostInput::Controller{};
    c.attached = true;
    c.id = id;
    c.attachOrder = ++input->attachCount;
    // Pad 0 is offered before pad 4. Once this controller has a pad, the second call finds it no
    // longer waiting; if both places are taken, its pad stays -1.
    fillPlace(input, 0);
    fillPlace(input, 4);
    return c.pad;
  }
  return -2;
}

void hostInputDetach(HostInput* input, int32_t id) {
  HostInput::Controller* c = findController(input, id);
  if (c == nullptr) return;
  // Read before the entry is blanked, which would lose the pad. Blanking comes before fillPlace,
  // which would otherwise still see the place as occupied.
  const int freed = c->pad;
  *c = HostInput::Controller{};
  if (freed >= 0) fillPlace(input, freed);
}

void hostInputButton(HostInput* input, int32_t id, int button, bool down) {
  HostInput::Controller* c = findController(input, id);
  if (c != nullptr && button >= 0 && button < kCtlButtonCount) c->state.buttons[button] = down;
}

void hostInputAxis(HostInput* input, int32_t id, int axis, int16_t value) {
  HostInput::Controller* c = findController(input, id);
  if (c != nullptr && axis >= 0 && axis < kCtlAxisCount) c->state.axes[axis] = value;
}

int hostInputPadOf(const HostInput& input, int32_t id) {
  for (const HostInput::Controller& c : input.controllers)
    if (c.attached && c.id == id) return c.pad;
  return -1;
}

HostPadFrame hostInputPadFrame(const HostInput& input, int pad) {
  const HostInput::Controller* c = controllerOn(input, pad);
  if (pad == 0) {
    const HostPadFrame keyboard = hostKeyboardPad(input.keys);
    return c != nullptr ? hostMergePads(input.keys, keyboard, hostControllerPad(c->state)) : keyboard;
  }
  if (pad == 4 && c != nullptr) return hostControllerPad(c->state);
  return {};
}
