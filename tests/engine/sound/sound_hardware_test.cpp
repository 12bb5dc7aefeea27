/*
 * Checks how sound calls become queued commands and what those commands do to the emulated sound
 * processor. Calls add records to two lists, Batch[0] and Batch[1], the second taking the rear
 * copies; a send runs both lists and empties them only if it succeeds. frame() drives the send and
 * the end-flag read that moves instances between their states. Tests that inspect the lists call
 * clearLists() first, because leftover records would merge with the new ones. Injected failures
 * cover the paths where a send or a read does not get through.
 */
#include "engine/sound/sound_hardware.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/sound/sound_ram.h"
#include "sound_layer_fixture.h"

namespace {

class SoundHardwareTest : public SoundLayerTest {};

TEST_F(SoundHardwareTest, StartListSetsTheMastersAndTheCoreAttribute) {
  ovSoundShutdown();
  sdrSetLogging(true);
  ovSoundInit();
  // The braces copy the log into a temporary vector that the reference keeps alive, so commands
  // logged later do not change it.
  const std::vector<SdrCommandRecord>& log = {sdrCommandLog().begin(), sdrCommandLog().end()};
  ASSERT_EQ(log.size(), 5u);
  // Bit 0 of an entry selects the core, so these are the two master volumes of core 0, then the
  // same two of core 1.
  const uint16_t masters[] = {0x0980, 0x0A80, 0x0981, 0x0A81};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(log[k].command.func, 1);
    EXPECT_EQ(log[k].command.entry, masters[k]);
    EXPECT_EQ(log[k].command.value, 0x3FFFu);
  }
  EXPECT_EQ(log[4].command.func, 4);
  EXPECT_EQ(log[4].command.entry, 0x000A);
  EXPECT_EQ(log[4].command.value, 0x0080u);
  EXPECT_EQ(spuProcessor()->cores[1].masterRight, 0x3FFF);
  EXPECT_EQ(ovSoundHardwareInit(), -1) << "already started";
}

TEST_F(SoundHardwareTest, CommandsCoalescePerRegisterAndSwitchMasksMerge) {
  clearLists();
  for (int rate : {8000, 16000, 48000}) ovSoundHardwareSetChannelRate(5, rate);
  // An entry combines the register, the voice shifted left by one and the core in bit 0: 0x0200 |
  // 5 << 1 gives 0x020A, and the rear copy on core 1 is 0x020B. A second command for the same
  // entry overwrites the first, so three rates leave one record, with 48000 as 0x1000.
  EXPECT_EQ(ovSoundHardwareState().Batch[0].count, 1u);
  EXPECT_EQ(queued(0, 1, 0x020A), 0x1000) << "voice 5, core 0: the last value";
  EXPECT_EQ(queued(1, 1, 0x020B), 0x1000) << "its rear copy on core 1";
  ovSoundHardwareSetChannelAddress(5, 0x20000, 64);
  EXPECT_EQ(queued(0, 3, 0x204A), 0x20000);
  EXPECT_EQ(queued(1, 3, 0x204B), 0x20000);

  clearLists();
  ovSoundHardwareStartChannel(3, 0);
  ovSoundHardwareStopChannel(5);
  ovSoundHardwareStartChannel(5, 0);
  const _BatchList& front = ovSoundHardwareState().Batch[0];
  // Starting 3 creates the key-on record, stopping 5 the key-off record behind it, and starting 5
  // only adds its bit to the first: 1 << 3 | 1 << 5 is 0x28. The merge keeps each record's place,
  // so the key-off still runs last.
  ASSERT_EQ(front.count, 2u);
  EXPECT_EQ(front.commands[0].entry, 0x1500);
  EXPECT_EQ(front.commands[0].value, 0x28u);
  EXPECT_EQ(front.commands[1].entry, 0x1600);
  EXPECT_EQ(front.commands[1].value, 0x20u) << "key-off after key-on: voice 5 ends up stopped";
  EXPECT_EQ(queued(1, 2, 0x1501), 0x28);
  EXPECT_EQ(queued(1, 2, 0x1601), 0x20);

  clearLists();
  // Each entry differs, so nothing merges and the list fills to its limit of 512 records.
  for (int k = 0; k < 512; ++k) ASSERT_EQ(ovSoundHardwareAddToBatch(0, 3, 0x4000 + k, 1), 0);
  EXPECT_EQ(ovSoundHardwareAddToBatch(0, 3, 0x5000, 1), -1) << "the 513th distinct command";
  EXPECT_EQ(ovSoundHardwareAddToBatch(0, 3, 0x4000, 2), 0) << "an update still fits";
  EXPECT_EQ(ovSoundHardwareAddToBatch(2, 1, 0, 0), -1) << "no list 2";
  clearLists();
}

TEST_F(SoundHardwareTest, VoicesStartedInOneFrameEachStartFromTheirOwnAddress) {
  // The second key-on joins the first one's record, which comes before the second voice's
  // address: that address must still reach the voice first.
  _Sample* a = makeSample(4, true);
  _Sample* b = makeSample(8, true);
  _SampleInstance* first = ovSoundCreateSampleInstance(a, -1, -1, nullptr);
  _SampleInstance* second = ovSoundCreateSampleInstance(b, -1, -1, nullptr);
  clearLists();
  ovSoundStartSampleInstance(first);
  ovSoundStartSampleInstance(second);
  const _BatchList& front = ovSoundHardwareState().Batch[0];
  // The count stands for "not found": a missing key-on fails the assertion below, and a missing
  // address cannot compare as earlier.
  uint32_t keyOnAt = front.count, addressAt = front.count;
  for (uint32_t k = 0; k < front.count; ++k) {
    if (front.commands[k].func == 2 && front.commands[k].entry == 0x1500) keyOnAt = k;
    if (front.commands[k].func == 3 && front.commands[k].entry == (0x2040 | (second->channel << 1))) addressAt = k;
  }
  ASSERT_LT(keyOnAt, front.count);
  EXPECT_EQ(front.commands[keyOnAt].value, 3u);
  EXPECT_LT(addressAt, keyOnAt);
  frame();
  EXPECT_EQ(spuVoiceSnapshot(spuProcessor(), 0, first->channel).loopAddress, a->soundRam);
  EXPECT_EQ(spuVoiceSnapshot(spuProcessor(), 0, second->channel).loopAddress, b->soundRam);
  EXPECT_EQ(spuVoiceSnapshot(spuProcessor(), 1, second->channel).loopAddress, b->soundRam) << "and its rear copy";
}

TEST_F(SoundHardwareTest, PitchEnvelopeAndChannelGuards) {
  // The pitch is rate * 0x1000 / 48000, cut to a whole number: 22050 gives 1881.6, so 1881.
  // Negative rates give 0 and large ones stop at 0xFFFF.
  const struct { int rate; uint32_t pitch; } pitches[] = {
      {48000, 0x1000}, {22050, 1881}, {44100, 3763}, {-5, 0},
      {std::numeric_limits<int>::max(), 0xFFFF}, {std::numeric_limits<int>::min(), 0}};
  for (const auto& p : pitches) EXPECT_EQ(ovSoundPitchFromRate(p.rate), p.pitch) << p.rate;
  clearLists();
  EXPECT_EQ(ovSoundHardwareSetChannelEnvelope(0, 2), -1);
  EXPECT_EQ(ovSoundHardwareSetChannelRate(48, 1000), -1);
  EXPECT_EQ(ovSoundHardwareStartChannel(-1, 0), -1);
  EXPECT_EQ(ovSoundHardwareState().Batch[0].count, 0u);
  EXPECT_EQ(ovSoundHardwareSetChannelEnvelope(1, 0), 0);
  EXPECT_EQ(queued(0, 1, 0x0302), 0x000F);
  EXPECT_EQ(queued(1, 1, 0x0403), 0x0010);
  EXPECT_EQ(ovSoundHardwareSetChannelEnvelope(30, 1), 0) << "a direct core-1 channel";
  // Channel 30 is voice 6 of core 1 (30 - 24), so the entry is 0x0300 | 6 << 1 | 1. It is queued
  // in list 0, where channels below 24 have their front copy.
  EXPECT_EQ(queued(0, 1, 0x030D), 0x0001);
  clearLists();
}

TEST_F(SoundHardwareTest, PanLevelsByRoutingAndSpeakerConfiguration) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // rear -1: the rear copy's volumes are not written.
  const struct {
    const char* what;
    int config;
    float master;
    _Pan5Dot1 pan;
    int64_t left, right, rearLeft, rearRight;
  } cases[] = {
      {"stereo centred", 1, 1.0f, {0, 0, 1, 0, 0}, 12287, 12287, -1, -1},
      {"stereo full left", 1, 1.0f, {-1, 0, 1, 0, 0}, 0x3FFF, 0, -1, -1},
      {"stereo full left at master 0.5", 1, 0.5f, {-1, 0, 1, 0, 0}, 12287, 0, -1, -1},
      {"stereo NaN panLR counts as +1", 1, 1.0f, {nan, 0, 1, 0, 0}, 0, 0x3FFF, -1, -1},
      {"stereo NaN panVolume: the centre level", 1, 1.0f, {0, 0, nan, 1, 0}, 12287, 12287, -1, -1},
      {"mono ignores panLR", 0, 1.0f, {-1, 0, 1, 0, 0}, 12287, 12287, -1, -1},
      {"surround centred", 3, 1.0f, {0, 0, 1, 0, 0}, 7167, 7167, 8191, 0x6000},
      {"surround full back", 3, 1.0f, {0, 1, 1, 0, 0}, 0, 0, 0x3FFF, 0x4000},
      {"surround silent", 3, 1.0f, {0, 0, 0, 0, 0}, 0, 0, 0, 0x7FFF},
      {"surround low-frequency only", 3, 1.0f, {0, 0, 0, 0, 0.5f}, 7167, 7167, 0, 0x7FFF},
      {"a level above 1 is clamped", 1, 1.0f, {-1, 0, 7, 0, 0}, 0x3FFF, 0, -1, -1},
      {"a master above 1 is clamped", 1, 3.0f, {-1, 0, 1, 0, 0}, 0x3FFF, 0, -1, -1},
  };
  // Front levels fit the curve 1 - (1 - x)^2 on a full scale of 0x3FFF: x = 0.5 gives 0.75 * 16383
  // = 12287, and x = 0.25 gives 0.4375 * 16383 = 7167. In the surround cases the two rear values
  // add up to 0x7FFF, as in 8191 + 0x6000. Configuration and master volume are set before the pan
  // call, since the levels are worked out during that call.
  for (const auto& c : cases) {
    clearLists();
    ovSoundSetSpeakerConfig(c.config);
    ovSoundSetMasterVolume(c.master);
    EXPECT_EQ(ovSoundHardwareSetChannelPan(5, &c.pan), 0) << c.what;
    EXPECT_EQ(queued(0, 1, 0x000A), c.left) << c.what;
    EXPECT_EQ(queued(0, 1, 0x010A), c.right) << c.what;
    EXPECT_EQ(queued(1, 1, 0x000B), c.rearLeft) << c.what;
    EXPECT_EQ(queued(1, 1, 0x010B), c.rearRight) << c.what;
  }
  ovSoundSetMasterVolume(1.0f);
  clearLists();
}

TEST_F(SoundHardwareTest, LoopedInstancesPlayWhateverTheEndFlagSays) {
  _SampleInstance* i = ovSoundCreateSampleInstance(makeSample(2, true), -1, -1, nullptr);
  // Nothing has started this instance: a looped sample is marked as playing by the frame alone,
  // whereas an unstarted one-shot stays merely in use.
  frame();
  EXPECT_EQ(i->status, INSTANCE_USED | INSTANCE_PLAYING) << "its idle voice reads ended";
}

TEST_F(SoundHardwareTest, AFailedSendKeepsBothListsForTheNextFrame) {
  clearLists();
  ovSoundHardwareStartChannel(4, 0);
  ovSoundHardwareSetChannelRate(4, 48000);
  sdrInjectTransferFailure(1);
  EXPECT_EQ(ovSoundHardwareSendBatch(), -1);
  // Each list holds the key-on and the pitch, and both survive so that front and rear stay in
  // step.
  EXPECT_EQ(ovSoundHardwareState().Batch[0].count, 2u);
  EXPECT_EQ(ovSoundHardwareState().Batch[1].count, 2u);
  EXPECT_FALSE(keyedOn(4));

  sdrInjectRequestFailure(kSdRequestProcessBatch, 1);
  EXPECT_EQ(ovSoundHardwareSendBatch(), -1) << "a refused execution counts as a failed send";
  EXPECT_EQ(ovSoundHardwareState().Batch[0].count, 2u);

  EXPECT_EQ(ovSoundHardwareSendBatch(), 0);
  EXPECT_EQ(ovSoundHardwareState().Batch[0].count, 0u);
  EXPECT_EQ(ovSoundHardwareState().Batch[1].count, 0u);
  EXPECT_TRUE(keyedOn(4));
  // One entry per list shows that the pitch ran once, although it took three attempts to send it.
  EXPECT_EQ(sent(1, 0x0208), std::vector<uint32_t>{0x1000});
  EXPECT_EQ(sent(1, 0x0209), std::vector<uint32_t>{0x1000});
}

TEST_F(SoundHardwareTest, AFailedEndFlagReadChangesNothing) {
  _Sample* s = makeSample(20, false);  // 560 samples at 48 kHz: within one blank
  _SampleInstance* i = ovSoundCreateSampleInstance(s, -1, -1, nullptr);
  ovSoundStartSampleInstance(i);
  frame();
  sdrInjectEndFlagReadFailures(1);
  frame();
  EXPECT_EQ(i->status, INSTANCE_USED) << "one frame late, nothing changed";
  EXPECT_EQ(s->useCount, 1u);
  frame();
  EXPECT_EQ(i->status, 0) << "the next successful read finishes it";
}

TEST_F(SoundHardwareTest, ShortOneShotFreesItsInstanceAndBlockAtTheNextMaintenance) {
  // 10 ms at 22,050 Hz: it ends before the first end-flag read after its key-on.
  _Sample* s = makeSample(8, false, SAMPLE_PLACE_MAIN_RAM, 0, 22050);
  _SampleInstance* i = ovSoundCreateSampleInstance(s, -1, -1, nullptr);
  ovSoundStartSampleInstance(i);
  // A sample placed in main RAM gets its sound RAM block when an instance starts, and gives it
  // back when the last use ends.
  EXPECT_NE(s->soundRam, 0u);
  frame();
  EXPECT_EQ(i->status, INSTANCE_USED);
  frame();
  EXPECT_EQ(i->status, 0);
  EXPECT_EQ(s->useCount, 0u);
  EXPECT_EQ(s->soundRam, 0u);
  EXPECT_EQ(ovSoundState().usedMCB->size, 2011120u) << "the block went back";

  // A stale end bit before a key-on is not taken for the new sound's end.
  _SampleInstance* j = ovSoundCreateSampleInstance(makeSample(200, false), -1, -1, nullptr);
  frame();
  EXPECT_EQ(j->status, INSTANCE_USED) << "created, not started: its idle voice's end bit is ignored";
  ovSoundStartSampleInstance(j);
  frame();
  // 200 blocks of 28 samples last about 117 ms at 48 kHz, so the sound is still running after two
  // frames.
  frame();
  EXPECT_TRUE(j->status & INSTANCE_PLAYING);
}

TEST_F(SoundHardwareTest, AnInstanceReleasedBeforeItsKeyOnIsSentNeverStarts) {
  _Sample* s = makeSample(4, true);
  // Destroyed in the frame it was started.
  _SampleInstance* a = ovSoundCreateSampleInstance(s, -1, -1, nullptr);
  // Kept in a local because the instance is given up before the voice is checked.
  const int voiceA = a->channel;
  sdrSetLogging(true);
  ovSoundStartSampleInstance(a);
  ovSoundDestroySampleInstance(a);
  frame();
  frame();
  EXPECT_FALSE(keyedOn(voiceA));
  EXPECT_FALSE(spuVoiceSnapshot(spuProcessor(), 0, voiceA).on);
  EXPECT_FALSE(spuVoiceSnapshot(spuProcessor(), 1, voiceA).on) << "nor its rear copy";

  // Started and stopped in one frame after another voice's stop had queued the key-off
  // record first (so the key-off would run before the key-on), then destroyed by the
  // maintenance.
  _SampleInstance* other = startPlaying(s);
  _SampleInstance* b = ovSoundCreateSampleInstance(s, -1, -1, nullptr);
  const int voiceB = b->channel;
  sdrSetLogging(true);
  ovSoundStopSampleInstance(other);
  ovSoundStartSampleInstance(b);
  // With the key-off record already ahead of the key-on, adding a bit to it would not silence the
  // voice; the pending key-on itself has to be withdrawn.
  ovSoundStopSampleInstance(b);
  frame();
  frame();
  EXPECT_FALSE(keyedOn(voiceB));
  EXPECT_FALSE(spuVoiceSnapshot(spuProcessor(), 0, voiceB).on);
  EXPECT_EQ(ovSoundState().instances[voiceB].status, 0);
  EXPECT_EQ(s->useCount, 0u);
}

TEST_F(SoundHardwareTest, AnInstanceDestroyedBeforeItWasSeenPlayingStopsItsVoice) {
  _SampleInstance* i = ovSoundCreateSampleInstance(makeSample(4, true, SAMPLE_PLACE_SOUND_RAM), -1, -1, nullptr);
  const int voice = i->channel;
  ovSoundStartSampleInstance(i);
  frame();  // the key-on reaches the voice
  ovSoundDestroySampleInstance(i);
  // The instance has not been marked as playing yet, but its key-on was already sent, so
  // destroying it must still queue a key-off.
  EXPECT_EQ(queued(0, 2, 0x1600), 1 << voice);
  frame();
  frame();
  EXPECT_EQ(spuVoiceSnapshot(spuProcessor(), 0, voice).envelopeLevel, 0) << "released, not playing on";
}

}  // namespace
