/*
 * Maps buttons between bit, script name and pressure index through one table. It also gives
 * samples their equality and runs without a script their idle pad. Lookups by bit go through
 * bitIndex(), which answers -1 for no bit or several.
 */
#include "platform/pad/pad_source.h"

#include <cstring>

namespace {

// Rows must stand in PadButton order, as the bit number is the row: kPadUp is bit 12, so "up",
// pressure 2.
struct ButtonInfo {
  const char* name;
  int pressureIndex;  // data byte - 8, -1 without pressure
};

// By engine bit; the pressure bytes follow libpad's layout, not the bit order.
constexpr ButtonInfo kButtons[kPadButtonCount] = {
    {"l2", 10},     {"r2", 11}, {"l1", 8},  {"r1", 9},     {"triangle", 4}, {"circle", 5}, {"cross", 6}, {"square", 7},
    {"select", -1}, {"l3", -1}, {"r3", -1}, {"start", -1}, {"up", 2},       {"right", 0},  {"down", 3},  {"left", 1},
};

int bitIndex(uint16_t button) {
  // The loop below ends only for a single set bit, so zero and several bits leave here.
  if (button == 0 || (button & (button - 1)) != 0) return -1;
  int i = 0;
  while ((button >> i) != 1) ++i;
  return i;
}

}  // namespace

bool operator==(const PadSample& a, const PadSample& b) {
  return a.connected == b.connected && a.analog == b.analog && a.pressure == b.pressure && a.buttons == b.buttons &&
         a.rx == b.rx && a.ry == b.ry && a.lx == b.lx && a.ly == b.ly &&
         std::memcmp(a.pressures, b.pressures, sizeof a.pressures) == 0;
}

PadSample IdlePadSource::sample(uint64_t /*vblank*/, int pad) {
  PadSample s;
  if (pad == 0) {
    s.connected = true;
    s.analog = true;
    s.pressure = true;
  }
  return s;
}

const char* padButtonName(uint16_t button) {
  const int i = bitIndex(button);
  return i < 0 ? nullptr : kButtons[i].name;
}

uint16_t padButtonByName(const char* name) {
  if (name == nullptr) return 0;
  for (int i = 0; i < kPadButtonCount; ++i)
    if (std::strcmp(kButtons[i].name, name) == 0) return static_cast<uint16_t>(1u << i);
  return 0;
}

int padPressureIndex(uint16_t button) {
  const int i = bitIndex(button);
  return i < 0 ? -1 : kButtons[i].pressureIndex;
}
