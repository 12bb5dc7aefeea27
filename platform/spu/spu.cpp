#include "platform/spu/spu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kAddressMask = kSpuMemoryBytes - 1;
constexpr int kMixChunk = kSpuFramesPerBlank;

// Voice register entry -> core, voice and register; false when it names none.
bool splitVoiceEntry(uint32_t entry, uint32_t* core, uint32_t* voice, uint32_t* reg) {
  if (entry > 0xFFFF || (entry & 0xC0) != 0) return false;
  *reg = entry >> 8;
  *voice = (entry & 0x3F) >> 1;
  *core = entry & 1;
  return *reg <= SPU_ADSR2 && *voice < kSpuVoices;
}

void loadBlock(const SpuProcessor* p, SpuVoice& v, uint32_t address) {
  uint8_t block[kSpuBlockBytes];
  address &= kAddressMask;
  if (address <= kSpuMemoryBytes - kSpuBlockBytes) {
    std::memcpy(block, p->memory + address, sizeof block);
  } else {
    for (int i = 0; i < kSpuBlockBytes; ++i) block[i] = p->memory[(address + static_cast<uint32_t>(i)) & kAddressMask];
  }
  v.blockAddress = address;
  v.blockFlags = block[1];
  if (v.blockFlags & kSpuBlockLoopStart) v.loopAddress = v.blockAddress;
  spuDecodeBlockReused(block, v.decoded, v.history);
  v.blockIndex = 0;
}

// The next decoded sample; past an end block without repeat the voice is exhausted.
int32_t fetch(const SpuProcessor* p, SpuVoice& v) {
  if (v.exhausted) return 0;
  if (v.blockIndex == kSpuBlockSamples) {
    if (v.blockFlags & kSpuBlockEnd) {
      if (!(v.blockFlags & kSpuBlockRepeat)) {
        v.exhausted = true;
        return 0;
      }
      loadBlock(p, v, v.loopAddress);
    } else {
      loadBlock(p, v, v.blockAddress + kSpuBlockBytes);
    }
  }
  return v.decoded[v.blockIndex++];
}

void keyOn(SpuProcessor* p, SpuCore& core, int index) {
  SpuVoice& v = core.voices[index];
  v.on = true;
  core.endMask &= ~(1u << index);
  v.loopAddress = v.regs.startAddress & kAddressMask;
  v.history = {};
  v.exhausted = false;
  loadBlock(p, v, v.regs.startAddress);
  v.current = fetch(p, v);
  v.next = fetch(p, v);
  v.fraction = 0;
  spuEnvelopeKeyOn(v.envelope);
}

void voiceOff(SpuCore& core, int index) {
  SpuVoice& v = core.voices[index];
  v.on = false;
  v.envelope = {};
  core.endMask |= 1u << index;
}

// Source samples the voice needs: 28 a block, at most 4 a frame (pitch below 0x4000), and the
// two it stands between.
constexpr int kMaxSourceSamples = kMixChunk * 4 + 2;

// Fetches up to `count` decoded samples into `out` as `count` fetch calls would, block by
// block; stops before a fetch that would find the voice exhausted (the plain loop turns the
// voice off there). Returns the samples written.
uint32_t fetchRun(const SpuProcessor* p, SpuVoice& v, int32_t* out, uint32_t count) {
  uint32_t written = 0;
  while (written < count) {
    if (v.exhausted) break;
    if (v.blockIndex == kSpuBlockSamples) {
      if (v.blockFlags & kSpuBlockEnd) {
        if (!(v.blockFlags & kSpuBlockRepeat)) {
          v.exhausted = true;
          out[written++] = 0;
          continue;
        }
        loadBlock(p, v, v.loopAddress);
      } else {
        loadBlock(p, v, v.blockAddress + kSpuBlockBytes);
      }
    }
    const uint32_t n = std::min<uint32_t>(count - written, static_cast<uint32_t>(kSpuBlockSamples - v.blockIndex));
    for (uint32_t k = 0; k < n; ++k) out[written + k] = v.decoded[v.blockIndex + k];
    v.blockIndex = static_cast<uint8_t>(v.blockIndex + n);
    written += n;
  }
  return written;
}

// One voice's frames added into its core's pair. Per frame: the sample interpolated between
// the two decoded samples around the voice's position, times the envelope's level, times the
// volumes; then the position moves on by the pitch. The envelope is run first for the whole
// call, then the decoded samples the frames pass over are fetched in one go, then the frames
// are summed: the same frames, end bits and voice state as stepping frame by frame. The voice
// goes off after the frame its envelope ends on, or when its position passes an exhausted
// one-shot sample's end.
void mixVoice(const SpuProcessor* p, SpuCore& core, int index, int32_t* accLeft, int32_t* accRight, int frames) {
  SpuVoice& v = core.voices[index];
  const int32_t left = spuVolumeFactor(v.regs.volumeLeft);
  const int32_t right = spuVolumeFactor(v.regs.volumeRight);
  const uint32_t pitch = std::min<uint32_t>(v.regs.pitch, kSpuMaxPitch);

  int32_t levels[kMixChunk];
  SpuEnvelope envelope = v.envelope;
  const int enveloped = spuEnvelopeRun(envelope, v.regs.adsr1, v.regs.adsr2, levels, frames);
  const bool envelopeEnds = envelope.phase == SpuEnvelopePhase::Off;
  // The frames after which the position moves: not the one the envelope ends on.
  const uint32_t moving = static_cast<uint32_t>(envelopeEnds ? enveloped - 1 : enveloped);
  const uint32_t fraction = v.fraction;
  const uint32_t steps = (fraction + moving * pitch) >> 12;

  int32_t source[kMaxSourceSamples];
  source[0] = v.current;
  source[1] = v.next;
  const uint32_t fetched = fetchRun(p, v, source + 2, steps);
  // Step j (1-based) moves to source[j] and fetches source[j + 1]; it finds the voice
  // exhausted when fewer were fetched, and the voice goes off in the frame that takes it.
  uint32_t played = static_cast<uint32_t>(enveloped);
  bool off = envelopeEnds;
  uint32_t stepsTaken = steps;
  if (fetched < steps) {
    stepsTaken = fetched + 1;
    played = (stepsTaken * 0x1000 - fraction + pitch - 1) / pitch;  // the frame whose move makes that step
    off = true;
  }

  for (uint32_t i = 0; i < played; ++i) {
    const uint32_t position = fraction + i * pitch;
    const int32_t* s = source + (position >> 12);
    const int32_t sample = s[0] + (((s[1] - s[0]) * static_cast<int32_t>(position & 0xFFF)) >> 12);
    const int32_t out = (sample * levels[i]) >> 15;
    accLeft[i] += (out * left) >> 14;
    accRight[i] += (out * right) >> 14;
  }

  if (fetched < steps) {
    // Stopped inside the frame's move, as the plain loop leaves it.
    v.current = source[stepsTaken - 1];
    v.next = source[stepsTaken];
    v.fraction = fraction + played * pitch - stepsTaken * 0x1000;
  } else {
    v.current = source[steps];
    v.next = source[steps + 1];
    v.fraction = fraction + moving * pitch - steps * 0x1000;
  }
  if (off) {
    voiceOff(core, index);
  } else {
    v.envelope = envelope;
  }
}

int16_t saturate(int64_t x) { return static_cast<int16_t>(std::clamp<int64_t>(x, -32768, 32767)); }

}  // namespace

int32_t spuVolumeFactor(uint16_t value) {
  const int32_t v = value & 0x7FFF;
  return (v & 0x4000) ? v - 0x8000 : v;
}

void spuPowerOn(SpuProcessor* p) {
  std::memset(p->memory, 0, sizeof p->memory);
  spuResetVoices(p);
}

void spuResetVoices(SpuProcessor* p) {
  for (SpuCore& core : p->cores) {
    std::memset(static_cast<void*>(core.voices), 0, sizeof core.voices);
    core.masterLeft = 0;
    core.masterRight = 0;
    core.attribute = 0;
    core.endMask = kSpuAllVoices;
  }
  p->limiter = {};
}

bool spuSetParameter(SpuProcessor* p, uint32_t entry, uint32_t value) {
  const uint16_t v = static_cast<uint16_t>(value);
  if ((entry & ~1u) == 0x0980 || (entry & ~1u) == 0x0A80) {
    SpuCore& core = p->cores[entry & 1];
    ((entry & ~1u) == 0x0980 ? core.masterLeft : core.masterRight) = v;
    return true;
  }
  uint32_t core, voice, reg;
  if (!splitVoiceEntry(entry, &core, &voice, &reg)) return false;
  SpuVoiceRegisters& r = p->cores[core].voices[voice].regs;
  switch (reg) {
    case SPU_VOLUME_LEFT: r.volumeLeft = v; break;
    case SPU_VOLUME_RIGHT: r.volumeRight = v; break;
    case SPU_PITCH: r.pitch = v; break;
    case SPU_ADSR1: r.adsr1 = v; break;
    default: r.adsr2 = v; break;
  }
  return true;
}

bool spuSetSwitch(SpuProcessor* p, uint32_t entry, uint32_t mask) {
  const uint32_t kind = entry & ~1u;
  if (kind != 0x1500 && kind != 0x1600) return false;
  SpuCore& core = p->cores[entry & 1];
  for (int i = 0; i < kSpuVoices; ++i) {
    if (!(mask & (1u << i))) continue;
    if (kind == 0x1500) {
      keyOn(p, core, i);
    } else if (core.voices[i].on) {
      spuEnvelopeKeyOff(core.voices[i].envelope);
    }
  }
  return true;
}

bool spuReadSwitch(const SpuProcessor* p, uint32_t entry, uint32_t* mask) {
  if ((entry & ~1u) != 0x1700 || mask == nullptr) return false;
  *mask = p->cores[entry & 1].endMask;
  return true;
}

bool spuSetAddress(SpuProcessor* p, uint32_t entry, uint32_t address) {
  if ((entry & 0xFFC0) != 0x2040 || entry > 0xFFFF) return false;
  const uint32_t voice = (entry & 0x3F) >> 1;
  if (voice >= kSpuVoices) return false;
  p->cores[entry & 1].voices[voice].regs.startAddress = address & kAddressMask;
  return true;
}

bool spuSetCoreAttribute(SpuProcessor* p, uint32_t entry, uint32_t value) {
  if ((entry & ~1u) != 0x000A) return false;
  p->cores[entry & 1].attribute = static_cast<uint16_t>(value);
  return true;
}

bool spuWriteMemory(SpuProcessor* p, uint32_t address, const void* src, uint32_t bytes) {
  if (address > kSpuMemoryBytes || bytes > kSpuMemoryBytes - address || (src == nullptr && bytes > 0)) return false;
  if (bytes > 0) std::memcpy(p->memory + address, src, bytes);
  return true;
}

bool spuReadMemory(const SpuProcessor* p, uint32_t address, void* dst, uint32_t bytes) {
  if (address > kSpuMemoryBytes || bytes > kSpuMemoryBytes - address || (dst == nullptr && bytes > 0)) return false;
  if (bytes > 0) std::memcpy(dst, p->memory + address, bytes);
  return true;
}

void spuMixWide(SpuProcessor* p, int32_t* out, int frames) {
  int32_t acc[kSpuCores][2][kMixChunk];
  while (frames > 0) {
    const int n = std::min(frames, kMixChunk);
    for (int c = 0; c < kSpuCores; ++c) {
      std::fill(acc[c][0], acc[c][0] + n, 0);
      std::fill(acc[c][1], acc[c][1] + n, 0);
      for (int v = 0; v < kSpuVoices; ++v)
        if (p->cores[c].voices[v].on) mixVoice(p, p->cores[c], v, acc[c][0], acc[c][1], n);
    }
    const int64_t masters[kSpuCores][2] = {
        {spuVolumeFactor(p->cores[0].masterLeft), spuVolumeFactor(p->cores[0].masterRight)},
        {spuVolumeFactor(p->cores[1].masterLeft), spuVolumeFactor(p->cores[1].masterRight)}};
    for (int i = 0; i < n; ++i) {
      int64_t pair[2] = {0, 0};
      for (int c = 0; c < kSpuCores; ++c)
        for (int side = 0; side < 2; ++side) pair[side] += (acc[c][side][i] * masters[c][side]) >> 14;
      out[2 * i] = static_cast<int32_t>(pair[0]);
      out[2 * i + 1] = static_cast<int32_t>(pair[1]);
    }
    out += 2 * n;
    frames -= n;
  }
}

void spuLimit(SpuLimiter* limiter, const int32_t* in, int16_t* out, int frames) {
  constexpr int64_t kWhole = 1 << 16;
  constexpr int64_t kFall = kWhole / 96;   // the most the gain falls a frame, before a loud frame
  constexpr int64_t kClimb = kWhole / 9600;  // the most it climbs back a frame
  int64_t gain[kMixChunk];
  while (frames > 0) {
    const int n = std::min(frames, kMixChunk);
    // What each frame allows: whole, or what brings its louder side down to the ceiling.
    for (int i = 0; i < n; ++i) {
      const int64_t peak = std::max(std::abs(int64_t{in[2 * i]}), std::abs(int64_t{in[2 * i + 1]}));
      gain[i] = peak >= 32767 ? kSpuLimitCeiling * kWhole / peak : kWhole;
    }
    // Falling towards a loud frame over the frames before it...
    int64_t after = kWhole;
    for (int i = n - 1; i >= 0; --i) after = gain[i] = std::min(gain[i], after + kFall);
    // ...and climbing back slowly from the last call's gain.
    int64_t before = kWhole - limiter->cut;
    for (int i = 0; i < n; ++i) {
      before = gain[i] = std::min(gain[i], before + kClimb);
      for (int side = 0; side < 2; ++side) {
        const int64_t s = in[2 * i + side];
        out[2 * i + side] = saturate(gain[i] == kWhole ? s : s * gain[i] / kWhole);
      }
    }
    limiter->cut = static_cast<int32_t>(kWhole - before);
    in += 2 * n;
    out += 2 * n;
    frames -= n;
  }
}

void spuMix(SpuProcessor* p, int16_t* out, int frames) {
  int32_t wide[2 * kMixChunk];
  while (frames > 0) {
    const int n = std::min(frames, kMixChunk);
    spuMixWide(p, wide, n);
    spuLimit(&p->limiter, wide, out, n);
    out += 2 * n;
    frames -= n;
  }
}

SpuVoiceSnapshot spuVoiceSnapshot(const SpuProcessor* p, int core, int voice) {
  SpuVoiceSnapshot s{};
  if (core < 0 || core >= kSpuCores || voice < 0 || voice >= kSpuVoices) return s;
  const SpuVoice& v = p->cores[core].voices[voice];
  s.regs = v.regs;
  s.on = v.on;
  s.ended = (p->cores[core].endMask >> voice) & 1;
  s.envelopeLevel = v.envelope.level;
  s.phase = v.envelope.phase;
  s.blockAddress = v.blockAddress;
  s.loopAddress = v.loopAddress;
  return s;
}
