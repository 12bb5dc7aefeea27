/*
 * Opens the pads through libpad and turns each frame's raw reads into the control table and the
 * digital masks that readers query. ovControlOpenPads and ovControlCreatePhysicalPads have to run
 * before the first read. After that ovControlReadPhysicalPads calls readPad for every open pad,
 * which asks for the pad's state, negotiates modes when that state has changed, fetches the button
 * data and lets updateControls fill the pad's row of the table. The records in rawData carry state
 * from one read to the next, and changes are found by comparing with them.
 */
#include "engine/input/control_pads.h"

#include <cstring>

#include "engine/base/heap.h"
#include "engine/base/scalar_math.h"
#include "platform/pad/libmtap.h"
#include "platform/pad/libpad.h"

namespace {

// Stays 0 until ovControlOpenPads runs, so the read and rumble loops do nothing before that.
int controlNumPhysicalPads = 0;
int controlMtapSupported = 0;
uint32_t physicalPadConnectionBits = 0;
__CONTROL* physicalPads = nullptr;
uint32_t physicalDigitalBits[kControlNumPhysicalPads];
_RAW_DATA rawData[kControlNumPhysicalPads];

constexpr uint8_t kD = kControlTypeDigital;
constexpr uint8_t kDP = kControlTypeDigital | kControlTypePressure;
constexpr uint8_t kA = kControlTypeAnalog;
constexpr uint8_t kControlTypes[kControlNumPhysicalControls] = {kDP, kDP, kDP, kDP, kDP, kDP, kDP, kDP, kD, kD,
                                                                kD,  kD,  kDP, kDP, kDP, kDP, kA,  kA,  kA, kA};
// The libpad data byte that carries each button's pressure (0: none).
constexpr uint8_t kPressureByte[16] = {18, 19, 16, 17, 12, 13, 14, 15, 0, 0, 0, 0, 10, 8, 11, 9};

// A pad without data leaves both stick bytes at 0, which the clamp reads as centred.
constexpr float kDeadZone = 30.0f;
// Full scale is reached at radius 110 (30 + 80), before the end of a straight push at about 127.
constexpr float kLiveRange = 80.0f;
constexpr float kFullScale = 127.0f;

bool readable(int state) { return state == kPadStateStable || state == kPadStateFindController; }

// Does not check the table pointer, so callers must have done so. Pad 2's row starts at entry 40.
__CONTROL* controlsOf(int pad) { return physicalPads + pad * kControlNumPhysicalControls; }

// Step 2 of a state change: find the analog id and ask for it.
void setUpMode(_RAW_DATA& r) {
  std::memset(r.idTable, 0, sizeof r.idTable);
  // Index -1 asks for the number of ids; the loop below keeps at most the 8 that idTable can hold.
  const int count = static_cast<int8_t>(scePadInfoMode(r.port, r.slot, kPadInfoModeIdTable, -1));
  for (int i = 0; i < count && i < 8; ++i)
    r.idTable[i] = static_cast<uint8_t>(scePadInfoMode(r.port, r.slot, kPadInfoModeIdTable, i));
  int found = -1;
  for (int i = 0; i < 8; ++i) {
    // A zero id ends the list, since the table was cleared before it was filled.
    if (i > 0 && r.idTable[i] == 0) break;
    if (r.idTable[i] == kPadIdAnalog) {
      found = i;
      break;
    }
  }
  r.isAnalog = found >= 0;
  // Without an analog id, entry 0 is requested. A refused request leaves isModeSet 0, so it is
  // tried again at the next change to the stable state.
  r.isModeSet = scePadSetMainMode(r.port, r.slot, found >= 0 ? found : 0, 0) != 0;
  // The request can take the pad out of the stable state. Reading the state again makes
  // updateState hold back the remaining steps until a later state change brings the pad back to
  // stable.
  r.currentState = scePadGetState(r.port, r.slot);
}

void setUpActuators(_RAW_DATA& r) {
  const int count = scePadInfoAct(r.port, r.slot, -1, 0);
  // A pad without actuators keeps isActuatorSet 0, and ovControlUpdateRumble passes it over.
  if (count <= 0) return;
  // Motor i takes byte i of direct, and 0xFF marks an unused entry: two actuators give 0, 1, FF,
  // FF, FF, FF.
  for (int i = 0; i < 6; ++i) r.alignment[i] = i < count ? static_cast<uint8_t>(i) : 0xFF;
  std::memset(r.direct, 0, sizeof r.direct);
  r.isActuatorSet = scePadSetActAlign(r.port, r.slot, r.alignment) != 0;
  r.currentState = scePadGetState(r.port, r.slot);
  r.rumbleChanged = 0;
  // Left at 1, this would make readPad drop the isActuatorSet flag again at the end of the same
  // read.
  if (r.isActuatorSet) r.hasModeChanged = 0;
}

void setUpPressure(_RAW_DATA& r) {
  if (static_cast<int8_t>(scePadInfoPressMode(r.port, r.slot)) == 0) return;
  r.isPressureSet = scePadEnterPressMode(r.port, r.slot) != 0;
  r.currentState = scePadGetState(r.port, r.slot);
  if (r.isPressureSet) r.hasModeChanged = 0;
}

// Runs only on a read where the pad's state differs from the last one. The three steps go in
// order, each needing a stable pad and its own flag still clear, so a set-up may spread over
// several state changes.
void updateState(_RAW_DATA& r) {
  r.currentMode = scePadInfoMode(r.port, r.slot, kPadInfoModeCurrentId, -1);
  r.hasModeChanged = r.currentMode != r.previousMode;
  if (r.currentState == kPadStateStable && !r.isModeSet) setUpMode(r);
  if (r.currentState == kPadStateStable && !r.isActuatorSet) setUpActuators(r);
  if (r.currentState == kPadStateStable && !r.isPressureSet) setUpPressure(r);
}

void updateControls(int pad) {
  _RAW_DATA& r = rawData[pad];
  __CONTROL* c = controlsOf(pad);
  // This assignment also clears bits 16-19, which ovControlClampAnalogData then sets again for
  // axes off centre.
  physicalDigitalBits[pad] = r.currentDigital;
  // The first read after the pads opened takes every button as it is: a button
  // already held then is pressed, although the reset's "all pressed" word
  // shows no change for it (it would otherwise stay unseen until released).
  const bool firstRead = r.previousState == 0xFF;
  const uint16_t changed = firstRead ? uint16_t{0xFFFF} : static_cast<uint16_t>(r.currentDigital ^ r.previousDigital);
  for (int i = 0; i < 16; ++i) {
    if ((changed >> i) & 1) {
      // A button held for three reads and then released ends with previousDigitalTime 3 and
      // currentDigitalTime 1, because the loop below counts the read that saw the change.
      c[i].previousDigitalState = c[i].currentDigitalState;
      c[i].previousDigitalTime = c[i].currentDigitalTime;
      c[i].currentDigitalState = (r.currentDigital >> i) & 1;
      c[i].currentDigitalTime = 0;
    }
  }
  for (int i = 0; i < 16; ++i) ++c[i].currentDigitalTime;
  if (r.isAnalog) {
    ovControlClampAnalogData(pad);
  } else {
    for (int i = kControlRightX; i <= kControlLeftY; ++i) c[i].analog = 0;
  }
  // Pressures above 127 come out negative in the signed field: 200 is stored as -56, and a cast to
  // uint8_t gives 200 back.
  if (r.isPressureSet)
    for (int i = 0; i < 16; ++i)
      if (kPressureByte[i] != 0) c[i].analog = static_cast<int8_t>(r.buttonData[kPressureByte[i]]);
}

void readPad(int pad, uint32_t* mask) {
  _RAW_DATA& r = rawData[pad];
  r.currentState = scePadGetState(r.port, r.slot);
  if (r.currentState != r.previousState) updateState(r);
  if (readable(r.currentState)) {
    scePadRead(r.port, r.slot, r.buttonData);
    // The pad reports pressed buttons as 0 bits, with byte 2 as the high half. Bytes FF FE form
    // 0xFFFE, which inverts to 0x0001: only button 0 is pressed.
    r.currentDigital = static_cast<uint16_t>(~(r.buttonData[2] << 8 | r.buttonData[3]));
    *mask |= 1u << pad;
  } else {
    r.currentDigital = 0;
    // Clears the four stick bytes and the twelve pressures, so updateControls brings both to rest.
    std::memset(r.buttonData + 4, 0, 16);
  }
  // Must come before the flags are dropped below: on the read that finds the pad gone,
  // isPressureSet is still 1 and lets the zeroed pressures reach the controls.
  updateControls(pad);
  if (r.currentState == kPadStateDisconnected) {
    r.isAnalog = 0;
    r.isPressureSet = 0;
    r.isModeSet = 0;
    r.isActuatorSet = 0;
  }
  // A new controller mode needs its actuators and pressure set up again, which updateState does at
  // a later change to stable.
  if (r.hasModeChanged == 1) {
    r.isPressureSet = 0;
    r.isActuatorSet = 0;
  }
  // Saved last, because updateState and updateControls compare against the values of the previous
  // read.
  r.previousDigital = r.currentDigital;
  r.previousState = r.currentState;
  r.previousMode = r.currentMode;
}

void resetRawData(_RAW_DATA& r) {
  std::memset(&r, 0, sizeof r);
  // No libpad state has this value, so the first read counts as a state change and runs
  // updateState.
  r.currentState = r.previousState = 0xFF;
  r.currentMode = r.previousMode = 0xFF;
  r.currentDigital = 0;
  r.previousDigital = 0xFFFF;
  r.analogData = r.buttonData + 4;
  r.pressureData = r.buttonData + 8;
}

}  // namespace

void ovControlInitPhysicalPads() {
  // Set before opening, as ovControlOpenPads uses it to choose the slots.
  controlMtapSupported = 1;
  ovControlOpenPads();
  ovControlCreatePhysicalPads();
}

void ovControlOpenPads() {
  controlNumPhysicalPads = kControlNumPhysicalPads;
  for (_RAW_DATA& r : rawData) resetRawData(r);
  if (controlMtapSupported) {
    sceMtapInit();
    scePadInit(0);
    for (int port = 0; port < 4; ++port) sceMtapPortOpen(port);
  } else {
    scePadInit(0);
  }
  for (int port = 0; port < 2; ++port) {
    for (int slot = 0; slot < 4; ++slot) {
      // Without multitap support only pads 0 and 4 are opened; the others keep isOpen 0 and are
      // skipped by the reads.
      if (slot > 0 && !controlMtapSupported) continue;
      _RAW_DATA& r = rawData[port * 4 + slot];
      r.port = static_cast<int8_t>(port);
      r.slot = static_cast<int8_t>(slot);
      // The engine reads a port whether or not the library took it: a refused port reads as absent.
      scePadPortOpen(port, slot, r.buffer);
      r.isOpen = 1;
    }
  }
}

void ovControlCreatePhysicalPads() {
  std::memset(physicalDigitalBits, 0, sizeof physicalDigitalBits);
  const int bytes = kControlNumPhysicalPads * kControlNumPhysicalControls * static_cast<int>(sizeof(__CONTROL));
  // A later call reuses the table and only clears it, so pointers handed out earlier stay valid.
  if (physicalPads == nullptr) physicalPads = static_cast<__CONTROL*>(x_fn_malloc(bytes, __FILE__, __LINE__));
  if (physicalPads == nullptr) return;
  std::memset(physicalPads, 0, static_cast<size_t>(bytes));
  for (int pad = 0; pad < kControlNumPhysicalPads; ++pad)
    for (int i = 0; i < kControlNumPhysicalControls; ++i) controlsOf(pad)[i].type = kControlTypes[i];
}

uint32_t ovControlReadPhysicalPads() {
  uint32_t mask = 0;
  if (physicalPads == nullptr) return 0;
  for (int pad = 0; pad < controlNumPhysicalPads; ++pad)
    if (rawData[pad].isOpen) readPad(pad, &mask);
  physicalPadConnectionBits = mask;
  return mask;
}

// Works from the states stored by the last read and does not ask libpad again.
uint32_t ovControlUpdatePhysicalConnectionBits() {
  uint32_t mask = 0;
  for (int pad = 0; pad < controlNumPhysicalPads; ++pad)
    if (rawData[pad].isOpen && readable(rawData[pad].currentState)) mask |= 1u << pad;
  physicalPadConnectionBits = mask;
  return mask;
}

void ovControlUpdateRumble() {
  for (int pad = 0; pad < controlNumPhysicalPads; ++pad) {
    _RAW_DATA& r = rawData[pad];
    // Pending motor values wait here, flag still set, until the pad is stable and its actuators
    // are aligned.
    if (r.currentState == kPadStateStable && r.isActuatorSet && r.rumbleChanged) {
      scePadSetActDirect(r.port, r.slot, r.direct);
      r.rumbleChanged = 0;
    }
  }
}

void ovControlClampStick(uint8_t rawX, uint8_t rawY, int* outX, int* outY) {
  const int x = rawX - 128;
  const int y = rawY - 128;
  *outX = 0;
  *outY = 0;
  // Without this return, raw (0, 0) would have a distance of 181 and read as a full push up and
  // left.
  if (x == -128 && y == -128) return;
  const float d = x_sqrt(static_cast<float>(x * x + y * y));
  // Distance is measured from the dead zone's edge, so output grows from 0 there. At x = 70, y =
  // 0, e is 40 and r is 63.5.
  float e = d - kDeadZone;
  if (e <= 0.0f) return;
  if (e > kLiveRange) e = kLiveRange;
  const float r = kFullScale * e / kLiveRange;
  // The absolute values keep the angle in the first quadrant; the signs are put back on the
  // results, with Y flipped so that up is positive.
  const float theta = x_atan2(static_cast<float>(x_abs(y)), static_cast<float>(x_abs(x)));
  float s = 0.0f, c = 0.0f;
  x_sincos(theta, &s, &c);
  *outX = (x >= 0 ? 1 : -1) * f32_to_s32(r * c);
  *outY = -(y >= 0 ? 1 : -1) * f32_to_s32(r * s);
}

void ovControlClampAnalogData(int pad) {
  if (pad < 0 || pad >= kControlNumPhysicalPads || physicalPads == nullptr) return;
  _RAW_DATA& r = rawData[pad];
  __CONTROL* c = controlsOf(pad);
  // Stick 0 is the right one and stick 1 the left, matching both the raw byte order and the
  // control indices from kControlRightX.
  for (int stick = 0; stick < 2; ++stick) {
    int x = 0, y = 0;
    ovControlClampStick(r.analogData[stick * 2], r.analogData[stick * 2 + 1], &x, &y);
    c[kControlRightX + stick * 2].analog = static_cast<int8_t>(x);
    c[kControlRightY + stick * 2].analog = static_cast<int8_t>(y);
  }
  // Bits 16-19: the axis is off centre, so a virtual slot on a stick reads as "pressed".
  for (int i = kControlRightX; i <= kControlLeftY; ++i)
    if (c[i].analog != 0) physicalDigitalBits[pad] |= 1u << i;
}

int ovControlGetNumPhysicalPads() { return controlNumPhysicalPads; }
int ovControlGetNumPhysicalControls() { return kControlNumPhysicalControls; }
__CONTROL* ovControlGetPhysicalPadAddress() { return physicalPads; }

uint32_t ovControlGetPhysicalPadDigitalBits(int pad) {
  return pad >= 0 && pad < kControlNumPhysicalPads ? physicalDigitalBits[pad] : 0;
}

uint32_t ovControlGetPhysicalPadConnectionBits() { return physicalPadConnectionBits; }

const _RAW_DATA* ovControlGetRawData(int pad) {
  return pad >= 0 && pad < kControlNumPhysicalPads ? &rawData[pad] : nullptr;
}
