// The console sound view over the stream player: one start per run, the name
// table it sends, one I/O-processor block per list, the frame order of its
// render and update, and music that survives a view's destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/sound/sound_settings.h"
#include "platform/iop/iop_log.h"
#include "platform/iop/iop_memory.h"
#include "platform/kernel/bus.h"
#include "tests/game/sound/sound_object_fixture.h"
#include "tools/qmbuild/music/stm_file.h"

namespace {

// The player's state, the view's binding and initCount outlive a single view, so they are reset
// before a test and the first view built in it is the one that starts the player.
class ConsoleViewTest : public GameSoundTest {
 protected:
  void SetUp() override {
    GameSoundTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so the failure has to be
    // checked here before going on.
    if (HasFatalFailure()) return;
    astmReset();
    astmClearLog();
    astmKeepLog(true);
    CPS2SoundView::forgetBinding();
    CPS2SoundView::initCount = 0;
  }
  void TearDown() override {
    astmReset();
    astmKeepLog(false);
    CPS2SoundView::forgetBinding();
    GameSoundTest::TearDown();
  }
  // Counts the log lines that are exactly "astm 0", the player's start call. SetUp clears the log
  // and keeps it on, so the count covers the current test.
  static int starts() {
    int n = 0;
    for (const auto& line : astmLog()) n += std::string(line.c_str()) == "astm 0";
    return n;
  }
};

TEST_F(ConsoleViewTest, TheFirstViewStartsThePlayerAndLaterOnesOnlyCount) {
  {
    // A value that cannot be mistaken for the expected 0, so the check at the end of this block
    // proves that starting the player cleared the field.
    CPS2SoundView::nextTransferDest.bufferAddr = 0xDEADBEEF;
    std::vector<std::string> iop;
    // The sink is a plain function pointer, so the lambda captures nothing and gets the vector
    // through its user argument. The sink is taken away again before the vector goes out of scope.
    iopSetLogSink([](const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); },
                  &iop);
    CPS2SoundView first(nullptr);
    CPS2SoundView second(nullptr);
    iopSetLogSink(nullptr, nullptr);
    EXPECT_EQ(CPS2SoundView::initCount, 2);
    EXPECT_EQ(starts(), 1);
    EXPECT_EQ(std::count(iop.begin(), iop.end(), "iop bind 0x00000002 1"), 1) << "one bind";
    // The start record: twice the view's one-stream output buffer of 4 bytes, 0x2000 out, and
    // where the player writes its buffer address (none: it mixes on the I/O processor).
    EXPECT_EQ(first.outputBuffer.len, 4);
    EXPECT_EQ(first.outputBuffer.nStreams, 1);
    EXPECT_NE(first.outputBuffer.data[0], nullptr);
    const _astmInitData start = astmState().start;
    EXPECT_EQ(start.inSize, 8u);
    EXPECT_EQ(start.outSize, 0x2000u);
    EXPECT_EQ(start.eeNotifyAddr, busAddr(&CPS2SoundView::nextTransferDest));
    EXPECT_EQ(CPS2SoundView::nextTransferDest.bufferAddr, 0u);
  }
  CPS2SoundView third(nullptr);
  // Two views were counted and destroyed, and the third makes 3: destruction does not lower the
  // count. If it did, the count would be back at 0 here and the player would be started a second
  // time.
  EXPECT_EQ(CPS2SoundView::initCount, 3);
  EXPECT_EQ(starts(), 1) << "no second start after the views' shut-downs";
}

TEST_F(ConsoleViewTest, TheNameTableHoldsSixtyFourBytesPerEntry) {
  CPS2SoundView view(nullptr);
  const std::string longName(70, 'Q');
  std::vector<std::string> names;
  for (int k = 0; k < 9; ++k) names.push_back("cdrom0:\\AUDIO\\S" + std::to_string(k) + ".STM");
  // The long name goes in before the pointers are collected, since replacing a string can move its
  // characters and leave an old pointer dangling.
  names[4] = longName;
  std::vector<const char*> pointers;
  for (const std::string& n : names) pointers.push_back(n.c_str());
  view.setPlaylist(9, pointers.data());
  ASSERT_NE(view.playlistBlock, 0u);
  // Entry k starts at k * 64, so the table takes 576 bytes, the long name fills bytes 256 to 319
  // and the last name starts at 512.
  const auto* table = static_cast<const char*>(iopMemoryPtr(view.playlistBlock, 9 * 64));
  ASSERT_NE(table, nullptr);
  // The full entry has no terminator, so its length must be given; reading it as a C string would
  // run on into entry 5.
  EXPECT_EQ(std::string(table + 4 * 64, 64), longName.substr(0, 64)) << "cut at 64 bytes with no zero";
  EXPECT_STREQ(table + 8 * 64, "cdrom0:\\AUDIO\\S8.STM");
  EXPECT_EQ(view.playlistGetSong(), 0) << "what the player wrote: none of the songs is on the disc";
  EXPECT_EQ(astmState().entries, 9u);
}

TEST_F(ConsoleViewTest, ListsKeepOneBlockAndTheViewGivesItBack) {
  const uint32_t before = iopHeapUsedBytes();
  const int blocksBefore = iopHeapBlockCount();
  {
    CPS2SoundView view(nullptr);
    const char* names[] = {"cdrom0:\\AUDIO\\A.STM", "cdrom0:\\AUDIO\\B.STM"};
    view.setPlaylist(2, names);
    // The baseline is taken after the first list, when the view already holds its block. At 64
    // bytes per name, a block lost per call would add at least 128000 bytes over the loop.
    const uint32_t afterFirst = iopHeapUsedBytes();
    for (int k = 0; k < 1000; ++k) view.setPlaylist(2, names);
    EXPECT_EQ(iopHeapUsedBytes(), afterFirst);
  }
  EXPECT_EQ(iopHeapUsedBytes(), before);
  EXPECT_EQ(iopHeapBlockCount(), blocksBefore);
}

TEST_F(ConsoleViewTest, ANewViewsListPlaysAfterAnotherViewIsGone) {
  std::vector<int16_t> tone;
  // A square wave with a period of 100 samples: 220.5 Hz at 22050 samples a second, and 4000
  // samples last about 0.18 s.
  for (int i = 0; i < 4000; ++i) tone.push_back(static_cast<int16_t>(i % 100 < 50 ? 4000 : -4000));
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(qmbuild::writeStmFile(1, 22050, tone, bytes, &error)) << error;
  disc_.add("AUDIO/MENUTUNE.STM", bytes);
  disc_.mount();
  const char* menu[] = {"cdrom0:\\AUDIO\\MENUTUNE.STM"};
  {
    CPS2SoundView race(nullptr);
    race.setPlaylist(1, menu);
    EXPECT_TRUE(astmState().playing);
  }
  EXPECT_FALSE(astmState().playing) << "the view's destruction stops the streams";
  // This view is built after the race's view stopped the streams. It has to get its list playing
  // without a new start of the player, which the count of 1 below confirms.
  CPS2SoundView frontEnd(nullptr);
  frontEnd.setPlaylist(1, menu);
  frontEnd.setVolume(0.7f, 0.8f);
  EXPECT_TRUE(astmState().playing);
  EXPECT_FLOAT_EQ(astmState().musicVolume, 0.7f);
  EXPECT_EQ(starts(), 1);
  frontEnd.pauseMusic(true);
  EXPECT_TRUE(astmState().paused);
  frontEnd.pauseMusic(false);
  EXPECT_FALSE(astmState().paused);
}

// The frame order: render walks the objects, then maintenance, the mixers' mix and the
// manager's cleanup; update walks the objects, then prepare and the manager's fetches.
class OrderMixer : public CMixer {
 public:
  // The mixer holds the manager to look at its request queue at the moment it is called. That
  // places the mixer's calls relative to the manager's work, which writes nothing to this log
  // itself.
  OrderMixer(std::vector<std::string>* log, CPS2AudioMemoryManager* amm) : CMixer(8, 7), log_(log), amm_(amm) {}
  void prepare() override {
    log_->push_back(amm_->requests.empty() ? "prepare (no fetch)" : "prepare (fetch queued)");
    CMixer::prepare();
  }
  void mix() override {
    log_->push_back(amm_->requests.empty() ? "mix (nothing queued)" : "mix (fetch kept)");
    CMixer::mix();
  }

 private:
  std::vector<std::string>* log_;
  CPS2AudioMemoryManager* amm_;
};

class OrderObject : public CSoundObject {
 public:
  OrderObject(std::vector<std::string>* log, CPS2AudioMemoryManager* amm, int soundId)
      : CSoundObject(-2, 1, 0), log_(log), amm_(amm), soundId_(soundId) {}
  void render(CSoundView*) override { log_->push_back("object render"); }
  void update(CSoundView*, float) override {
    log_->push_back("object update");
    // Queues a fetch during the object walk, so a prepare that ran before the objects would find
    // the queue empty and log the other text.
    amm_->fetchIntoBuffer(soundId_, buffer_, 0, 64);
  }
  CSoundReader* getCurrentSound(CModelObject*) override { return nullptr; }

 private:
  std::vector<std::string>* log_;
  CPS2AudioMemoryManager* amm_;
  int soundId_;
  // Twice the 64 bytes fetched, which leaves room for the pads around them.
  CAudioBuffer buffer_{128, 1};
};

TEST_F(ConsoleViewTest, RenderAndUpdateRunInTheFrameOrderAndAPausedRaceSkipsTheUpdate) {
  const uint32_t block = sceSifAllocIopHeap(256);
  auto* kept = new CSoundStorage();
  kept->pSound = block;
  // With 0x40 the data is in I/O-processor memory, so the fetch needs a list sent to the module
  // and appears in the call log.
  kept->soundFlags = 0x40 | 7;
  const int keptId = soundStore().add(kept);
  CPS2AudioMemoryManager amm;
  std::vector<std::string> log;
  OrderMixer mixer(&log, &amm);
  // Declared after the manager, the log and the mixer, so it is destroyed before them and does not
  // outlive the pointers it holds.
  CPS2SoundView view(&amm);
  view.addMixer(&mixer);
  view.insertObject(new OrderObject(&log, &amm, keptId));
  ammClearCallLog();
  // The update comes first because its fetch must still be queued when the following render mixes:
  // sending a request does not remove it, the cleanup after the mix does.
  view.update(0.1f);
  EXPECT_EQ(ammCallLog().size(), 1u) << "the fetch is sent at the end of the update";
  view.render();
  const std::vector<std::string> expected = {"object update", "prepare (fetch queued)", "object render",
                                             "mix (fetch kept)"};
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(amm.requests.empty()) << "the render forgets the fetches after the mix";
  sceSifFreeIopHeap(block);
}

// --- the mixing values of "AUDIO\sound.txt" ---

TEST(SoundSettings, ValuesReplaceTheirDefaultsAndBadOnesKeepThem) {
  struct Case {
    const char* text;
    int taken;
    float music, sfx, crowdFreq;
    int limit1, limit3;
  };
  // A refused token still uses up its position, so the values after it keep their places: "x"
  // costs one of 13 and gives 12. Values out of range are clamped and counted: in the fourth text
  // nan and inf are refused, leaving 11, while 7.5 becomes 1.0, 12 becomes 8 and -3 becomes 0. A
  // limit must be a whole number, so 2.5 is refused and the default of 3 stays.
  const Case cases[] = {
      {"1.0 0.8 0.8 0.8 0.8 0.8 0.9 0.6 0.002 0.01 3 2 3", 13, 1.0f, 0.8f, 0.01f, 3, 3},
      {"0.5 0.5", 2, 0.5f, 0.5f, 0.01f, 3, 3},
      {"0.3 x 0.8 0.8 0.8 0.8 0.9 0.6 0.002 0.05 4 2 5", 12, 0.3f, 0.8f, 0.05f, 4, 5},
      {"nan inf 0.8 0.8 0.8 0.8 0.9 0.6 0.002 7.5 12 2 -3", 11, 1.0f, 0.8f, 1.0f, 8, 0},
      {"", 0, 1.0f, 0.8f, 0.01f, 3, 3},
      {"0.9\n0.7\t0.8 0.8 0.8 0.8 0.9 0.6 0.002 0.01 3 2 2.5", 12, 0.9f, 0.7f, 0.01f, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SoundSettings s;
    EXPECT_EQ(soundSettingsParse(c.text, std::strlen(c.text), s), c.taken);
    EXPECT_FLOAT_EQ(s.musicVol, c.music);
    EXPECT_FLOAT_EQ(s.sfxVol, c.sfx);
    EXPECT_FLOAT_EQ(s.crowdFreq, c.crowdFreq);
    EXPECT_EQ(s.limits[0], c.limit1);
    EXPECT_EQ(s.limits[2], c.limit3);
  }
  // Only the first 256 bytes count.
  std::string padded(251, ' ');
  padded += "0.25 0.5";
  SoundSettings s;
  EXPECT_EQ(soundSettingsParse(padded.c_str(), padded.size(), s), 1);
  EXPECT_FLOAT_EQ(s.musicVol, 0.25f);
  EXPECT_FLOAT_EQ(s.sfxVol, 0.8f);
}

TEST(SoundSettings, ThePlayersVolumesScaleTheirOwnValues) {
  SoundSettings s;
  // The first factor goes to the effects, 0.8 * 0.5 = 0.4, and the last to the music, 1.0 * 0.1 =
  // 0.1. The limits, like the odds, are left as they were.
  soundSettingsScale(s, 0.5f, 0.25f, 0.1f);
  EXPECT_FLOAT_EQ(s.musicVol, 0.1f);
  EXPECT_FLOAT_EQ(s.sfxVol, 0.4f);
  EXPECT_FLOAT_EQ(s.engineVol, 0.2f);
  EXPECT_FLOAT_EQ(s.crowdVol, 0.3f);
  EXPECT_FLOAT_EQ(s.crowdFreq, 0.01f) << "odds are not volumes";
  EXPECT_EQ(s.limits[1], 2);
}

}  // namespace
