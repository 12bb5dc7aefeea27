// Feeding a sound device through a queue that it drains on its own.
//
// The mix arrives in pushes of 800 stereo frames (3,200 bytes, one blank).
// Before each push, a queue holding more than three blanks (9,600 bytes) is
// cleared, a counted drop: after a stall the sound does not lag the picture,
// and at most four blanks (12,800 bytes) are ever queued. A push that finds
// the queue dry counts an underrun (the device played silence); the first
// push does not. The queue itself is the device's (SDL's); tests use their own.
#pragma once

#include <cstdint>

constexpr uint32_t kAudioBytesPerBlank = 800u * 2u * 2u;
constexpr uint32_t kAudioMaxQueuedBeforePush = 3u * kAudioBytesPerBlank;  // 9,600

class AudioQueue {
 public:
  virtual ~AudioQueue() = default;
  virtual uint32_t queuedBytes() = 0;
  virtual void clear() = 0;
  // False when the device refused the data.
  virtual bool queue(const void* data, uint32_t bytes) = 0;
};

struct AudioQueueCounters {
  uint64_t pushes = 0;
  uint64_t drops = 0;      // queue cleared before a push
  uint64_t underruns = 0;  // queue found dry
  uint64_t refused = 0;    // pushes the device refused
};

void hostAudioPush(AudioQueue* queue, AudioQueueCounters* counters, const int16_t* samples, int frames);
