// The sound processor's mix as the plain loop computes it: per voice and per
// output frame one envelope step, one interpolated sample, one position step
// that fetches the next decoded sample when the fraction passes 1.0. It is the
// mixer's reference for the equality tests: the processor's own mix may work
// in whole blocks and whole runs, but every frame, every voice's state and
// every end bit must come out as here.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/spu/spu.h"

namespace plain_mix {

inline void loadBlock(const SpuProcessor* p, SpuVoice& v, uint32_t address) {
  uint8_t block[kSpuBlockBytes];
  for (int i = 0; i < kSpuBlockBytes; ++i)
    block[i] = p->memory[(address + static_cast<uint32_t>(i)) & (kSpuMemoryBytes - 1)];
  v.blockAddress = address & (kSpuMemoryBytes - 1);
  v.blockFlags = block[1];
  if (v.blockFlags & kSpuBlockLoopStart) v.loopAddress = v.blockAddress;
  spuDecodeBlock(block, v.decoded, v.history);
  v.blockIndex = 0;
}

inline int32_t fetch(const SpuProcessor* p, SpuVoice& v) {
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

inline void voiceOff(SpuCore& core, int index) {
  core.voices[index].on = false;
  core.voices[index].envelope = {};
  core.endMask |= 1u << index;
}

inline void mixVoice(const SpuProcessor* p, SpuCore& core, int index, int32_t* accLeft, int32_t* accRight, int frames) {
  SpuVoice& v = core.voices[index];
  const int32_t left = spuVolumeFactor(v.regs.volumeLeft);
  const int32_t right = spuVolumeFactor(v.regs.volumeRight);
  const uint32_t pitch = std::min<uint32_t>(v.regs.pitch, kSpuMaxPitch);
  for (int i = 0; i < frames; ++i) {
    const int32_t s = v.current + (((v.next - v.current) * static_cast<int32_t>(v.fraction)) >> 12);
    const int32_t level = spuEnvelopeStep(v.envelope, v.regs.adsr1, v.regs.adsr2);
    const int32_t out = (s * level) >> 15;
    accLeft[i] += (out * left) >> 14;
    accRight[i] += (out * right) >> 14;
    if (v.envelope.phase == SpuEnvelopePhase::Off) {
      voiceOff(core, index);
      return;
    }
    v.fraction += pitch;
    while (v.fraction >= 0x1000) {
      v.fraction -= 0x1000;
      if (v.exhausted) {
        voiceOff(core, index);
        return;
      }
      v.current = v.next;
      v.next = fetch(p, v);
    }
  }
}

// spuMix's contract: `frames` stereo frames into `out`, every voice advanced.
inline void mix(SpuProcessor* p, int16_t* out, int frames) {
  constexpr int kChunk = kSpuFramesPerBlank;
  static int32_t acc[kSpuCores][2][kChunk];
  while (frames > 0) {
    const int n = std::min(frames, kChunk);
    for (int c = 0; c < kSpuCores; ++c) {
      std::fill(acc[c][0], acc[c][0] + n, 0);
      std::fill(acc[c][1], acc[c][1] + n, 0);
      for (int v = 0; v < kSpuVoices; ++v)
        if (p->cores[c].voices[v].on) mixVoice(p, p->cores[c], v, acc[c][0], acc[c][1], n);
    }
    const int64_t masters[kSpuCores][2] = {
        {spuVolumeFactor(p->cores[0].masterLeft), spuVolumeFactor(p->cores[0].masterRight)},
        {spuVolumeFactor(p->cores[1].masterLeft), spuVolumeFactor(p->cores[1].masterRight)}};
    static int32_t wide[2 * kChunk];
    for (int i = 0; i < n; ++i) {
      int64_t pair[2] = {0, 0};
      for (int c = 0; c < kSpuCores; ++c)
        for (int side = 0; side < 2; ++side) pair[side] += (acc[c][side][i] * masters[c][side]) >> 14;
      wide[2 * i] = static_cast<int32_t>(pair[0]);
      wide[2 * i + 1] = static_cast<int32_t>(pair[1]);
    }
    // The output stage is the processor's own: this reference holds the voices' arithmetic.
    spuLimit(&p->limiter, wide, out, n);
    out += 2 * n;
    frames -= n;
  }
}

}  // namespace plain_mix
