// The program's sound processor and the clock that runs its mix.
//
// The processor has no thread of its own: it is brought up to date on the
// main thread, in whole vertical blanks of 800 frames (48 kHz / 60), before
// every remote request that reaches it (sdr_remote.h) and when the program
// asks (spuMixToBlank). So a voice keyed on in the batch of one frame has
// played exactly the blanks that passed until the next end-flag read, the
// same headless (virtual blanks) and windowed (blanks paced by wall time).
// Blank 0 is program start: a run of N blanks mixes 800 x N frames into the
// sink. Without a sink the frames are mixed and dropped.
#pragma once

#include <cstdint>

#include "platform/spu/sink.h"
#include "platform/spu/spu.h"

// A mix added to each blank's frames after the processor's voices and before
// its limiter (the audio-memory module's stream player): it adds into the 800
// wide frames, so that the limiter hears the whole sum. Null: none.
using SpuAddedMix = void (*)(int32_t* frames, int count);
void spuSetAddedMix(SpuAddedMix mix);

// The processor the remote library drives.
SpuProcessor* spuProcessor();
// Sends every later blank's frames to `sink` (null: none). The caller keeps it alive.
void spuSetSink(AudioSink* sink);
AudioSink* spuSink();
// Mixes every blank not mixed yet below `blank`, 800 frames each, into the sink; after
// the call spuMixedBlanks() is at least `blank`. A blank is never mixed twice.
void spuMixToBlank(uint64_t blank);
// Mixes up to the kernel's current blank count.
void spuCatchUp();
uint64_t spuMixedBlanks();
// Power-on for tests: memory zeroed, voices reset, and the mix clock set to the current
// blank, so frames of earlier tests are never mixed.
void spuPowerOnNow();
