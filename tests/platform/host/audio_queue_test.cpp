#include "platform/host/audio_queue.h"

#include <gtest/gtest.h>

namespace {

// A device that plays nothing unless told to.
class StillQueue final : public AudioQueue {
 public:
  uint32_t queuedBytes() override { return bytes; }
  void clear() override { bytes = 0; }
  bool queue(const void*, uint32_t n) override {
    if (refuse) return false;
    bytes += n;
    return true;
  }
  uint32_t bytes = 0;
  bool refuse = false;
};

TEST(AudioQueue, AtMostFourBlanksAreEverQueuedAndDropsAreCounted) {
  StillQueue q;
  AudioQueueCounters counters;
  int16_t blank[800 * 2] = {};
  for (int i = 1; i <= 60; ++i) {
    hostAudioPush(&q, &counters, blank, 800);
    ASSERT_LE(q.bytes, 12800u) << "push " << i;
  }
  EXPECT_EQ(counters.pushes, 60u);
  // Pushes 1-4 fill the queue; every fourth after that finds it over three blanks.
  EXPECT_EQ(counters.drops, 14u);
  EXPECT_EQ(counters.underruns, 0u);
}

TEST(AudioQueue, ADryQueueCountsAnUnderrunButNotOnTheFirstPush) {
  StillQueue q;
  AudioQueueCounters counters;
  int16_t blank[800 * 2] = {};
  hostAudioPush(&q, &counters, blank, 800);
  EXPECT_EQ(counters.underruns, 0u);
  q.bytes = 0;  // the device drained it all
  hostAudioPush(&q, &counters, blank, 800);
  EXPECT_EQ(counters.underruns, 1u);
  q.refuse = true;
  hostAudioPush(&q, &counters, blank, 800);
  EXPECT_EQ(counters.refused, 1u);
  hostAudioPush(&q, &counters, nullptr, 800);
  hostAudioPush(nullptr, &counters, blank, 800);
  EXPECT_EQ(counters.pushes, 3u) << "nothing to push is no push";
}

}  // namespace
