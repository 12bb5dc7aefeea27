// Physical pads: the engine's only caller of the pad and multitap libraries.
//
// Up to eight pads (port x 4 + slot) are opened once and read once a frame
// (through ovControlMaintenance, control.h). Each pad is presented as 20
// controls (`__CONTROL`): 16 buttons whose digital state and timing follow
// the pad's button word, and the four stick axes, clamped to -127..127 with a
// round dead zone of radius 30 (up and right positive). Pressure-sensitive
// buttons also carry their pressure (0-255 stored in the signed `analog`).
// A pad that is absent or not ready reads all released with sticks at rest and
// its bit is clear in the connection mask; nothing is reported.
//
// ovControlGetPhysicalPadDigitalBits carries the 16 buttons in bits 0-15 and,
// in bits 16-19, a bit set while right X, right Y, left X, left Y are off
// centre. Readers that want buttons only (the menu library's event
// translation) mask it with 0xFFFF. Out-of-range pad or control numbers read 0.
// One thread only.
#pragma once

#include <cstdint>

// One control of a pad.
struct __CONTROL {
  uint16_t currentDigitalTime;   // reads since the digital state last changed
  uint16_t previousDigitalTime;  // what currentDigitalTime was when the state last changed
  uint8_t currentDigitalState;   // 1 pressed, 0 released
  uint8_t previousDigitalState;  // the state before the last change
  int8_t analog;                 // clamped stick value, or button pressure
  uint8_t type;                  // kControlType* bits
};
static_assert(sizeof(__CONTROL) == 8, "a control is 8 bytes");

constexpr uint8_t kControlTypeDigital = 1;
constexpr uint8_t kControlTypeAnalog = 2;
constexpr uint8_t kControlTypePressure = 4;

constexpr int kControlNumPhysicalPads = 8;
constexpr int kControlNumPhysicalControls = 20;
// Control indices of the sticks (the buttons are 0-15, in PadButton bit order).
constexpr int kControlRightX = 16;
constexpr int kControlRightY = 17;
constexpr int kControlLeftX = 18;
constexpr int kControlLeftY = 19;

// The hardware layer's record of one pad.
struct alignas(64) _RAW_DATA {
  uint8_t buffer[256];      // libpad's receive area, given when the port is opened
  uint8_t* analogData;      // byte 4 of buttonData: RX, RY, LX, LY
  uint8_t* pressureData;    // byte 8 of buttonData: the 12 pressures
  uint16_t currentDigital;  // button word, pressed = 1
  uint16_t previousDigital;
  uint8_t buttonData[32];  // the last scePadRead
  uint8_t idTable[8];      // controller ids the pad reports
  uint8_t alignment[6];    // actuator alignment
  uint8_t direct[6];       // actuator motor values
  int8_t port;
  int8_t slot;
  int currentState;  // libpad state codes
  int previousState;
  int currentMode;  // current controller id
  int previousMode;
  uint8_t hasModeChanged;
  uint8_t isModeSet;
  uint8_t isActuatorSet;
  uint8_t isPressureSet;
  uint8_t isAnalog;
  uint8_t isOpen;
  uint8_t rumbleChanged;
  uint8_t align[48];
};

// Sets multitap support, opens the pads and creates the control table.
void ovControlInitPhysicalPads();
void ovControlOpenPads();
// Allocates (on the engine heap) and zeroes the control table and sets each control's type.
void ovControlCreatePhysicalPads();
// Reads every open pad once; returns the new connection mask (bit n = pad n readable).
uint32_t ovControlReadPhysicalPads();
// Recomputes the connection mask without reading.
uint32_t ovControlUpdatePhysicalConnectionBits();
// Sends pending motor values to stable pads with aligned actuators.
void ovControlUpdateRumble();
// Clamps both sticks of a pad's last read into controls 16-19 and sets bits 16-19.
void ovControlClampAnalogData(int pad);
// The clamp of one stick: raw bytes (0x80 centred, Y down) to -127..127, up positive.
// Raw (0, 0) means "no data" and gives (0, 0).
void ovControlClampStick(uint8_t rawX, uint8_t rawY, int* outX, int* outY);

int ovControlGetNumPhysicalPads();
int ovControlGetNumPhysicalControls();
// The control table: pads x controls, pad-major; null before ovControlCreatePhysicalPads.
__CONTROL* ovControlGetPhysicalPadAddress();
uint32_t ovControlGetPhysicalPadDigitalBits(int pad);
uint32_t ovControlGetPhysicalPadConnectionBits();

// The hardware record of pad `pad` (tests), null out of range.
const _RAW_DATA* ovControlGetRawData(int pad);
