/*
 * Turns the host back end's pad frames into the pad library's samples. Button masks pass through
 * unchanged, which works because the assertions below tie the two bit layouts together, while
 * pressures move from button-bit order to the sample's own index.
 */
#include "platform/pad/host_pad_source.h"

static_assert(kHostPadCount == kPadCount && kHostPadButtons == kPadButtonCount);
constexpr bool sameBit(HostPadBit host, PadButton pad) { return static_cast<int>(host) == static_cast<int>(pad); }
static_assert(sameBit(kHostPadL2, kPadL2) && sameBit(kHostPadR1, kPadR1) && sameBit(kHostPadCross, kPadCross) &&
                  sameBit(kHostPadSelect, kPadSelect) && sameBit(kHostPadStart, kPadStart) &&
                  sameBit(kHostPadLeft, kPadLeft),
              "host pad frames use the pad library's button bits");

PadSample padSampleOfHostFrame(const HostPadFrame& frame) {
  PadSample s;
  if (!frame.connected) return s;
  s.connected = true;
  s.analog = true;
  s.pressure = true;
  s.buttons = frame.buttons;
  s.rx = frame.rx;
  s.ry = frame.ry;
  s.lx = frame.lx;
  s.ly = frame.ly;
  for (int bit = 0; bit < kPadButtonCount; ++bit) {
    const int index = padPressureIndex(static_cast<uint16_t>(1u << bit));
    if (index >= 0) s.pressures[index] = frame.pressure[bit];
  }
  return s;
}

PadSample HostPadSource::sample(uint64_t vblank, int pad) {
  if (pad < 0 || pad >= kPadCount) return {};
  Kept& k = kept_[pad];
  // Testing valid as well as vblank matters at blank 0: a fresh entry already holds vblank 0 and
  // would pass for an answer.
  if (!k.valid || k.vblank != vblank) {
    k.sample = padSampleOfHostFrame(hostBackend()->padFrame(pad));
    k.vblank = vblank;
    k.valid = true;
  }
  return k.sample;
}
