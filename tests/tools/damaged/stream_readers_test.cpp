// Damaged copies of a sound stream through the stream player's checks, and
// of "AUDIO\sound.txt" through its parser. A stream is played or refused with
// its line, the next entry then playing; the mixing values stay finite and in
// range whatever the text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/sound/sound_settings.h"
#include "platform/iop/iop_memory.h"
#include "platform/iop/sif_rpc.h"
#include "platform/kernel/bus.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/amm_stream.h"
#include "platform/spu/mix_clock.h"
#include "tests/game/sound/game_sound_fixture.h"
#include "tests/tools/damaged/damage.h"
#include "tools/qmbuild/common/sound_txt.h"
#include "tools/qmbuild/music/music.h"
#include "tools/qmbuild/music/stm_file.h"

namespace {

class DamagedStreamTest : public GameSoundTest {
 protected:
  // The player is reset and its log switched off before the base fixture tears down what lies
  // beneath.
  void TearDown() override {
    astmReset();
    astmKeepLog(false);
    GameSoundTest::TearDown();
  }
  // Mode 0 with no end callback makes the call wait for the server, so callers can pass the
  // address of a local request. No reply buffer is given.
  void call(int function, void* data, int bytes) {
    sceSifCallRpc(&client_, static_cast<uint32_t>(function), 0, data, bytes, nullptr, 0, nullptr, nullptr);
  }
  sceSifClientData client_{};
};

TEST_F(DamagedStreamTest, AStreamPlaysOrIsSkippedWithItsLine) {
  // The head of a generated song, two-thirds of a second.
  const qmbuild::MusicStream song = qmbuild::makeMusicStreams()[0];
  // This takes 30000 samples, so the song must hold at least that many.
  std::vector<int16_t> head(song.samples.begin(), song.samples.begin() + 2 * 15000);
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(qmbuild::writeStmFile(2, qmbuild::kMusicRate, head, good, &error)) << error;
  // G.STM stays intact for the whole sweep as the entry to fall back on; only D.STM is replaced
  // for each copy.
  disc_.add("AUDIO/G.STM", good);
  sceSifBindRpc(&client_, kAstmServerId, 0);
  ASSERT_NE(client_.serve, nullptr);
  // The table holds two names of 64 bytes, laid out like the array below, so entry 1 starts at
  // byte 64. Every playlist call refers to it, so it is freed only after the sweep.
  const uint32_t table = sceSifAllocIopHeap(2 * 64);
  char names[2][64] = {"cdrom0:\\AUDIO\\D.STM", "cdrom0:\\AUDIO\\G.STM"};
  ASSERT_TRUE(iopMemoryWrite(table, names, sizeof names));
  static _astmPlaylist info{};  // the player writes here: a console address
  int copies = 0, refused = 0;
  damage::forEachDamagedCopy(good, 44, 2048, 120, [&](const damage::Copy& c) {
    SCOPED_TRACE(c.name);
    ++copies;
    disc_.add("AUDIO/D.STM", c.bytes);
    disc_.mount();
    // Reset and clear come before the playlist call; a play line left from the previous copy would
    // otherwise make this one look played.
    astmReset();
    astmClearLog();
    astmKeepLog(true);
    _astmPlaylist list{2, table, 0, busAddr(&info)};
    call(kAstmPlaylist, &list, sizeof list);
    _astmVolumeRequest v{1.0f, 0.8f, {0, 0}};
    call(kAstmVolume, &v, sizeof v);
    std::vector<int16_t> mix(2 * 800, 0);
    // The mixed samples are not checked; the three rounds of 800 frames only drive the player on.
    for (int k = 0; k < 3; ++k) astmMixInto(mix.data(), 800);
    const AstmState s = astmState();
    EXPECT_TRUE(s.playing);
    bool played = false, named = false;
    for (const auto& line : astmLog()) {
      const std::string text(line.c_str());
      // Matching at position 0 makes this a prefix test, and the 0 is the entry number, so a play
      // line for entry 1 does not count.
      played = played || text.rfind("astm play 0 ", 0) == 0;
      named = named || text.find("D.STM: ") != std::string::npos;
    }
    if (!played) {
      ++refused;
      EXPECT_TRUE(named) << "a skipped stream has its line";
      EXPECT_EQ(s.entry, 1) << "and the next entry plays";
    }
    EXPECT_LE(s.maxAhead, kAstmRingBytes);
  });
  // The division is whole: 100 copies give 33, so at least 34 must be refused.
  EXPECT_GT(refused, copies / 3);
  sceSifFreeIopHeap(table);
}

TEST(DamagedSoundTxt, TheMixingValuesStayFiniteAndInRange) {
  const std::vector<uint8_t> good = qmbuild::soundTxtBytes();
  int copies = 0;
  damage::forEachDamagedCopy(good, 45, good.size(), 200, [&](const damage::Copy& c) {
    SCOPED_TRACE(c.name);
    ++copies;
    // Fresh settings for each copy keep values from an earlier text out of the checks; a field the
    // text leaves unset is checked with its default.
    SoundSettings s;
    // The length is passed because the copy has no terminating null.
    const int taken = soundSettingsParse(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size(), s);
    EXPECT_GE(taken, 0);
    EXPECT_LE(taken, 13);
    for (float v : {s.musicVol, s.sfxVol, s.engineVol, s.checkpointVol, s.collisionVol, s.landingVol, s.announcerVol,
                    s.crowdVol, s.announcerFreq, s.crowdFreq}) {
      EXPECT_TRUE(std::isfinite(v));
      EXPECT_GE(v, 0.0f);
      EXPECT_LE(v, 1.0f);
    }
    for (int limit : s.limits) {
      EXPECT_GE(limit, 0);
      EXPECT_LE(limit, 8);
    }
  });
  EXPECT_GT(copies, 100);
}

}  // namespace
