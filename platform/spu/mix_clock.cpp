/*
 * Renders sound one vertical blank at a time. For each blank due, the voices are mixed into wide
 * samples, the added mix joins them, the limiter reduces the sum to 16 bits and the sink gets the
 * block. The processor, hooks and blank count share one static record.
 */
#include "platform/spu/mix_clock.h"

#include "platform/kernel/timing_zones.h"
#include "platform/kernel/vblank.h"

namespace {

struct MixClock {
  SpuProcessor processor;
  AudioSink* sink = nullptr;
  SpuAddedMix added = nullptr;
  uint64_t mixedBlanks = 0;
  bool poweredOn = false;
};

MixClock g_clock;

// Sound memory is zeroed at power-on; a static record already is, but its voices need their end bits.
void ensurePoweredOn() {
  if (g_clock.poweredOn) return;
  spuResetVoices(&g_clock.processor);
  g_clock.poweredOn = true;
}

}  // namespace

SpuProcessor* spuProcessor() {
  ensurePoweredOn();
  return &g_clock.processor;
}

void spuSetSink(AudioSink* sink) { g_clock.sink = sink; }
void spuSetAddedMix(SpuAddedMix mix) { g_clock.added = mix; }
AudioSink* spuSink() { return g_clock.sink; }

void spuMixToBlank(uint64_t blank) {
  ensurePoweredOn();
  // With 3 blanks mixed, a call for 5 renders two blocks; a repeat call renders none.
  if (g_clock.mixedBlanks >= blank) return;
  const TimingZoneScope zone(TimingZone::SoundMix);
  int32_t wide[2 * kSpuFramesPerBlank];
  int16_t frames[2 * kSpuFramesPerBlank];
  while (g_clock.mixedBlanks < blank) {
    spuMixWide(&g_clock.processor, wide, kSpuFramesPerBlank);
    if (g_clock.added) g_clock.added(wide, kSpuFramesPerBlank);
    spuLimit(&g_clock.processor.limiter, wide, frames, kSpuFramesPerBlank);
    if (g_clock.sink) g_clock.sink->write(frames, kSpuFramesPerBlank);
    ++g_clock.mixedBlanks;
  }
}

void spuCatchUp() { spuMixToBlank(kernelVblankCount()); }

uint64_t spuMixedBlanks() { return g_clock.mixedBlanks; }

void spuPowerOnNow() {
  spuPowerOn(&g_clock.processor);
  g_clock.poweredOn = true;
  // Starting at the present blank keeps the next catch-up from rendering the blanks before
  // power-on.
  g_clock.mixedBlanks = kernelVblankCount();
}
