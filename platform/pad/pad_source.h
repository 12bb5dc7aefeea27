// Where the pad stand-in's input comes from.
//
// A PadSource answers, for one pad (0-7 = port x 4 + slot) at one vertical
// blank (kernelVblankCount()), what a player is doing with it: whether a pad
// is plugged in and what kind, the 16 buttons, both sticks and the 12 button
// pressures. The pad library (libpad.h) turns that into the records libpad
// hands the engine; a source knows nothing of pad states, modes or bytes.
//
// Contract for every source: vertical blanks asked about never decrease, so
// a source may keep a cursor; answers for a blank already asked about are the
// same again. Sticks are raw bytes, 0x80 at rest, Y growing downwards. Raw
// (0, 0) on a stick is what a pad without data leaves, and the engine reads it
// as "centred": live sources (keyboard, gamepad) therefore map every axis into
// 1-255, so a stick held fully up-left never reads as centred. The scripted
// source passes what the script says, (0, 0) included, for tests.
#pragma once

#include <cstdint>

// Button bits in the engine's order (bit i = control i of a physical pad).
enum PadButton : uint16_t {
  kPadL2 = 1u << 0,
  kPadR2 = 1u << 1,
  kPadL1 = 1u << 2,
  kPadR1 = 1u << 3,
  kPadTriangle = 1u << 4,
  kPadCircle = 1u << 5,
  kPadCross = 1u << 6,
  kPadSquare = 1u << 7,
  kPadSelect = 1u << 8,
  kPadL3 = 1u << 9,
  kPadR3 = 1u << 10,
  kPadStart = 1u << 11,
  kPadUp = 1u << 12,
  kPadRight = 1u << 13,
  kPadDown = 1u << 14,
  kPadLeft = 1u << 15,
};

constexpr int kPadCount = 8;
constexpr int kPadButtonCount = 16;
constexpr int kPadPressureCount = 12;
constexpr uint8_t kPadStickCentre = 0x80;

// One pad as a source sees it at one blank.
struct PadSample {
  bool connected = false;
  bool analog = false;    // a dual-stick pad (controller ids 4 and 7); else digital only (id 4)
  bool pressure = false;  // its face, shoulder and direction buttons report pressure
  uint16_t buttons = 0;   // PadButton bits, 1 = pressed
  uint8_t rx = kPadStickCentre, ry = kPadStickCentre;  // right stick, raw
  uint8_t lx = kPadStickCentre, ly = kPadStickCentre;  // left stick, raw
  // Pressures in libpad's byte order (data bytes 8-19): right, left, up, down,
  // triangle, circle, cross, square, L1, R1, L2, R2; 0 released, 255 fully pressed.
  uint8_t pressures[kPadPressureCount] = {};
};

bool operator==(const PadSample& a, const PadSample& b);

class PadSource {
 public:
  virtual ~PadSource() = default;
  // The pad's state at `vblank`; a pad outside 0-7 is never connected.
  virtual PadSample sample(uint64_t vblank, int pad) = 0;
};

// The source of a run without a script: pad 0 is an analog pad with pressure,
// plugged in and left alone; pads 1-7 are absent.
class IdlePadSource : public PadSource {
 public:
  PadSample sample(uint64_t vblank, int pad) override;
};

// --- button names, shared by the script reader and the recorder ---

// The button's script name ("l2", "cross", "left"), or null for a bit that is not one button.
const char* padButtonName(uint16_t button);
// The button named (lower case, as above), or 0.
uint16_t padButtonByName(const char* name);
// Index into PadSample::pressures of a button, or -1 for select, L3, R3 and start.
int padPressureIndex(uint16_t button);
