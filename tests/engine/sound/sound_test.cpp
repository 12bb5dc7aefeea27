/*
 * Drives the sample layer through its calls and checks the outcome from three sides: the
 * instance's fields, the register writes queued for or sent to the sound processor, and the memory
 * still held afterwards. A sample is registered first, instances made on it take one voice each,
 * and a start queues the voice's writes. Ramps and pauses on a playing instance are carried out by
 * later frame() calls, so tests step frame by frame and look in between. One scenario renders a
 * whole mix to a WAV file and compares its hash.
 */
#include "engine/sound/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "engine/sound/sound_ram.h"
#include "rigs/heap_guard.h"
#include "sound_layer_fixture.h"
#include "tools/qmbuild/sample_encoder.h"
#include "tools/qmbuild/sample_sounds.h"

namespace sound_test {
namespace {

constexpr uint32_t kAllBytes = 2011120;

class SoundTest : public SoundLayerTest {
 protected:
  // Key of a voice's pitch write: register 2 in the high byte, the voice shifted up one bit, core
  // 0 in the lowest bit. Channel 3 gives 0x200 | 6 = 0x206.
  static uint16_t pitchEntry(const _SampleInstance* i) { return voiceEntry(2, i->channel, 0); }
};

TEST_F(SoundTest, AllTwentyFourVoicesTakenGivesNull) {
  _Sample* s = makeSample(4, true);
  for (int i = 0; i < kSoundInstanceCount; ++i) {
    _SampleInstance* inst = ovSoundCreateSampleInstance(s, -1, -1, nullptr);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->channel, i);
  }
  EXPECT_EQ(ovSoundCreateSampleInstance(s, -1, -1, nullptr), nullptr);
  EXPECT_EQ(s->useCount, 24u);
}

// The step is (44100 - 22050) / 4 = 5512.5, cut to 5512, so four plain steps would end at 44098;
// the last tick stores the target itself. Pitches are rate x 4096 / 48000, cut as well: 27562
// gives 2351.96 and is sent as 2351.
TEST_F(SoundTest, RateRampStepsTruncateTowardZeroAndLandOnTheTarget) {
  _SampleInstance* i = startPlaying(makeSample(4, true), 22050);
  // Logging is already on from the fixture. Turning it on again begins a new log, so the pitch
  // sent at the start is not in the exact list below.
  sdrSetLogging(true);
  ovSoundSetSampleInstanceRate(i, 44100, 4);
  std::vector<int> rates;
  for (int k = 0; k < 5; ++k) {
    frame();
    rates.push_back(i->currentSampleRate);
  }
  EXPECT_EQ(rates, (std::vector<int>{27562, 33074, 38586, 44100, 44100}));
  EXPECT_EQ(sent(1, pitchEntry(i)), (std::vector<uint32_t>{2351, 2822, 3292, 3763})) << "nothing once the ramp is done";

  // Zero ticks must act like one. The passes ask for 11025 and then 22050, so each has a change to
  // show.
  for (int ticks : {0, 1}) {
    ovSoundSetSampleInstanceRate(i, 11025 * (ticks + 1), ticks);
    frame();
    EXPECT_EQ(i->currentSampleRate, 11025 * (ticks + 1)) << "ticks " << ticks << " land at the next maintenance";
  }
}

// The one-tick pan gives the ramp a known start. Two ticks to the right then cover half the
// distance each: left-right goes to -1 + 2/2 = 0, front-back to 0 + 0.5/2 = 0.25, volume to 1 -
// 0.5/2 = 0.75.
TEST_F(SoundTest, PanRampMovesEveryFieldByItsShare) {
  _SampleInstance* i = startPlaying(makeSample(4, true));
  const _Pan5Dot1 left = {-1.0f, 0.0f, 1.0f, 0.0f, 0.0f}, right = {1.0f, 0.5f, 0.5f, 0.0f, 0.0f};
  ovSoundSetSampleInstancePan(i, &left, 1);
  frame();
  ovSoundSetSampleInstancePan(i, &right, 2);
  frame();
  EXPECT_FLOAT_EQ(i->currentPan.panLR, 0.0f);
  EXPECT_FLOAT_EQ(i->currentPan.panFB, 0.25f);
  EXPECT_FLOAT_EQ(i->currentPan.panVolume, 0.75f);
  frame();
  EXPECT_FLOAT_EQ(i->currentPan.panLR, 1.0f);
  EXPECT_EQ(i->panTicks, 0);
}

// Before the start the five ticks are ignored and the values are stored directly. No frame() runs
// here, so the writes are looked up in queue 0 and not in the log of what reached the processor.
TEST_F(SoundTest, SettingsBeforeTheStartTakeEffectAtOnceAndReachTheVoiceAtTheStart) {
  _SampleInstance* i = ovSoundCreateSampleInstance(makeSample(4, true), -1, -1, nullptr);
  const _Pan5Dot1 pan = {-1.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  ovSoundSetSampleInstanceRate(i, 30000, 5);
  ovSoundSetSampleInstancePan(i, &pan, 5);
  EXPECT_EQ(i->currentSampleRate, 30000);
  EXPECT_EQ(i->panValid, 1);
  ovSoundStartSampleInstance(i);
  EXPECT_EQ(queued(0, 1, voiceEntry(2, i->channel, 0)), 2560) << "30000 x 4096 / 48000";
  EXPECT_EQ(queued(0, 1, voiceEntry(0, i->channel, 0)), 0x3FFF) << "stereo, full left";
  EXPECT_EQ(queued(0, 1, voiceEntry(1, i->channel, 0)), 0);
  EXPECT_EQ(i->sampleRateTicks, 0);
}

// Resuming before a maintenance has seen the pause does not cancel it: it stays pending and the
// next frame applies it. A pause is a pitch of 0, written once and not at each paused frame, which
// leaves the voice on. Resuming writes the rate again: 24000 x 4096 / 48000 = 2048.
TEST_F(SoundTest, PauseTakesHoldAtTheNextMaintenanceAndResumeRestoresTheRate) {
  _SampleInstance* i = startPlaying(makeSample(4, true), 24000);
  ovSoundPauseAllSampleInstances();
  ovSoundUnpauseAllSampleInstances();
  EXPECT_EQ(i->status & (INSTANCE_PAUSE_PENDING | INSTANCE_PAUSED), INSTANCE_PAUSE_PENDING);
  sdrSetLogging(true);
  frame();
  EXPECT_TRUE(i->status & INSTANCE_PAUSED);
  EXPECT_EQ(sent(1, pitchEntry(i)), std::vector<uint32_t>{0});
  frame();
  frame();
  EXPECT_TRUE(i->status & INSTANCE_PAUSED) << "paused until the next resume";
  EXPECT_TRUE(spuVoiceSnapshot(spuProcessor(), 0, i->channel).on) << "a pause does not stop the voice";
  ovSoundUnpauseAllSampleInstances();
  frame();
  EXPECT_FALSE(i->status & INSTANCE_PAUSED);
  EXPECT_EQ(sent(1, pitchEntry(i)), (std::vector<uint32_t>{0, 2048}));
}

TEST_F(SoundTest, MainMemorySampleLoadsAtEachStartAndUnloadsAfterItsLastInstance) {
  _Sample* s = makeSample(100, false);  // 2,800 samples at 48 kHz: a few blanks
  for (int round = 0; round < 2; ++round) {
    sdrSetLogging(true);
    _SampleInstance* i = ovSoundCreateSampleInstance(s, -1, -1, nullptr);
    ovSoundStartSampleInstance(i);
    EXPECT_NE(s->soundRam, 0u);
    EXPECT_TRUE(s->status & SAMPLE_LOADED);
    ASSERT_EQ(sdrRequestLog().size(), 2u) << "a transfer and its status";
    EXPECT_EQ(sdrRequestLog()[0].request, kSdRequestVoiceTrans);
    // 100 blocks of 28 samples last about 58 ms at 48 kHz. Six frames are twelve blanks, ample
    // time for the end to be noticed, and the loop leaves as soon as the instance is free.
    for (int k = 0; k < 6 && i->status != 0; ++k) frame();
    EXPECT_EQ(i->status, 0) << "ended and freed";
    EXPECT_EQ(s->soundRam, 0u);
    EXPECT_EQ(s->useCount, 0u);
    EXPECT_TRUE(s->status & SAMPLE_USED) << "the slot stays registered";
  }
  EXPECT_EQ(ovSoundState().usedMCB->size, kAllBytes);
}

TEST_F(SoundTest, TwoInstancesShareTheSoundRamUntilBothAreGone) {
  _Sample* s = makeSample(4, true);
  _SampleInstance* a = ovSoundCreateSampleInstance(s, -1, -1, nullptr);
  _SampleInstance* b = ovSoundCreateSampleInstance(s, -1, -1, nullptr);
  ovSoundStartSampleInstance(a);
  ovSoundStartSampleInstance(b);
  // Kept aside because the sample's own field goes to 0 at the release. Freeing this address again
  // must fail, which shows the block really went back.
  const uint32_t ram = s->soundRam;
  ovSoundDestroySampleInstance(a);
  EXPECT_EQ(s->soundRam, ram);
  ovSoundDestroySampleInstance(b);
  EXPECT_EQ(s->soundRam, 0u);
  EXPECT_EQ(ovSoundFreeMem(ram), -1) << "already freed";
}

TEST_F(SoundTest, MemoryGivenByTheCallerIsKept) {
  _Sample* owner = makeSample(4, false, SAMPLE_PLACE_SOUND_RAM);
  ASSERT_NE(owner->soundRam, 0u);
  // Passing an address makes this sample a borrower. Destroying it must leave the block alone: the
  // free below returns 0, where a block already released gives -1.
  _Sample* borrower = makeSample(4, false, SAMPLE_PLACE_SOUND_RAM, owner->soundRam);
  EXPECT_TRUE(borrower->status & SAMPLE_FIXED_SOUND_RAM);
  ovSoundDestroySample(borrower, 1);
  EXPECT_EQ(ovSoundFreeMem(owner->soundRam), 0) << "the owner's block was still in use";

  const uint32_t given = sceSifAllocIopHeap(64);
  _Sample* onIop = makeSample(4, false, SAMPLE_PLACE_IOP_RAM, given);
  _Sample* ownIop = makeSample(4, false, SAMPLE_PLACE_IOP_RAM);
  const uint32_t taken = ownIop->iopRam;
  ASSERT_NE(taken, 0u);
  _SampleInstance* i = ovSoundCreateSampleInstance(ownIop, -1, -1, nullptr);
  ovSoundStartSampleInstance(i);
  ovSoundDestroySampleInstance(i);
  EXPECT_EQ(ownIop->iopRam, taken) << "the sample's only copy outlives the release of its last instance";
  ovSoundDestroySample(onIop, 1);
  ovSoundDestroySample(ownIop, 1);
  EXPECT_EQ(sceSifFreeIopHeap(given), 0) << "the caller's block was kept";
  EXPECT_EQ(sceSifFreeIopHeap(taken), -1) << "the engine's block went with the slot";
}

TEST_F(SoundTest, GuardsRefuseBadSamplesAndIgnoreFreeInstances) {
  for (int length : {0, -16, 24}) {
    _SampleHeaderDisc h{};
    h.length = length;
    EXPECT_EQ(ovSoundCreateSampleFromPointer(&h, data_.emplace_back(64).data(), 1, 0), nullptr) << length;
  }
  EXPECT_NE(console().find("not a positive multiple of 16"), std::string::npos);

  // A sample that holds its data nowhere is refused at the start, and its instance released.
  _Sample* nowhere = makeSample(4, false, 2);
  _SampleInstance* i = ovSoundCreateSampleInstance(nowhere, -1, -1, nullptr);
  console().clear();
  ovSoundStartSampleInstance(i);
  EXPECT_EQ(console(), "No sound RAM available to play sample\n");
  EXPECT_EQ(i->status, 0);
  EXPECT_EQ(nowhere->useCount, 0u);

  // Calls on the free instance, or on something that is no instance, do nothing.
  clearLists();
  // Marked as used but not one of the engine's own instances, so a check of the status alone would
  // let it through.
  _SampleInstance stranger{};
  stranger.status = INSTANCE_USED;
  const _Pan5Dot1 pan = {0, 0, 1, 0, 0};
  for (_SampleInstance* p : {i, &stranger, static_cast<_SampleInstance*>(nullptr)}) {
    ovSoundStartSampleInstance(p);
    ovSoundStopSampleInstance(p);
    ovSoundSetSampleInstanceRate(p, 1000, 1);
    ovSoundSetSampleInstancePan(p, &pan, 1);
    ovSoundDestroySampleInstance(p);
  }
  EXPECT_EQ(ovSoundHardwareState().Batch[0].count, 0u);
  EXPECT_EQ(i->status, 0);

  // Counting begins at 1 because the sample made above still holds a slot: 1 + 119 fills the 120
  // set by the fixture. The three refused samples took none.
  for (int k = 1; k < 120; ++k) ASSERT_NE(makeSample(1, false), nullptr) << k;
  EXPECT_EQ(makeSample(1, false), nullptr) << "the table is full";
}

TEST_F(SoundTest, StartAndShutdownLeaveNothingOnTheHeapOrTheIoProcessor) {
  ovSoundShutdown();
  const int iopBlocks = iopHeapBlockCount();
  data_.reserve(data_.size() + 1);  // the test's own buffers are made outside the guard
  // Encoded before the guard and moved in; makeSample would build the blocks inside it.
  std::vector<uint8_t> blocks = squareBlocks(4, true);
  {
    HeapGuard guard;
    ovSoundInit();
    EXPECT_EQ(iopHeapBlockCount(), iopBlocks + 1) << "the batch buffer";
    _Sample* s = makeSampleFrom(std::move(blocks), true, SAMPLE_PLACE_MAIN_RAM, 0, 48000, 1);
    _SampleInstance* i = ovSoundCreateSampleInstance(s, -1, -1, nullptr);
    ovSoundStartSampleInstance(i);
    frame();
    // A looped instance is still playing and its sample still registered, so the shutdown itself
    // has to release both before the guard's scope ends.
    ovSoundShutdown();
  }
  EXPECT_EQ(iopHeapBlockCount(), iopBlocks);
}

TEST_F(SoundTest, ScriptedScenarioRendersTheSameWavBytesEveryTime) {
  ovSoundShutdown();
  ovSoundSetSpeakerConfig(3);
  // Integer waveforms only, so the recorded hash does not hang on the C library's sine.
  std::vector<int16_t> tonePcm(11025);
  for (size_t k = 0; k < tonePcm.size(); ++k) {
    const int phase = static_cast<int>(k % 50);  // 441 Hz at 22,050 Hz
    tonePcm[k] = static_cast<int16_t>((phase < 25 ? phase : 50 - phase) * 1200 - 15000);
  }
  const std::vector<int16_t> noisePcm_ = noisePcm(22050 / 8, 7, 0.25);
  const std::vector<uint8_t> tone = encodeSpuSample(tonePcm.data(), tonePcm.size(), -1);
  const std::vector<uint8_t> noise = encodeSpuSample(noisePcm_.data(), noisePcm_.size(), 0);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("qm_scenario_" + std::to_string(getpid()) + ".wav")).string();

  auto render = [&]() -> std::vector<uint8_t> {
    ovSoundShutdown();
    // The base class's set-up is needed here. The fixture's own would set the speaker
    // configuration back to config_, and would save the console hook as the function to restore,
    // so TearDown could not bring back the real one.
    SoundProcessorTest::SetUp();
    ovSoundInit();
    WavSink wav;
    EXPECT_TRUE(wav.open(path.c_str()));
    spuSetSink(&wav);
    _Sample* t = makeSampleFrom(tone, false, SAMPLE_PLACE_MAIN_RAM, 0, 22050, 0);
    _Sample* n = makeSampleFrom(noise, true, SAMPLE_PLACE_SOUND_RAM, 0, 22050, 1);
    const _Pan5Dot1 frontLeft = {-1.0f, -1.0f, 0.5f, 0.0f, 0.0f}, backRight = {1.0f, 1.0f, 0.5f, 0.0f, 0.0f};
    _SampleInstance* noiseVoice = ovSoundCreateSampleInstance(n, -1, -1, &frontLeft);
    _SampleInstance* toneVoice = ovSoundCreateSampleInstance(t, 11025, -1, nullptr);
    // The rate ramp covers frames 5 to 14 and is over when the pause comes, while the 20-tick pan
    // ramp is still under way. Requests are made before frame(), so the maintenance of the same
    // frame is the first to see them.
    for (int f = 0; f < 60; ++f) {
      if (f == 0) {
        ovSoundStartSampleInstance(noiseVoice);
        ovSoundStartSampleInstance(toneVoice);
      }
      if (f == 5) {
        ovSoundSetSampleInstanceRate(toneVoice, 44100, 10);
        ovSoundSetSampleInstancePan(noiseVoice, &backRight, 20);
      }
      if (f == 15) ovSoundPauseAllSampleInstances();
      if (f == 25) ovSoundUnpauseAllSampleInstances();
      if (f == 40) ovSoundStopSampleInstance(noiseVoice);
      frame();
    }
    spuCatchUp();
    spuSetSink(nullptr);
    EXPECT_EQ(wav.framesWritten(), 120u * kSpuFramesPerBlank);
    EXPECT_TRUE(wav.close());
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(path);
    return bytes;
  };
  const std::vector<uint8_t> first = render();
  const std::vector<uint8_t> second = render();
  ASSERT_EQ(first.size(), 44u + 120u * kSpuFramesPerBlank * 4);
  EXPECT_EQ(first, second);
  // Two equal renders would not reveal a change that affects both, so the bytes are also held
  // against a recorded hash. An intended change of the mix needs a new value, which the failure
  // message prints.
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
  for (uint8_t b : first) hash = (hash ^ b) * 0x100000001B3ull;
  // Two silent renders would match as well. The search starts after the 44-byte header, which is
  // not zero.
  bool audible = false;
  for (size_t k = 44; k < first.size() && !audible; ++k) audible = first[k] != 0;
  EXPECT_TRUE(audible);
  EXPECT_EQ(hash, 0xAC263014BD95EE0ull) << "the mix changed: 0x" << std::hex << hash;
}

}  // namespace

namespace {

// A voice counts the instances made on it, through frees: a holder of an old pointer
// can tell its voice now belongs to another.
TEST_F(SoundTest, EveryInstanceMadeOnAVoiceCountsUp) {
  _Sample* s = makeSample(4, true);
  _SampleInstance* first = ovSoundCreateSampleInstance(s, 22050, -1, nullptr);
  ASSERT_NE(first, nullptr);
  const uint32_t made = first->creationCount;
  ovSoundStartSampleInstance(first);
  frame();
  ovSoundStopSampleInstance(first);
  frame();
  EXPECT_FALSE(first->status & INSTANCE_USED);
  EXPECT_EQ(first->creationCount, made) << "kept when freed";
  _SampleInstance* second = ovSoundCreateSampleInstance(s, 22050, -1, nullptr);
  // The freed voice is the first one free, so the same instance comes back; only the count tells
  // the two uses apart.
  ASSERT_EQ(second, first);
  EXPECT_EQ(second->creationCount, made + 1);
  ovSoundDestroySampleInstance(second);
}

}  // namespace

}  // namespace sound_test
