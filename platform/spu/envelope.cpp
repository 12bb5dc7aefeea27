#include "platform/spu/envelope.h"

#include <algorithm>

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

namespace {

// A rate's step with its scaling worked out once: a fast rate (period 0) moves every sample by
// `step`; a slow one moves by `step` on every period-th sample, counting in the envelope.
struct Stepper {
  int32_t step = 0;
  uint32_t period = 0;
};

Stepper stepperOf(int rate, bool falling) {
  const int shift = rate >> 2;
  const int32_t step = falling ? -8 + (rate & 3) : 7 - (rate & 3);
  if (shift < 11) return {step * (int32_t{1} << (11 - shift)), 0};
  const int periodShift = shift - 11;
  return {step, periodShift >= 31 ? 0x80000000u : (1u << periodShift)};
}

inline int32_t stepOf(const Stepper& s, uint32_t& counter) {
  if (s.period == 0) return s.step;
  if (++counter < s.period) return 0;
  counter = 0;
  return s.step;
}

// A phase of one rate, linear or exponential, run until `done` says the phase is over or the
// samples run out; returns the index after the last sample written.
template <bool kExponential, bool kFalling, typename Done>
int runPhase(SpuEnvelope& e, int rate, int32_t* levels, int i, int count, Done done) {
  const Stepper low = stepperOf(rate, kFalling);
  const Stepper high = stepperOf(rate + 8, kFalling);  // an exponential rise above 0x6000
  int32_t level = e.level;
  uint32_t counter = e.counter;
  while (i < count) {
    int32_t delta;
    if constexpr (kExponential && !kFalling) {
      delta = stepOf(level > 0x6000 ? high : low, counter);
    } else {
      delta = stepOf(low, counter);
      if constexpr (kExponential) delta = (delta * level) >> 15;
    }
    level = clampLevel(level + delta);
    levels[i++] = level;
    if (done(level)) break;
  }
  e.level = level;
  e.counter = counter;
  return i;
}

template <typename Done>
int runRate(SpuEnvelope& e, int rate, bool falling, bool exponential, int32_t* levels, int i, int count, Done done) {
  if (exponential) {
    return falling ? runPhase<true, true>(e, rate, levels, i, count, done)
                   : runPhase<true, false>(e, rate, levels, i, count, done);
  }
  return falling ? runPhase<false, true>(e, rate, levels, i, count, done)
                 : runPhase<false, false>(e, rate, levels, i, count, done);
}

// Sustain against the clamp: rising at the top or falling at 0, every step leaves the level.
bool sustainPinned(const SpuEnvelope& e, uint16_t adsr2) {
  const bool falling = (adsr2 & 0x4000) != 0;
  return falling ? e.level == 0 : e.level == kSpuEnvelopeMax;
}

// The stepper a sustain at its level uses (an exponential rise above 0x6000 is 8 slower).
Stepper sustainStepper(const SpuEnvelope& e, uint16_t adsr2) {
  const bool falling = (adsr2 & 0x4000) != 0;
  const bool exponential = (adsr2 & 0x8000) != 0;
  const int rate = ((adsr2 >> 6) & 0x7F) + (exponential && !falling && e.level > 0x6000 ? 8 : 0);
  return stepperOf(rate, falling);
}

// A slow rate's sample count after `samples` samples (a fast rate's never moves).
uint32_t counterAfter(uint32_t counter, uint32_t period, uint32_t samples) {
  if (period == 0 || samples == 0) return counter;
  if (counter >= period) {
    // A period shortened since: the first sample steps and starts the count again.
    counter = 0;
    --samples;
  }
  return static_cast<uint32_t>((uint64_t{counter} + samples) % period);
}

}  // namespace

int spuEnvelopeRun(SpuEnvelope& e, uint16_t adsr1, uint16_t adsr2, int32_t* levels, int count) {
  int i = 0;
  while (i < count) {
    switch (e.phase) {
      case SpuEnvelopePhase::Off:
        levels[i++] = 0;
        return i;
      case SpuEnvelopePhase::Attack:
        i = runRate(e, (adsr1 >> 8) & 0x7F, false, (adsr1 & 0x8000) != 0, levels, i, count,
                    [](int32_t level) { return level == kSpuEnvelopeMax; });
        if (e.level == kSpuEnvelopeMax) enter(e, SpuEnvelopePhase::Decay);
        break;
      case SpuEnvelopePhase::Decay: {
        const int32_t sustainLevel = ((adsr1 & 0x0F) + 1) << 11;
        if (e.level <= sustainLevel) {
          // Already down: this sample steps nothing and moves on to sustain.
          levels[i++] = e.level;
          enter(e, SpuEnvelopePhase::Sustain);
          break;
        }
        i = runRate(e, ((adsr1 >> 4) & 0x0F) << 2, true, true, levels, i, count,
                    [sustainLevel](int32_t level) { return level <= sustainLevel; });
        if (e.level <= sustainLevel) enter(e, SpuEnvelopePhase::Sustain);
        break;
      }
      case SpuEnvelopePhase::Sustain:
        if (sustainPinned(e, adsr2)) {
          // The level stands at the end its rate pushes towards for the rest of the run.
          e.counter = counterAfter(e.counter, sustainStepper(e, adsr2).period, static_cast<uint32_t>(count - i));
          std::fill(levels + i, levels + count, e.level);
          return count;
        }
        i = runRate(e, (adsr2 >> 6) & 0x7F, (adsr2 & 0x4000) != 0, (adsr2 & 0x8000) != 0, levels, i, count,
                    [](int32_t) { return false; });
        break;
      case SpuEnvelopePhase::Release:
        i = runRate(e, (adsr2 & 0x1F) << 2, true, (adsr2 & 0x20) != 0, levels, i, count,
                    [](int32_t level) { return level == 0; });
        if (e.level == 0) {
          enter(e, SpuEnvelopePhase::Off);
          return i;
        }
        break;
    }
  }
  return i;
}
