// The sound processor: two cores of 24 voices over 2 MB of sound memory.
//
// Each voice has the registers the remote library writes (volume left and
// right, pitch, ADSR1, ADSR2, start address) and plays the blocks of
// adpcm.h from its start address: key-on clears its end bit, sets the loop
// address to the start, empties the decoder's history and starts the
// envelope's attack. Per output sample a 12-bit fraction advances by
// min(pitch, 0x3FFF) / 4096 decoded samples, with linear interpolation. An end
// block without repeat turns the voice off and sets its end bit; with repeat
// the voice goes on at the loop address and the bit stays clear. Key-off
// starts the release; at level 0 the voice is off and its end bit set, so idle
// voices read ended. Addresses wrap at 2 MB.
//
// Volumes are 15-bit signed (bit 14 the sign: 0x7FFF - R is -(R + 1)) over
// 0x4000. Each voice's sample times its envelope times its volumes goes into
// its core's pair; both cores' pairs, times their master volumes, sum into one
// wide stereo pair (spuMixWide), which the limiter turns into 16 bits
// (spuLimit). Integer arithmetic only.
//
// The limiter: a sum that stays within -32766..32766 passes unchanged, bytes
// and all, as long as the limiter is at rest. A frame whose louder side would
// reach full scale (|s| >= 32767) is scaled, both sides alike, to at most
// kSpuLimitCeiling; the gain falls towards such a frame over the frames before
// it in the same call (at most 1/96 of full gain a frame: a halving takes a
// millisecond) and climbs back afterwards by 1/9,600 a frame (about 0.2 s to
// come back from a halving), so a loud moment is turned down smoothly rather
// than clipped into a run of full-scale samples. Its state is kept from call
// to call; at rest (a zeroed record) its gain is whole.
//
// A SpuProcessor is a plain record: tests may own one; the program's single
// processor (mix_clock.h) is driven by the remote library's server
// (sdr_remote.h). Entries are the remote library's: (register << 8) |
// (voice << 1) | core for voice registers 0x00-0x04, 0x0980 | core and
// 0x0A80 | core for the masters, 0x1500 | core key-on, 0x1600 | core key-off,
// 0x1700 | core end bits, 0x2040 | (voice << 1) | core start address, 0x000A
// core attribute. One thread only.
#pragma once

#include <cstdint>

#include "platform/spu/adpcm.h"
#include "platform/spu/envelope.h"

constexpr int kSpuCores = 2;
constexpr int kSpuVoices = 24;
constexpr uint32_t kSpuMemoryBytes = 2u << 20;
constexpr uint32_t kSpuAllVoices = (1u << kSpuVoices) - 1;  // 0xFFFFFF
constexpr int kSpuSampleRate = 48000;
constexpr int kSpuFramesPerBlank = kSpuSampleRate / 60;  // 800
constexpr uint16_t kSpuMaxPitch = 0x3FFF;

// Voice register numbers (bits 8-15 of an entry).
enum SpuVoiceRegister : uint8_t {
  SPU_VOLUME_LEFT = 0x00,
  SPU_VOLUME_RIGHT = 0x01,
  SPU_PITCH = 0x02,
  SPU_ADSR1 = 0x03,
  SPU_ADSR2 = 0x04,
};

struct SpuVoiceRegisters {
  uint16_t volumeLeft;
  uint16_t volumeRight;
  uint16_t pitch;
  uint16_t adsr1;
  uint16_t adsr2;
  uint32_t startAddress;  // byte address in sound memory
};

struct SpuVoice {
  SpuVoiceRegisters regs;
  bool on;
  SpuEnvelope envelope;
  uint32_t blockAddress;  // block being decoded
  uint32_t loopAddress;
  uint8_t blockFlags;     // byte 1 of that block
  uint8_t blockIndex;     // next decoded sample to fetch, 0-28
  bool exhausted;         // the end block without repeat is used up: `next` is past the end
  SpuHistory history;
  int16_t decoded[kSpuBlockSamples];
  int32_t current;        // decoded sample at the voice's position
  int32_t next;           // the one after it
  uint32_t fraction;      // 12-bit position between them
};

struct SpuCore {
  SpuVoice voices[kSpuVoices];
  uint16_t masterLeft;
  uint16_t masterRight;
  uint16_t attribute;
  uint32_t endMask;  // bit v: voice v has ended (or never ran)
};

// The limiter's state: how far below whole (1 << 16) its gain stands; 0 at rest.
struct SpuLimiter {
  int32_t cut;
};
constexpr int32_t kSpuLimitCeiling = 32000;

struct SpuProcessor {
  uint8_t memory[kSpuMemoryBytes];
  SpuCore cores[kSpuCores];
  SpuLimiter limiter;  // of spuMix's output
};

// Power-on: memory zeroed, then as spuResetVoices.
void spuPowerOn(SpuProcessor* p);
// Every voice off, registers and masters 0, end bits set; sound memory kept.
void spuResetVoices(SpuProcessor* p);

// Register writes by entry; false (nothing changed) for an entry they do not know.
bool spuSetParameter(SpuProcessor* p, uint32_t entry, uint32_t value);
bool spuSetSwitch(SpuProcessor* p, uint32_t entry, uint32_t mask);
bool spuReadSwitch(const SpuProcessor* p, uint32_t entry, uint32_t* mask);
bool spuSetAddress(SpuProcessor* p, uint32_t entry, uint32_t address);
bool spuSetCoreAttribute(SpuProcessor* p, uint32_t entry, uint32_t value);

// Sound memory; false (nothing copied) when any byte lies outside it.
bool spuWriteMemory(SpuProcessor* p, uint32_t address, const void* src, uint32_t bytes);
bool spuReadMemory(const SpuProcessor* p, uint32_t address, void* dst, uint32_t bytes);

// Mixes `frames` stereo frames (left, right interleaved) and advances every voice: spuMixWide, then
// spuLimit through the processor's limiter.
void spuMix(SpuProcessor* p, int16_t* out, int frames);
// The same frames as wide sums, before the limiter (for a caller that adds more to them first).
void spuMixWide(SpuProcessor* p, int32_t* out, int frames);
// `frames` wide stereo frames to 16 bits through `limiter` (see above).
void spuLimit(SpuLimiter* limiter, const int32_t* in, int16_t* out, int frames);

// 15-bit signed volume as a multiplier over 0x4000.
int32_t spuVolumeFactor(uint16_t value);

// A voice's registers and running state, for tests and tools.
struct SpuVoiceSnapshot {
  SpuVoiceRegisters regs;
  bool on;
  bool ended;
  int32_t envelopeLevel;
  SpuEnvelopePhase phase;
  uint32_t blockAddress;
  uint32_t loopAddress;
};
SpuVoiceSnapshot spuVoiceSnapshot(const SpuProcessor* p, int core, int voice);
