/*
 * Looks at the depth of the device's queue before each push and counts what it finds.
 */
#include "platform/host/audio_queue.h"

void hostAudioPush(AudioQueue* queue, AudioQueueCounters* counters, const int16_t* samples, int frames) {
  if (queue == nullptr || samples == nullptr || frames <= 0) return;
  const uint32_t queued = queue->queuedBytes();
  if (queued > kAudioMaxQueuedBeforePush) {
    queue->clear();
    ++counters->drops;
  } else if (queued == 0 && counters->pushes > 0) {
    ++counters->underruns;
  }
  ++counters->pushes;
  // A stereo frame is two 16-bit samples, 4 bytes, so 800 frames make 3,200.
  if (!queue->queue(samples, static_cast<uint32_t>(frames) * 4u)) ++counters->refused;
}
