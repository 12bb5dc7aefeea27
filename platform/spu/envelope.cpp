#include "platform/spu/envelope.h"

namespace {

struct Rate {
  int rate;          // 0-127
  bool falling;
  bool exponential;
};

// The change a rate makes at this sample (0 between the steps of a slow rate).
int32_t rateDelta(SpuEnvelope& e, Rate r) {
  int rate = r.rate;
  if (r.exponential && !r.falling && e.level > 0x6000) rate += 8;
  const int shift = rate >> 2;
  int32_t step = r.falling ? -8 + (rate & 3) : 7 - (rate & 3);
  if (shift < 11) {
    step *= int32_t{1} << (11 - shift);
  } else {
    const int periodShift = shift - 11;
    const uint32_t period = periodShift >= 31 ? 0x80000000u : (1u << periodShift);
    if (++e.counter < period) return 0;
    e.counter = 0;
  }
  if (r.exponential && r.falling) step = (step * e.level) >> 15;
  return step;
}

int32_t clampLevel(int32_t level) { return level < 0 ? 0 : (level > kSpuEnvelopeMax ? kSpuEnvelopeMax : level); }

void enter(SpuEnvelope& e, SpuEnvelopePhase phase) {
  e.phase = phase;
  e.counter = 0;
}

}  // namespace

void spuEnvelopeKeyOn(SpuEnvelope& e) {
  e.level = 0;
  enter(e, SpuEnvelopePhase::Attack);
}

void spuEnvelopeKeyOff(SpuEnvelope& e) {
  if (e.phase != SpuEnvelopePhase::Off) enter(e, SpuEnvelopePhase::Release);
}

int32_t spuEnvelopeStep(SpuEnvelope& e, uint16_t adsr1, uint16_t adsr2) {
  switch (e.phase) {
    case SpuEnvelopePhase::Off:
      return 0;
    case SpuEnvelopePhase::Attack:
      e.level = clampLevel(e.level + rateDelta(e, {(adsr1 >> 8) & 0x7F, false, (adsr1 & 0x8000) != 0}));
      if (e.level == kSpuEnvelopeMax) enter(e, SpuEnvelopePhase::Decay);
      return e.level;
    case SpuEnvelopePhase::Decay: {
      const int32_t sustainLevel = ((adsr1 & 0x0F) + 1) << 11;
      if (e.level > sustainLevel) e.level = clampLevel(e.level + rateDelta(e, {((adsr1 >> 4) & 0x0F) << 2, true, true}));
      if (e.level <= sustainLevel) enter(e, SpuEnvelopePhase::Sustain);
      return e.level;
    }
    case SpuEnvelopePhase::Sustain:
      e.level = clampLevel(
          e.level + rateDelta(e, {(adsr2 >> 6) & 0x7F, (adsr2 & 0x4000) != 0, (adsr2 & 0x8000) != 0}));
      return e.level;
    case SpuEnvelopePhase::Release:
      e.level = clampLevel(e.level + rateDelta(e, {(adsr2 & 0x1F) << 2, true, (adsr2 & 0x20) != 0}));
      if (e.level == 0) enter(e, SpuEnvelopePhase::Off);
      return e.level;
  }
  return 0;
}
