// The sound processor back end: the only code that talks to the sound processor.
//
// Every voice setting the sample layer (sound.h) makes during a frame becomes
// a command in one of two lists: list 0 for the voice's own core, list 1 for
// its rear copy (the same voice number on core 1, which starts, stops, pitches
// and envelopes with it and carries the rear share in surround). A register
// written twice in a frame keeps one record with the last value; key-on and
// key-off masks of a core coalesce into one record each. Once per frame
// ovSoundHardwareFinishMaintenance copies the lists to the I/O processor and
// has the remote library run them (sdr_remote.h). Stopping all voices and
// sample transfers happen at once, outside the lists.
//
// Channel c below 24 is voice c of core 0 (the instance of that index); 24 to
// 47 address voice c - 24 of core 1 directly, with no rear copy and no
// instance. Voice register entry: (register << 8) | (voice << 1) | core.
// Pitch: rate x 4096 / 48000 (48000 Hz is 0x1000). Failures return -1 and
// change nothing else; the sample layer ignores them. Main thread only.
#pragma once

#include <cstdint>

#include "engine/sound/sound.h"
#include "platform/spu/sdr_remote.h"

constexpr int kSoundBatchLists = 2;  // nBatches
constexpr uint32_t kSoundBatchRecords = 512;
constexpr uint32_t kSoundBatchBufferBytes = 0x1000;
constexpr uint32_t kSoundMemBottom = 0x15010;
constexpr uint32_t kSoundMemTop = 0x1FFFFF;

struct _BatchList {
  _BatchCommand commands[kSoundBatchRecords];
  uint32_t count;
};

struct _ov_sound_hardware {
  _BatchList Batch[kSoundBatchLists];
  uint32_t BatchOnIOP;  // I/O-processor address of the 4096-byte record buffer
  int soundHardwareInitialized;
  // Voices keyed on by a batch that reached the processor and not yet seen by an end-flag read.
  uint32_t keyOnUnconfirmed;
};
_ov_sound_hardware& ovSoundHardwareState();

int ovSoundHardwareInit();
int ovSoundHardwareInitMemory();
void ovSoundHardwareInitChannel(_SampleInstance* instance);
int ovSoundHardwareSetChannelAddress(int channel, uint32_t address, int length);
int ovSoundHardwareStartChannel(int channel, int looped);
int ovSoundHardwareStopChannel(int channel);
int ovSoundHardwareStopAllChannels();
int ovSoundHardwareSetChannelEnvelope(uint32_t channel, uint32_t envelope);
int ovSoundHardwareSetChannelRate(uint32_t channel, int rate);
int ovSoundHardwareSetChannelPan(uint32_t channel, const _Pan5Dot1* pan);
int ovSoundHardwareDownloadSample(_Sample* sample, const void* data);
int ovSoundHardwareDownloadSampleToIOP(_Sample* sample, const void* data);
uint32_t ovSoundAllocIopRam(uint32_t size);
int ovSoundFreeIopRam(uint32_t address);
void ovSoundHardwareMaintenance();
void ovSoundHardwareFinishMaintenance();
int ovSoundHardwareAddToBatch(int list, int func, int entry, uint32_t value);
int ovSoundHardwareSendBatch();

// An instance lets go of its voice: its key-on is withdrawn from both lists, and whether
// the voice still needs stopping (keyed on by a batch already sent, not yet seen) is returned.
bool ovSoundHardwareReleaseChannel(int channel);
// Forgets the back end's state (the batch buffer goes back to the I/O processor).
void ovSoundHardwareShutdown();

// The pitch register value for a rate in Hz: 0 for negative rates, at most 0xFFFF.
uint32_t ovSoundPitchFromRate(int rate);
// The shaping of a front level: 2x - floor(x^2 / 16383), at most 0x3FFF.
uint32_t ovSoundShapeLevel(uint32_t x);
