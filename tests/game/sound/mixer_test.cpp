/*
 * Checks how the mixer shares its channels among readers by group and priority, and what it then
 * does to the readers that hold them. A frame runs in a fixed order: readers ask through
 * allocateChannel, prepare calls preMaintenance on the holders with their channel's values, and
 * mix calls postMaintenance and empties the channels, so a reader has to ask again every frame. A
 * group needs an entry in soundGroupLimits before its readers can win a channel. The lower
 * priority number is the louder sound. The early tests use a reader that only counts calls, while
 * the last plays real samples and watches the voices.
 */
#include "game/sound/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/sound/ovra_sound_reader.h"
#include "game_sound_fixture.h"

namespace {

// A reader that only counts what the mixer does to it.
class CountingReader : public CSoundReader {
 public:
  CountingReader(int group, int priority) : CSoundReader(-1) {
    this->group = group;
    this->priority = priority;
    flags = 7;
  }
  void stop() override { ++stops; }
  void reset() override {}
  bool finished() override { return false; }
  void preMaintenance(CSoundParams& p) override { ++pre, lastVolume = p.volume, lastScale = p.volumeScale; }
  void postMaintenance() override { ++post; }
  CSoundReader* clone() override { return nullptr; }
  int stops = 0, pre = 0, post = 0;
  // Starts at -1, which no case expects, so a preMaintenance that never ran cannot pass for a
  // volume of 0.
  float lastVolume = -1.0f, lastScale = -1.0f;
};

TEST(Mixer, ChannelRuleCases) {
  {
    SCOPED_TRACE("a group without a limit gets nothing");
    CMixer m(8, 7);
    CountingReader r(4, 100);
    // Refused although all eight channels are free: group 4 has no limit set.
    EXPECT_EQ(m.allocateChannel(&r), -1);
  }
  {
    SCOPED_TRACE("one reader asking twice holds one channel");
    CMixer m(8, 7);
    m.soundGroupLimits[1] = 1;
    CountingReader r(1, 100), other(1, 100);
    EXPECT_EQ(m.allocateChannel(&r), 0);
    EXPECT_EQ(m.allocateChannel(&r), 0);
    EXPECT_EQ(m.allocateChannel(&other), -1) << "the first asking did not count twice, but the limit is 1";
  }
  {
    SCOPED_TRACE("limit 3, eight equally loud");
    CMixer m(8, 7);
    m.soundGroupLimits[1] = 3;
    std::vector<CountingReader> readers(8, CountingReader(1, 500));
    std::vector<int> got;
    for (CountingReader& r : readers) got.push_back(m.allocateChannel(&r));
    // Equal priority does not displace a holder, so the first three keep their channels and the
    // other five are refused.
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, -1, -1, -1, -1, -1}));
  }
}

TEST(Mixer, AFullGroupReplacesItsQuietestMemberAboveTheAsker) {
  struct Case {
    int holderA, holderB, asker, takenFrom;
  };
  // The asker is always 400. Against 300 and 700 it takes b's channel, since 700 is quieter. A
  // holder at -1 gives way first, even beside a 700. Against 300 and 350 both holders are louder,
  // so it gets nothing.
  for (const Case& c :
       {Case{300, 700, 400, 1}, Case{300, -1, 400, 1}, Case{-1, 700, 400, 0}, Case{300, 350, 400, -1}}) {
    SCOPED_TRACE(std::to_string(c.holderA) + " and " + std::to_string(c.holderB));
    CMixer m(8, 7);
    m.soundGroupLimits[2] = 2;
    m.soundGroupLimits[3] = 4;
    // The stranger is the quietest of all at 100000, but sits in group 3. Only three of eight
    // channels are in use, so it is group 2's limit that forces a replacement.
    CountingReader a(2, c.holderA), b(2, c.holderB), stranger(3, 100000), asker(2, c.asker);
    ASSERT_EQ(m.allocateChannel(&stranger), 0);
    ASSERT_EQ(m.allocateChannel(&a), 1);
    ASSERT_EQ(m.allocateChannel(&b), 2);
    const int channel = m.allocateChannel(&asker);
    if (c.takenFrom < 0) {
      EXPECT_EQ(channel, -1);
      continue;
    }
    // The stranger holds channel 0, so a is on 1 and b on 2.
    EXPECT_EQ(channel, 1 + c.takenFrom);
    CountingReader& loser = c.takenFrom == 0 ? a : b;
    EXPECT_EQ(loser.stops, 1) << "the displaced reader is stopped";
    EXPECT_EQ(stranger.stops, 0) << "other groups are never stolen from";
  }
}

TEST(Mixer, PrepareDrivesTheWinnersAndMixEmptiesTheChannels) {
  // The 0x10 bit of 0x17 is expected to be dropped, leaving 7.
  CMixer m(2, 0x17);
  EXPECT_EQ(m.soundType, 7u);
  m.soundGroupLimits[1] = 2;
  CountingReader r(1, 0);
  const int c = m.allocateChannel(&r);
  m.getChannelParams(c).volume = 0.25f;
  m.prepare();
  EXPECT_EQ(m.locked, 1);
  EXPECT_EQ(r.pre, 1);
  EXPECT_FLOAT_EQ(r.lastVolume, 0.25f);
  m.mix();
  EXPECT_EQ(r.post, 1);
  EXPECT_EQ(m.locked, 0);
  EXPECT_EQ(m.channels[0], nullptr);
}

// The mixer's main volume scales what each channel plays, never what the channel records.
TEST(Mixer, TheMainVolumeScalesEveryChannelHeldToZeroToOne) {
  struct Case {
    float main, played;
  };
  // With a channel scale of 0.8, a main volume of 0.5 plays at 0.4. 1.5 is held to 1, while -1 and
  // NaN both count as 0.
  for (const Case& c : {Case{1.0f, 0.8f}, Case{0.5f, 0.4f}, Case{0.0f, 0.0f}, Case{1.5f, 0.8f}, Case{-1.0f, 0.0f},
                        Case{std::nanf(""), 0.0f}}) {
    SCOPED_TRACE(c.main);
    CMixer m(2, 7);
    m.soundGroupLimits[1] = 2;
    m.mainVolume = c.main;
    CountingReader a(1, 0), b(1, 0);
    for (CountingReader* r : {&a, &b}) {
      CSoundParams& p = m.getChannelParams(m.allocateChannel(r));
      p.volume = 0.5f;
      p.volumeScale = 0.8f;
    }
    m.prepare();
    for (CountingReader* r : {&a, &b}) {
      EXPECT_FLOAT_EQ(r->lastVolume, 0.5f);
      EXPECT_FLOAT_EQ(r->lastScale, c.played);
    }
    EXPECT_FLOAT_EQ(m.getChannelParams(0).volumeScale, 0.8f);
    m.mix();
  }
}

// Four looped engine sounds against a limit of 3, the last one the loudest: it takes the
// quietest one's channel in the same frame, and that one's voice is keyed off, not left
// playing on frozen.
TEST_F(GameSoundTest, ADisplacedReaderIsKeyedOff) {
  void* master = samplesImage(1, true);
  const int id = CSoundFactory::loadSound(master, 0, 1);
  ASSERT_GE(id, 0);
  CMixer m(8, 7);
  m.soundGroupLimits[1] = 3;
  std::vector<COvraSoundReader*> readers;
  for (int k = 0; k < 4; ++k) {
    readers.push_back(new COvraSoundReader(id));
    readers.back()->loop = 1;
    readers.back()->group = 1;
  }
  // Frame 1: the first three play.
  for (int k = 0; k < 3; ++k) {
    // Priorities 300, 400 and 500 make readers[2] the quietest holder.
    readers[size_t(k)]->priority = 300 + k * 100;
    ASSERT_GE(m.allocateChannel(readers[size_t(k)]), 0);
  }
  m.prepare();
  frame();
  m.mix();
  frame();
  EXPECT_EQ(usedVoices(), 3);
  ASSERT_NE(readers[2]->instance, nullptr);
  // Noted now, because the reader may no longer have its instance once it is displaced.
  const int lostVoice = readers[2]->instance->channel;
  // Frame 2: all ask again, the fourth the loudest.
  readers[3]->priority = 10;
  // The first three refill the group in order, then the fourth at 10 pushes out the 500.
  for (COvraSoundReader* r : readers) m.allocateChannel(r);
  m.prepare();
  frame();
  m.mix();
  frame();
  EXPECT_TRUE(readers[2]->finished()) << "the quietest lost its channel and was stopped";
  EXPECT_EQ(usedVoices(), 3) << "never more voices than the group's limit";
  bool keyedOff = false;
  // Each mask carries one bit per voice, and the lost voice may be in any of those sent, so all
  // are searched.
  for (uint32_t mask : sent(2, 0x1600)) keyedOff = keyedOff || (mask & (1u << lostVoice));
  EXPECT_TRUE(keyedOff);
  ASSERT_NE(readers[3]->instance, nullptr);
  EXPECT_TRUE(readers[3]->instance->status & INSTANCE_USED);
  for (COvraSoundReader* r : readers) delete r;
  // The voice count is read only after a further frame has run since the readers were deleted.
  frame();
  EXPECT_EQ(usedVoices(), 0);
}

}  // namespace
