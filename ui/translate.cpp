// The translator: input events into screen messages for the current screen.
#include <cmath>
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "ui/draw2d.h"
#include "ui/input.h"
#include "ui/screen_manager.h"

namespace {

constexpr int kDevices = 8;
constexpr int kJoystickLocators = 16;
constexpr int kMouseLocators = 2;

// One record per device and locator; it lasts between events, so movement can be added up over
// time.
struct Locator {
  int16_t prevX, prevY, prevZ;
  int16_t x, y, z;
  float time;  // run time of the last update, seconds
  // Axis value times seconds, summed since the last reset; HandleJoystickLocator turns it into
  // repeated direction steps.
  float accX, accY;
};

struct ButtonMapRow {
  int16_t GadgetID;
  int32_t action;
};
// Pad gadget -> button number; ended by -1.
constexpr ButtonMapRow PS2ButtonMap[] = {{435, 8}, {438, 11}, {439, 12}, {440, 13}, {441, 14}, {442, 15},
                                         {427, 0}, {428, 1},  {429, 2},  {430, 3},  {431, 4},  {432, 5},
                                         {433, 6}, {434, 7},  {436, 9},  {437, 10}, {-1, 0}};
// The action message of each button number, 0 for none.
constexpr int32_t kActionMessage[16] = {
    SM_MSG_L2,     SM_MSG_R2, SM_MSG_L1, SM_MSG_R1,    SM_MSG_CANCEL, SM_MSG_CIRCLE, SM_MSG_ACCEPT, SM_MSG_SQUARE,
    SM_MSG_SELECT, 0,         0,         SM_MSG_START, SM_MSG_UP,     SM_MSG_RIGHT,  SM_MSG_DOWN,   SM_MSG_LEFT};

struct _trans_data {
  SmEventCallback callback;
  const void* keyboardMap;  // none on this platform
  const ButtonMapRow* buttonMap;
  Locator mouse[kDevices][kMouseLocators];
  Locator joystick[kDevices][kJoystickLocators];
  // One bit per button, set while it is down, which tells a first press from a repeat.
  uint32_t mouseHeld[kDevices];
  uint32_t padHeld[kDevices];
};

_trans_data* TransData = nullptr;

// Type in the high half, number in the low half: type 3, number 1 gives 0x30001. The uint16_t cast
// keeps a negative number from spreading its sign into the type.
int32_t deviceWord(const _input_event* e) { return int32_t{e->DeviceType} << 16 | uint16_t(e->DeviceNum); }

// The current screen is looked up for each message, so when a handler changes screens, the rest of
// the same event goes to the new one.
void send(int32_t msg, int32_t p1, int32_t p2, int32_t p3) { SM_SendMessage(SM_GetCurScreen(), msg, p1, p2, p3); }

// Guards the per-device arrays in _trans_data, which are indexed by DeviceNum without further
// checks. The range in the message is fixed text and has to follow kDevices.
bool deviceInRange(const _input_event* e) {
  if (e->DeviceNum >= 0 && e->DeviceNum < kDevices) return true;
  x_printf("SM_TranslateEvent: device %d ignored: devices are 0-7\n", e->DeviceNum);
  return false;
}

// A first press sends the button's action message if it has one, then BUTTONPRESSED and
// BUTTONDOWN; a repeated press sends BUTTONDOWN alone. Gadget 433 maps to button 6, so its first
// press begins with SM_MSG_ACCEPT.
void HandlePS2JoystickButton(_input_event* e) {
  const ButtonMapRow* row = TransData->buttonMap;
  while (row->GadgetID != -1 && row->GadgetID != e->GadgetID) ++row;
  if (row->GadgetID == -1) return;
  // Must stay within 0-15, because it indexes kActionMessage as well as choosing the held bit.
  const int32_t b = row->action;
  const uint32_t bit = 1u << b;
  uint32_t& held = TransData->padHeld[e->DeviceNum];
  const int32_t word = deviceWord(e);
  if (e->Info == 1) {
    if (!(held & bit)) {
      const int32_t msg = kActionMessage[b];
      if (msg == SM_MSG_UP || msg == SM_MSG_DOWN || msg == SM_MSG_LEFT || msg == SM_MSG_RIGHT)
        send(msg, word, 1, 10000);
      else if (msg != 0)
        send(msg, word, b, 0);
      send(SM_MSG_BUTTONPRESSED, word, b, 0);
    }
    send(SM_MSG_BUTTONDOWN, word, b, 0);
    held |= bit;
  } else {
    send(SM_MSG_BUTTONUP, word, b, 0);
    held &= ~bit;
  }
}

// Turns a stick position into two kinds of message: direction steps paced by the accumulators, and
// the raw position as polar and XY pairs.
void HandleJoystickLocator(_input_event* e) {
  const int32_t index = e->GadgetID - 443;
  if (index < 0 || index >= kJoystickLocators) return;
  Locator& rec = TransData->joystick[e->DeviceNum][index];
  const float dt = ENG_GetRunTime() - rec.time;
  // If the run time has gone backwards the event is dropped with the record untouched, and updates
  // resume once the clock passes the stored time.
  if (dt < 0.0f) return;
  rec.prevX = rec.x;
  rec.prevY = rec.y;
  rec.prevZ = rec.z;
  const int32_t x = INPUT_GetLocatorX(e->DeviceNum, e->GadgetID);
  const int32_t y = INPUT_GetLocatorY(e->DeviceNum, e->GadgetID);
  rec.x = static_cast<int16_t>(x);
  rec.y = static_cast<int16_t>(y);
  if (e->GadgetType == 4) rec.z = static_cast<int16_t>(INPUT_GetLocatorZ(e->DeviceNum, e->GadgetID));
  rec.time += dt;
  // A far deflection fills the sum faster and so repeats faster. With x held at 100 and a
  // sensitivity of 20, the truncated sum first exceeds 20 at 21, about 0.21 seconds after a reset.
  rec.accX += dt * static_cast<float>(x);
  rec.accY += dt * static_cast<float>(y);

  const int32_t sensitivity = SM_GetJoystickSensitivity();
  int32_t horizontal = 0, vertical = 0;
  if (std::abs(static_cast<int32_t>(rec.accX)) > sensitivity) {
    // The sum restarts even when no step follows, as when the axis is within the threshold or the
    // gadget is the right stick.
    rec.accX = 0.0f;
    horizontal = x > 0 ? SM_MSG_RIGHT : x < 0 ? SM_MSG_LEFT : 0;
  }
  if (std::abs(static_cast<int32_t>(rec.accY)) > sensitivity) {
    rec.accY = 0.0f;
    vertical = y > 0 ? SM_MSG_UP : y < 0 ? SM_MSG_DOWN : 0;
  }
  const int32_t threshold = SM_GetJoystickThreshold();
  const bool xBeyond = std::abs(x) > threshold, yBeyond = std::abs(y) > threshold;
  const int32_t word = deviceWord(e);
  // The right stick reports its position only and never makes direction steps. A step's last
  // parameter is the reading of the other axis.
  if (e->GadgetID != kGadgetRightStick) {
    if (vertical != 0 && yBeyond) send(vertical, word, 1, x);
    if (horizontal != 0 && xBeyond) send(horizontal, word, 1, y);
  }
  // Whole degrees from -180 to 180, truncated toward zero: x 0, y 100 gives 90. The length is
  // truncated too: x 30, y 40 gives 50.
  const auto angle = static_cast<int32_t>(std::atan2(static_cast<float>(y), static_cast<float>(x)) * 57.2957763671875f);
  const auto length = static_cast<int32_t>(std::sqrt(static_cast<float>(x * x + y * y)));
  // One axis beyond the threshold is enough to report both; with both inside it nothing is sent,
  // so a stick returning to rest sends no closing message.
  if (xBeyond || yBeyond) {
    if (e->GadgetID == kGadgetLeftStick) {
      send(SM_MSG_LSTICK_POLAR, word, length, angle);
      send(SM_MSG_LSTICK_XY, word, x, y);
    } else if (e->GadgetID == kGadgetRightStick) {
      send(SM_MSG_RSTICK_POLAR, word, length, angle);
      send(SM_MSG_RSTICK_XY, word, x, y);
    }
  }
  rec.prevX = rec.x;
  rec.prevY = rec.y;
}

void HandleMouseButton(_input_event* e) {
  const int32_t button = e->GadgetID - kGadgetMouseButton;
  // The held mask has 32 bits, so a higher button number could not be shifted into it.
  if (button < 0 || button >= 32) return;
  const uint32_t bit = 1u << button;
  uint32_t& held = TransData->mouseHeld[e->DeviceNum];
  const int32_t word = deviceWord(e);
  if (e->Info == 1) {
    if (!(held & bit)) send(SM_MSG_BUTTONPRESSED, word, button, 0);
    send(SM_MSG_BUTTONDOWN, word, button, 0);
    held |= bit;
  } else {
    send(SM_MSG_BUTTONUP, word, button, 0);
    held &= ~bit;
  }
}

// Keeps a running position for each mouse locator and sends it as SM_MSG_POINTER after every
// event; z is stored but not sent.
void HandleMouseLocator(_input_event* e) {
  const int32_t index = e->GadgetID - kGadgetMouseLocator;
  if (index < 0 || index >= kMouseLocators) return;
  Locator& rec = TransData->mouse[e->DeviceNum][index];
  rec.prevX = rec.x;
  rec.prevY = rec.y;
  rec.prevZ = rec.z;
  const bool z = e->GadgetType == 4;
  // Info 0 carries an absolute position, anything else a movement to add: from x 100, a movement
  // of -5 gives 95.
  if (e->Info == 0) {
    rec.x = e->X;
    rec.y = e->Y;
    if (z) rec.z = e->Z;
  } else {
    rec.x = static_cast<int16_t>(rec.x + e->X);
    rec.y = static_cast<int16_t>(rec.y + e->Y);
    if (z) rec.z = static_cast<int16_t>(rec.z + e->Z);
  }
  send(SM_MSG_POINTER, deviceWord(e), rec.x, rec.y);
}

}  // namespace

void SM_InitTranslatorModule() {
  // A repeated call keeps the existing state, including the registered callback and the held
  // buttons.
  if (TransData != nullptr) return;
  TransData = static_cast<_trans_data*>(x_fn_malloc(sizeof(_trans_data), "SM translator", 0));
  if (TransData == nullptr) return;
  // Zeroing leaves no callback, no button held and all locators at 0.
  std::memset(static_cast<void*>(TransData), 0, sizeof(_trans_data));
  TransData->buttonMap = PS2ButtonMap;
}

void SM_KillTranslatorModule() {
  x_free(TransData);
  // The null pointer makes SM_TranslateEvent ignore events and lets a later
  // SM_InitTranslatorModule allocate afresh.
  TransData = nullptr;
}

// There is one slot, so a new callback replaces the last. It has no effect before
// SM_InitTranslatorModule, and is lost when the module is killed.
void SM_RegisterEventTransCallback(SmEventCallback callback) {
  if (TransData != nullptr) TransData->callback = callback;
}

void SM_TranslateEvent(_input_event* event) {
  if (TransData == nullptr || event == nullptr) return;
  // The callback sees the event first, with its original device type; only a return of exactly 1
  // stops translation.
  if (TransData->callback != nullptr && TransData->callback(event) == 1) return;
  switch (event->GadgetType) {
    case 0:
      // No range check is needed here, since the device number is only packed into the message and
      // indexes nothing.
      send(SM_MSG_DEVICE, deviceWord(event), event->Info, event->GadgetID);
      break;
    case 1:
      if (!deviceInRange(event)) return;
      if (event->DeviceType == kInputDeviceMouse) {
        HandleMouseButton(event);
      } else if (event->DeviceType == kInputDevicePad) {
        // Rewritten in the caller's event before the handler runs, so deviceWord reports a pad as
        // a joystick to the screens.
        event->DeviceType = kInputDeviceJoystick;
        HandlePS2JoystickButton(event);
      }  // keyboards: no key map on this platform
      break;
    case 2:
    case 3:
    case 4:
      if (!deviceInRange(event)) return;
      if (event->DeviceType == kInputDeviceMouse) {
        HandleMouseLocator(event);
      } else if (event->DeviceType >= 3 && event->DeviceType <= 8 && event->DeviceType != 7) {
        event->DeviceType = kInputDeviceJoystick;
        HandleJoystickLocator(event);
      }
      break;
    default:
      break;
  }
}
