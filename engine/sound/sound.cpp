/*
 * Plays samples on the hardware voices through two tables: samples on the heap, and a fixed array
 * of instances in which entry n drives voice n. A sample is registered from a header and its data,
 * an instance is created on it, and starting the instance loads the sample into sound RAM if
 * needed and keys the voice on. ovSoundMaintenance then moves rate and pan glides along, carries
 * out pauses and releases finished instances. Everything shares g_sound, and ovSoundSetMaxSamples
 * has to be called before ovSoundInit, which allocates the sample table by that count.
 */
#include "engine/sound/sound.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/sound/sound_hardware.h"
#include "engine/sound/sound_ram.h"

namespace {

_ov_sound g_sound;

bool isUsed(const _SampleInstance* i) { return i != nullptr && (i->status & INSTANCE_USED); }

// Zeroes an instance, keeping its voice number.
void clearInstance(_SampleInstance& i) {
  // The creation count is kept as well, so it goes on rising each time the slot is reused.
  const int32_t channel = i.channel;
  const uint32_t created = i.creationCount;
  std::memset(static_cast<void*>(&i), 0, sizeof i);
  i.channel = channel;
  i.creationCount = created;
}

// The instance behind a caller's pointer, only when it is a used table entry.
_SampleInstance* usedInstance(_SampleInstance* instance) {
  _SampleInstance* i = ovSoundInstanceFromPointer(instance);
  return isUsed(i) ? i : nullptr;
}

bool sampleHasData(const _Sample& s) { return s.soundRam != 0 || s.mainRam != nullptr || s.iopRam != 0; }

// Releases an instance as ovSoundDestroySampleInstance does (the caller checked it).
void releaseInstance(_SampleInstance& i) {
  _Sample* s = i.sample;
  if (ovSoundIsSampleSlot(s) && (s->status & SAMPLE_USED)) {
    if (s->useCount > 0) --s->useCount;
    // The last user of a non-resident sample gives its sound RAM back, while the slot and any main
    // or I/O-processor copy stay for a later start. The call also stops and clears this instance,
    // which still names the sample; its voice number survives that, so the lines below still
    // address the right voice.
    if (s->useCount == 0 && !(s->status & SAMPLE_RESIDENT)) ovSoundDestroySample(s, 0);
  }
  // Its key-on may still be queued, or sent and not yet seen running: either way the voice
  // must not play on without an owner.
  const bool keyedOn = ovSoundHardwareReleaseChannel(i.channel);
  if ((i.status & INSTANCE_PLAYING) || keyedOn) ovSoundHardwareStopChannel(i.channel);
  clearInstance(i);
}

void stepRate(_SampleInstance& i) {
  // Zero ticks means no glide is running.
  if (i.sampleRateTicks == 0) return;
  // The last tick takes the exact target, which absorbs the remainder lost in the integer step.
  // From 1000 to 2000 in 3 ticks the step is 333, giving 1333, 1666 and then 2000.
  if (--i.sampleRateTicks != 0)
    i.currentSampleRate += i.deltaSampleRate;
  else
    i.currentSampleRate = i.desiredSampleRate;
  ovSoundHardwareSetChannelRate(static_cast<uint32_t>(i.channel), i.currentSampleRate);
}

void stepPan(_SampleInstance& i) {
  if (i.panTicks == 0) return;
  // Works as in stepRate, with all five pan values moving together and the last tick copying the
  // target.
  if (--i.panTicks != 0) {
    i.currentPan.panLR += i.deltaPan.panLR;
    i.currentPan.panFB += i.deltaPan.panFB;
    i.currentPan.panVolume += i.deltaPan.panVolume;
    i.currentPan.centerVolume += i.deltaPan.centerVolume;
    i.currentPan.lfeVolume += i.deltaPan.lfeVolume;
  } else {
    i.currentPan = i.desiredPan;
  }
  ovSoundHardwareSetChannelPan(static_cast<uint32_t>(i.channel), &i.currentPan);
}

}  // namespace

_ov_sound& ovSoundState() { return g_sound; }

void ovSoundSetMaxSamples(int n) {
  if (n < 0) n = 0;
  // Slot searches and ovSoundIsSampleSlot take this as the length of the sample table, so it must
  // match what was allocated.
  g_sound.maxSamples = n;
  g_sound.numMCBS = n + 20;
}

void ovSoundSetSpeakerConfig(int config) { g_sound.speakerConfig = config & 0x0F; }

void ovSoundSetMasterVolume(float volume) { g_sound.masterVolume = volume; }

void ovSoundAllocAllSamples() {
  const size_t bytes = sizeof(_Sample) * static_cast<size_t>(g_sound.maxSamples);
  g_sound.samples = static_cast<_Sample*>(x_fn_malloc(static_cast<int>(bytes), __FILE__, __LINE__));
  if (g_sound.samples == nullptr) {
    // With a count of 0, later searches and bounds checks see an empty table.
    g_sound.maxSamples = 0;
    return;
  }
  std::memset(static_cast<void*>(g_sound.samples), 0, bytes);
}

void ovSoundInitAllSampleInstances() {
  ovSoundHardwareStopAllChannels();
  for (int i = 0; i < kSoundInstanceCount; ++i) {
    std::memset(static_cast<void*>(&g_sound.instances[i]), 0, sizeof(_SampleInstance));
    // Ties each instance to the voice of the same index; clearInstance preserves the number from
    // here on.
    g_sound.instances[i].channel = i;
  }
}

void ovSoundInit() {
  if (g_sound.soundSystemInitialized) return;
  // The hardware comes first because setting up the instances stops all channels through it.
  ovSoundHardwareInit();
  ovSoundAllocAllSamples();
  ovSoundInitAllSampleInstances();
  ovSoundInitMemory();
  g_sound.soundSystemInitialized = 1;
}

void ovSoundShutdown() {
  x_free(g_sound.samples);
  x_free(g_sound.mcbs);
  // Table size, speaker set-up and master volume outlive the reset, so a following ovSoundInit
  // starts with the same settings.
  const int maxSamples = g_sound.maxSamples;
  const int speakerConfig = g_sound.speakerConfig;
  const float masterVolume = g_sound.masterVolume;
  g_sound = _ov_sound{};
  ovSoundSetMaxSamples(maxSamples);
  g_sound.speakerConfig = speakerConfig;
  g_sound.masterVolume = masterVolume;
  ovSoundHardwareShutdown();
}

void ovSoundMaintenance() {
  if (!g_sound.soundSystemInitialized) return;
  ovSoundHardwareMaintenance();
  for (_SampleInstance& i : g_sound.instances) {
    if (!(i.status & INSTANCE_USED)) continue;
    // Tested before the pause flags, so a finished instance is released even while paused. The
    // paused branches skip the glide steps, which freezes a running pan glide until the instance
    // is resumed.
    if (i.status & INSTANCE_FINISHED) {
      releaseInstance(i);
    } else if (i.status & INSTANCE_PAUSED) {
      // Held at rate 0 until resumed.
    } else if (i.status & INSTANCE_PAUSE_PENDING) {
      // A requested pause takes effect here, at the next maintenance, by setting the voice's rate
      // to 0. The rate to return to was saved when the pause was requested.
      i.status = (i.status & ~INSTANCE_PAUSE_PENDING) | INSTANCE_PAUSED;
      i.currentSampleRate = 0;
      ovSoundHardwareSetChannelRate(static_cast<uint32_t>(i.channel), 0);
    } else if (i.status & INSTANCE_PLAYING) {
      stepRate(i);
      stepPan(i);
    }
  }
  ovSoundHardwareFinishMaintenance();
}

_Sample* ovSoundCreateSampleFromPointer(const _SampleHeaderDisc* header, const void* data, int place,
                                        uint32_t address) {
  if (header == nullptr || g_sound.samples == nullptr) return nullptr;
  _SampleHeaderRam h;
  std::memcpy(&h, header, sizeof h);
  // Sound data comes in 16-byte blocks: a length of 4096 passes, 4100 is refused.
  if (h.length <= 0 || h.length % 16 != 0) {
    x_printf("ovSoundCreateSampleFromPointer: sample length %d is not a positive multiple of 16\n",
             static_cast<int>(h.length));
    return nullptr;
  }
  _Sample* s = nullptr;
  // Takes the first free slot; the search ends as soon as s is set.
  for (int k = 0; k < g_sound.maxSamples && s == nullptr; ++k)
    if (!(g_sound.samples[k].status & SAMPLE_USED)) s = &g_sound.samples[k];
  if (s == nullptr) {
    x_printf("ovSoundCreateSampleFromPointer: all %d sample slots are in use\n", g_sound.maxSamples);
    return nullptr;
  }
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  s->status = SAMPLE_USED;
  s->header = h;
  s->iopRam = 0;
  if (h.looped != 0) s->status |= SAMPLE_LOOPED;
  const uint32_t length = static_cast<uint32_t>(h.length);
  switch (place) {
    case SAMPLE_PLACE_SOUND_RAM:
      s->mainRam = nullptr;
      // A resident sample keeps its sound RAM when its last instance goes.
      s->status |= SAMPLE_RESIDENT;
      if (address != 0) {
        // Memory at an address given by the caller stays the caller's: ovSoundDestroySample does
        // not free it.
        s->status |= SAMPLE_FIXED_SOUND_RAM;
      } else {
        address = ovSoundAllocMem(length);
      }
      s->soundRam = address;
      // With no data the sound RAM is reserved but not marked loaded. If the allocation failed,
      // the sample is still returned, with soundRam 0.
      if (address != 0 && data != nullptr) {
        ovSoundHardwareDownloadSample(s, data);
        s->status |= SAMPLE_LOADED;
      }
      break;
    case SAMPLE_PLACE_MAIN_RAM:
      // Only the pointer is kept, so the caller's data must stay in place for as long as the
      // sample can be started. Sound RAM is taken at the first start.
      s->mainRam = data;
      s->status &= ~(SAMPLE_FIXED_SOUND_RAM | SAMPLE_RESIDENT | SAMPLE_LOADED);
      s->soundRam = 0;
      break;
    case SAMPLE_PLACE_IOP_RAM:
      s->mainRam = nullptr;
      if (address != 0) {
        // As with sound RAM, a caller's own address is marked so that it is not freed with the
        // slot.
        s->status |= SAMPLE_FIXED_IOP_RAM;
      } else {
        address = ovSoundAllocIopRam(length);
      }
      s->iopRam = address;
      if (address != 0 && data != nullptr) ovSoundHardwareDownloadSampleToIOP(s, data);
      s->status &= ~(SAMPLE_FIXED_SOUND_RAM | SAMPLE_RESIDENT | SAMPLE_LOADED);
      s->soundRam = 0;
      break;
    default:
      break;
  }
  return s;
}

void ovSoundDestroySample(_Sample* sample, int clearSlot) {
  if (!ovSoundIsSampleSlot(sample) || !(sample->status & SAMPLE_USED)) return;
  // Voices are stopped before the memory they play from is freed below.
  for (_SampleInstance& i : g_sound.instances) {
    if (!(i.status & INSTANCE_USED) || i.sample != sample) continue;
    const bool keyedOn = ovSoundHardwareReleaseChannel(i.channel);
    if ((i.status & INSTANCE_PLAYING) || keyedOn) ovSoundHardwareStopChannel(i.channel);
    clearInstance(i);
  }
  // With clearSlot 0 the sample remains registered, and the next start allocates sound RAM and
  // downloads it again.
  if (sample->soundRam != 0 && !(sample->status & SAMPLE_FIXED_SOUND_RAM)) ovSoundFreeMem(sample->soundRam);
  sample->soundRam = 0;
  sample->status &= ~SAMPLE_LOADED;
  // An I/O-processor block the engine took is the sample's only copy: it goes only with the slot.
  if (clearSlot != 0) {
    if (sample->iopRam != 0 && !(sample->status & SAMPLE_FIXED_IOP_RAM)) ovSoundFreeIopRam(sample->iopRam);
    std::memset(static_cast<void*>(sample), 0, sizeof *sample);
  }
}

_SampleInstance* ovSoundCreateSampleInstance(_Sample* sample, int rate, int envelope, const _Pan5Dot1* pan) {
  if (!ovSoundIsSampleSlot(sample) || !(sample->status & SAMPLE_USED)) return nullptr;
  _SampleInstance* inst = nullptr;
  for (_SampleInstance& i : g_sound.instances) {
    if (!(i.status & INSTANCE_USED)) {
      inst = &i;
      break;
    }
  }
  // With every instance in use the request fails; no playing sound is cut off to make room.
  if (inst == nullptr) return nullptr;
  if (inst->status & INSTANCE_PLAYING) ovSoundHardwareStopChannel(inst->channel);
  clearInstance(*inst);
  ++inst->creationCount;
  inst->status = INSTANCE_USED;
  inst->sample = sample;
  // Balanced by the decrement in releaseInstance.
  ++sample->useCount;
  ovSoundHardwareInitChannel(inst);
  // The value -1 for rate and envelope, and panValid 0, mean not chosen yet;
  // ovSoundStartSampleInstance then fills them in from the sample's header.
  inst->currentSampleRate = -1;
  inst->envelope = static_cast<uint32_t>(-1);
  inst->panValid = 0;
  const uint32_t channel = static_cast<uint32_t>(inst->channel);
  if (rate != -1) {
    ovSoundHardwareSetChannelRate(channel, rate);
    inst->currentSampleRate = rate;
  }
  if (envelope != -1) {
    ovSoundHardwareSetChannelEnvelope(channel, static_cast<uint32_t>(envelope));
    inst->envelope = static_cast<uint32_t>(envelope);
  }
  if (pan != nullptr) {
    ovSoundHardwareSetChannelPan(channel, pan);
    inst->currentPan = *pan;
    inst->panValid = 1;
  }
  return inst;
}

void ovSoundStartSampleInstance(_SampleInstance* instance) {
  _SampleInstance* i = usedInstance(instance);
  if (i == nullptr || !ovSoundIsSampleSlot(i->sample)) return;
  _Sample& s = *i->sample;
  // Samples held outside sound RAM are loaded on demand; further instances of the same sample find
  // the copy already there.
  if (s.soundRam == 0) {
    // A sample with no copy anywhere (a bad place, or no memory at registration) can't be loaded.
    if (sampleHasData(s)) s.soundRam = ovSoundAllocMem(static_cast<uint32_t>(s.header.length));
    if (s.soundRam == 0) {
      x_printf("No sound RAM available to play sample\n");
      // The caller's pointer now names a free slot, and later calls with it are ignored until the
      // slot is given out again.
      releaseInstance(*i);
      return;
    }
    // For a sample held in I/O-processor RAM, mainRam is null here.
    ovSoundHardwareDownloadSample(&s, s.mainRam);
    s.status |= SAMPLE_LOADED;
  }
  const uint32_t channel = static_cast<uint32_t>(i->channel);
  if (i->currentSampleRate == -1) i->currentSampleRate = s.header.sampleRate;
  ovSoundHardwareSetChannelRate(channel, i->currentSampleRate);
  if (i->envelope == static_cast<uint32_t>(-1)) i->envelope = s.header.envelope;
  ovSoundHardwareSetChannelEnvelope(channel, i->envelope);
  if (!i->panValid) {
    i->currentPan = s.header.pan;
    i->panValid = 1;
  }
  ovSoundHardwareSetChannelPan(channel, &i->currentPan);
  // Cancels any glide left from before the start; the current rate and pan have just been sent.
  i->sampleRateTicks = 0;
  i->panTicks = 0;
  // The voice is fully set up, address included, before it is keyed on.
  ovSoundHardwareSetChannelAddress(i->channel, s.soundRam, s.header.length);
  ovSoundHardwareStartChannel(i->channel, s.header.looped);
}

void ovSoundStopSampleInstance(_SampleInstance* instance) {
  _SampleInstance* i = usedInstance(instance);
  // Only the voice stops. The instance stays in use and keeps its hold on the sample until it is
  // destroyed or released by maintenance.
  if (i != nullptr) ovSoundHardwareStopChannel(i->channel);
}

void ovSoundDestroySampleInstance(_SampleInstance* instance) {
  _SampleInstance* i = usedInstance(instance);
  if (i != nullptr) releaseInstance(*i);
}

void ovSoundSetSampleInstanceRate(_SampleInstance* instance, int rate, int ticks) {
  _SampleInstance* i = usedInstance(instance);
  if (i == nullptr) return;
  // Zero, one or negative ticks all mean a jump at the next maintenance, and this also keeps the
  // division below from dividing by zero.
  if (ticks < 2) ticks = 1;
  i->desiredSampleRate = rate;
  if (i->status & INSTANCE_PLAYING) {
    // The subtraction is done in 64 bits because the difference of two ints can overflow an int.
    i->deltaSampleRate = static_cast<int32_t>((int64_t{rate} - i->currentSampleRate) / ticks);
    i->sampleRateTicks = ticks;
  } else {
    // Before playback the value is simply stored, and the start sends it to the voice.
    i->currentSampleRate = rate;
    // If the voice was keyed on but is not yet marked as playing, this one tick makes stepRate
    // send the new rate once it is.
    i->sampleRateTicks = 1;
  }
}

void ovSoundSetSampleInstancePan(_SampleInstance* instance, const _Pan5Dot1* pan, int ticks) {
  _SampleInstance* i = usedInstance(instance);
  if (i == nullptr || pan == nullptr) return;
  if (ticks < 2) ticks = 1;
  i->desiredPan = *pan;
  if (i->status & INSTANCE_PLAYING) {
    const float n = static_cast<float>(ticks);
    // A panVolume going from 0 to 1 in 4 ticks moves by 0.25: 0.25, 0.5, 0.75, then the exact
    // target.
    i->deltaPan = {(pan->panLR - i->currentPan.panLR) / n, (pan->panFB - i->currentPan.panFB) / n,
                   (pan->panVolume - i->currentPan.panVolume) / n, (pan->centerVolume - i->currentPan.centerVolume) / n,
                   (pan->lfeVolume - i->currentPan.lfeVolume) / n};
    i->panTicks = ticks;
  } else {
    i->currentPan = *pan;
    i->panValid = 1;
    i->panTicks = 1;
  }
}

void ovSoundPauseAllSampleInstances() {
  for (_SampleInstance& i : g_sound.instances) {
    const int32_t st = i.status;
    // Instances already paused or about to be are left out; a second call would otherwise
    // overwrite the saved rate with 0.
    if ((st & INSTANCE_USED) && (st & INSTANCE_PLAYING) && !(st & (INSTANCE_PAUSED | INSTANCE_PAUSE_PENDING))) {
      i.status |= INSTANCE_PAUSE_PENDING;
      i.savedSampleRate = i.currentSampleRate;
    }
  }
}

void ovSoundUnpauseAllSampleInstances() {
  for (_SampleInstance& i : g_sound.instances) {
    if ((i.status & INSTANCE_USED) && (i.status & INSTANCE_PAUSED)) {
      i.status &= ~INSTANCE_PAUSED;
      // With one tick, the saved rate returns at the next maintenance. A rate glide cut short by
      // the pause does not resume: the instance stays at the rate it had reached.
      ovSoundSetSampleInstanceRate(&i, i.savedSampleRate, 1);
    }
  }
}

int ovSoundGetSampleRate(const _Sample* sample) { return sample ? sample->header.sampleRate : 0; }
uint32_t ovSoundGetSampleEnvelope(const _Sample* sample) { return sample ? sample->header.envelope : 0; }
void ovSoundGetSamplePan(const _Sample* sample, _Pan5Dot1* pan) {
  // A null sample leaves the caller's pan unchanged.
  if (sample != nullptr && pan != nullptr) *pan = sample->header.pan;
}
int ovSoundGetSampleLength(const _Sample* sample) { return sample ? sample->header.length : 0; }

_SampleInstance* ovSoundInstanceFromPointer(_SampleInstance* instance) {
  const auto base = reinterpret_cast<uintptr_t>(g_sound.instances);
  const auto p = reinterpret_cast<uintptr_t>(instance);
  // Accepts only the exact start of a table entry; null and pointers into the middle of an entry
  // give null. Whether the entry is in use is for the caller to check.
  if (p < base || p >= base + sizeof g_sound.instances || (p - base) % sizeof(_SampleInstance) != 0) return nullptr;
  return instance;
}

bool ovSoundIsSampleSlot(const _Sample* sample) {
  if (sample == nullptr || g_sound.samples == nullptr) return false;
  const auto base = reinterpret_cast<uintptr_t>(g_sound.samples);
  const auto p = reinterpret_cast<uintptr_t>(sample);
  const size_t bytes = sizeof(_Sample) * static_cast<size_t>(g_sound.maxSamples);
  // The same test for the sample table, whose length depends on maxSamples. It proves that the
  // pointer names a slot, not that the slot is used, so callers also test SAMPLE_USED where that
  // matters.
  return p >= base && p < base + bytes && (p - base) % sizeof(_Sample) == 0;
}
