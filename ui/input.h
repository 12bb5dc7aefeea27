// The menu library's input path. Once a frame the input module polls up to
// eight pads and queues every change as an input event (a 256-event ring in
// Timestamp order); the application takes the events one by one and hands
// each to the translator, which sends screen messages to the current screen:
// Accept, Cancel, navigation, button down/pressed/up, stick and device
// messages. The translator keeps its own held-button bits per pad, so an
// action message goes out once per press.
//
// Pads are read through three calls that default to the engine's; tests may
// install their own. Digital bits are masked to the 16 buttons (the engine's
// bits 16-19 flag sticks off centre). No keyboard map and no mouse source
// exist here: keyboard events do nothing; mouse events are handled when
// someone queues them by hand.
#pragma once

#include <cstdint>

struct _input_event {
  int16_t DeviceType;  // 1 keyboard, 2 mouse, 3 joystick, 8 pad
  int16_t DeviceNum;   // pad 0-7
  int16_t GadgetType;  // 0 device, 1 button, 2/3/4 one-, two-, three-axis locator
  int16_t GadgetID;
  int32_t Timestamp;  // the input module's event counter
  int16_t Info;       // buttons: 1 down, 0 up; mouse locators: 0 absolute
  int16_t X, Y, Z;
};
static_assert(sizeof(_input_event) == 20, "an input event is 20 bytes");

constexpr int kInputPads = 8;
constexpr int kInputQueueSize = 256;
constexpr int16_t kInputDevicePad = 8, kInputDeviceJoystick = 3, kInputDeviceMouse = 2, kInputDeviceKeyboard = 1;
constexpr int16_t kGadgetDisconnected = 424, kGadgetConnected = 425, kGadgetFirstButton = 427, kGadgetLeftStick = 445,
                  kGadgetRightStick = 446, kGadgetMouseButton = 60, kGadgetMouseLocator = 57;

// --- Pad readers ---
struct SmPadReaders {
  uint32_t (*connectionBits)();
  uint32_t (*digitalBits)(int pad);
  int (*analogState)(int pad, int control);
};
// Null restores the engine's readers.
void SM_SetPadReaders(const SmPadReaders* readers);

// --- Input module and queue (input.cpp) ---
void SM_InitInputModule();
void SM_KillInputModule();
void INPUT_InitModule();
void INPUT_KillModule();
void INPUTQ_InitModule();
void INPUTQ_KillModule();
int32_t INPUTQ_EnQueue(const _input_event* event);  // 0 when full
int32_t INPUTQ_DeQueue(_input_event* event);        // 0 when empty
int32_t INPUTQ_Count();

void SM_InputCheckDevices();
int32_t SM_InputGetNextEvent(_input_event* event);
void INPUT_CheckDevices();
int32_t INPUT_GetNextEvent(_input_event* event);
int32_t INPUT_GetLocatorX(int32_t pad, int32_t gadget);
int32_t INPUT_GetLocatorY(int32_t pad, int32_t gadget);
int32_t INPUT_GetLocatorZ(int32_t pad, int32_t gadget);
void Event_Button(int32_t pad, int32_t button, int32_t down);
void Event_Stick(int32_t pad, int32_t gadget, int32_t x, int32_t y);

// --- Translator (translate.cpp) ---
using SmEventCallback = int32_t (*)(_input_event* event);
void SM_InitTranslatorModule();
void SM_KillTranslatorModule();
void SM_RegisterEventTransCallback(SmEventCallback callback);
void SM_TranslateEvent(_input_event* event);
