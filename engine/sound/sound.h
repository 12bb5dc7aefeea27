// Sound samples, instances and voices: the portable half of sample playback.
//
// Keeps the table of registered samples (a `_SampleHeaderDisc` and its data
// each), the 24 sample instances that stand one for one for the sound
// processor's 24 voices, and the sound-RAM allocator (sound_ram.h). Callers
// register samples, make an instance, start it, steer its rate and 5.1 pan at
// once or as a linear ramp over frames, stop it, and pause or resume all
// together. Once per frame ovSoundMaintenance reads the voices' end flags,
// advances the ramps, frees finished instances and sends the frame's voice
// settings to the processor in one batch (sound_hardware.h, the only code that
// talks to it). Ramps count calls of ovSoundMaintenance, not time.
//
// Handles are pointers into the tables; calls on a free instance, and
// pointers that are not table entries, do nothing. Set the limits
// (ovSoundSetMaxSamples, ovSoundSetSpeakerConfig) before ovSoundInit, which
// runs after the heap exists. Main thread only.
#pragma once

#include <cstdint>

constexpr int kSoundInstanceCount = 24;

// 5.1 placement: panLR -1 left .. +1 right, panFB -1 front .. +1 back, panVolume the level
// of the positioned sound; centerVolume and lfeVolume are used only when panVolume is 0.
struct _Pan5Dot1 {
  float panLR;
  float panFB;
  float panVolume;
  float centerVolume;
  float lfeVolume;
};
static_assert(sizeof(_Pan5Dot1) == 20, "five floats");

// The header in front of every sample in the game's sound files (little-endian);
// the data follows it directly.
struct _SampleHeaderDisc {
  int32_t length;      // bytes of data after the header; a positive multiple of 16
  int32_t looped;      // non-zero: instances play until stopped
  int32_t sampleRate;  // default rate, Hz
  uint32_t envelope;   // default envelope, 0 or 1
  _Pan5Dot1 pan;       // default placement
  uint8_t pad[28];
};
static_assert(sizeof(_SampleHeaderDisc) == 64, "the disc header is 64 bytes");

// The first 36 bytes of the disc header, kept with each sample.
struct _SampleHeaderRam {
  int32_t length;
  int32_t looped;
  int32_t sampleRate;
  uint32_t envelope;
  _Pan5Dot1 pan;
};
static_assert(sizeof(_SampleHeaderRam) == 36, "the header's first 36 bytes");

// `_Sample::status` flags.
constexpr int32_t SAMPLE_USED = 1;
constexpr int32_t SAMPLE_FIXED_SOUND_RAM = 2;  // sound-RAM address given by the caller, never freed here
constexpr int32_t SAMPLE_RESIDENT = 4;         // stays in sound RAM while no instance uses it
constexpr int32_t SAMPLE_LOADED = 32;          // transferred to sound RAM
constexpr int32_t SAMPLE_LOOPED = 64;
constexpr int32_t SAMPLE_FIXED_IOP_RAM = 128;  // I/O-processor block given by the caller, never freed here

// Where a sample's data is kept (the place argument of ovSoundCreateSampleFromPointer).
constexpr int SAMPLE_PLACE_SOUND_RAM = 0;
constexpr int SAMPLE_PLACE_MAIN_RAM = 1;
constexpr int SAMPLE_PLACE_IOP_RAM = 3;

struct _Sample {
  int32_t status;
  uint32_t useCount;    // instances made of it and not yet destroyed
  const void* mainRam;  // the data in main memory (place 1; the caller keeps it alive), else null
  uint32_t soundRam;    // start address in sound RAM; 0 while not loaded
  uint32_t iopRam;      // I/O-processor address of the data (place 3), else 0
  _SampleHeaderRam header;
};

// `_SampleInstance::status` flags.
constexpr int32_t INSTANCE_USED = 1;
constexpr int32_t INSTANCE_PLAYING = 2;   // set and cleared from the voice's end flag
constexpr int32_t INSTANCE_FINISHED = 4;  // destroyed at the next maintenance
constexpr int32_t INSTANCE_PAUSE_PENDING = 8;
constexpr int32_t INSTANCE_PAUSED = 16;

struct _SampleInstance {
  int32_t status;
  int32_t channel;  // the voice, always the instance's index
  int32_t sampleRateTicks;
  int32_t panTicks;
  int32_t panValid;
  uint32_t envelope;          // all ones while not chosen
  int32_t currentSampleRate;  // Hz; -1 while not chosen
  int32_t desiredSampleRate;
  int32_t deltaSampleRate;
  int32_t savedSampleRate;
  _Pan5Dot1 currentPan;
  _Pan5Dot1 desiredPan;
  _Pan5Dot1 deltaPan;
  _Sample* sample;
  // Times this voice's instance has been made (kept when the instance is freed), so a
  // holder of an old pointer can tell that the voice now belongs to someone else.
  uint32_t creationCount;
};

// A block of sound RAM (sound_ram.h).
struct _SoundMCB {
  uint32_t address;
  uint32_t status;  // 0 free, 1 used
  uint32_t size;    // bytes
  _SoundMCB* next;
  _SoundMCB* prev;
};

// The module's state; read by the back end and by tests.
struct _ov_sound {
  int maxSamples = 50;
  int numMCBS = 70;
  float masterVolume = 1.0f;
  int speakerConfig = 0;  // 1 stereo, 3 surround, others mono
  _Sample* samples = nullptr;
  _SampleInstance instances[kSoundInstanceCount] = {};
  _SoundMCB* mcbs = nullptr;
  _SoundMCB* freeMCB = nullptr;
  _SoundMCB* usedMCB = nullptr;
  uint32_t soundMemBottom = 0;
  uint32_t soundMemTop = 0;
  int soundSystemInitialized = 0;
};
_ov_sound& ovSoundState();

void ovSoundSetMaxSamples(int n);
void ovSoundSetSpeakerConfig(int config);
void ovSoundSetMasterVolume(float volume);
void ovSoundInit();
void ovSoundMaintenance();
// Frees the tables and stops the back end, so ovSoundInit may run again (tests, program end).
void ovSoundShutdown();

// Registers a sample: null when the table is full or the header is refused.
_Sample* ovSoundCreateSampleFromPointer(const _SampleHeaderDisc* header, const void* data, int place, uint32_t address);
void ovSoundDestroySample(_Sample* sample, int clearSlot);

_SampleInstance* ovSoundCreateSampleInstance(_Sample* sample, int rate, int envelope, const _Pan5Dot1* pan);
void ovSoundStartSampleInstance(_SampleInstance* instance);
void ovSoundStopSampleInstance(_SampleInstance* instance);
void ovSoundDestroySampleInstance(_SampleInstance* instance);
void ovSoundSetSampleInstanceRate(_SampleInstance* instance, int rate, int ticks);
void ovSoundSetSampleInstancePan(_SampleInstance* instance, const _Pan5Dot1* pan, int ticks);
void ovSoundPauseAllSampleInstances();
void ovSoundUnpauseAllSampleInstances();

int ovSoundGetSampleRate(const _Sample* sample);
uint32_t ovSoundGetSampleEnvelope(const _Sample* sample);
void ovSoundGetSamplePan(const _Sample* sample, _Pan5Dot1* pan);
int ovSoundGetSampleLength(const _Sample* sample);

// Internal steps, named for tests.
void ovSoundAllocAllSamples();
void ovSoundInitAllSampleInstances();
// The instance table entry behind a pointer, or null when it is not one.
_SampleInstance* ovSoundInstanceFromPointer(_SampleInstance* instance);
// Whether `sample` points at a slot of the sample table.
bool ovSoundIsSampleSlot(const _Sample* sample);
