// The live pad source: the pads of the host back end (platform/host), that is
// the keyboard and game controllers of a windowed run.
//
// A pad's answer is taken from the back end the first time a blank is asked
// about and kept for that blank, so repeated reads within a blank agree even
// if events arrive between them. Every connected pad is an analog pad with
// pressure, as the back end's frames promise; their sticks never read (0, 0).
#pragma once

#include <cstdint>

#include "platform/host/host_backend.h"
#include "platform/pad/pad_source.h"

// The pad sample of a host pad frame.
PadSample padSampleOfHostFrame(const HostPadFrame& frame);

class HostPadSource final : public PadSource {
 public:
  PadSample sample(uint64_t vblank, int pad) override;

 private:
  struct Kept {
    bool valid = false;
    uint64_t vblank = 0;
    PadSample sample;
  } kept_[kPadCount];
};
