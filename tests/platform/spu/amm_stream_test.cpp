// The audio-memory module's stream player (server 2): header checks, reading
// ahead within the ring, resampling to 48 kHz, volume, pause, playlists that
// move on, loop and wrap, and shut-down.
#include "platform/spu/amm_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cdvd/cdvd.h"
#include "platform/iop/iop_memory.h"
#include "platform/iop/sif_rpc.h"
#include "platform/kernel/bus.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/mix_clock.h"
#include "platform/spu/sink.h"
#include "sound_fixture.h"
#include "tools/qmbuild/music/stm_file.h"

namespace {

// Keeps everything the mixer writes. A frame is a left and a right sample, so the vector grows by
// 2 * frames entries.
class CaptureSink : public AudioSink {
 public:
  void write(const int16_t* samples, int frames) override { data.insert(data.end(), samples, samples + 2 * frames); }
  std::vector<int16_t> data;
};

// A stereo sine of `hz` at `rate`, `frames` long, amplitude `amp`, starting at phase `start` frames.
std::vector<int16_t> sine(double hz, uint32_t rate, uint32_t frames, double amp = 16000.0, uint32_t start = 0) {
  std::vector<int16_t> s;
  for (uint32_t i = 0; i < frames; ++i) {
    const auto v = static_cast<int16_t>(std::lround(amp * std::sin(2.0 * M_PI * hz * (i + start) / rate)));
    s.push_back(v);
    s.push_back(v);
  }
  return s;
}

std::vector<uint8_t> stm(const std::vector<int16_t>& samples, uint32_t rate = 22050, int channels = 2) {
  std::vector<uint8_t> out;
  std::string error;
  // EXPECT rather than ASSERT, since a failed ASSERT returns without a value and can't be used in
  // a function that returns one.
  EXPECT_TRUE(qmbuild::writeStmFile(channels, rate, samples, out, &error)) << error;
  return out;
}

void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// The order matters: addStream for the files, then boot, which mounts the disc, then playlist,
// then play. The calls to the player bring no reply back here, so results are read from astmState,
// the log, the sink and the two records the player writes through bus addresses.
class StreamTest : public SoundProcessorTest {
 protected:
  void SetUp() override {
    SoundProcessorTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so the failure has to be
    // asked for here.
    if (HasFatalFailure()) return;
    astmReset();
    astmKeepLog(true);
    disc_.addText("SYSTEM/VDRN_AMM.IRX", "VDRN_AMM.IRX\n");
  }
  // Mounts the disc with the streams added so far and starts the player.
  void boot() {
    disc_.mount();
    ammRegisterModule();
    ASSERT_GT(sceSifLoadModule("cdrom0:\\SYSTEM\\VDRN_AMM.IRX", 0, nullptr), 0);
    sceSifBindRpc(&client_, kAstmServerId, 0);
    ASSERT_NE(client_.serve, nullptr);
    spuSetSink(&sink_);
    _astmInitData init{8, 0, 0x2000, busAddr(&notify_)};
    // A mark that is not zero, so the zero expected after the start call shows that the player
    // wrote to this record.
    notify_.bufferAddr = 77;
    call(kAstmStart, &init, sizeof init);
    EXPECT_EQ(notify_.bufferAddr, 0u);
    volume(1.0f);
  }
  void TearDown() override {
    // The player is shut down before its playlist blocks are freed and its state is reset.
    // Injected read errors are cleared too, or one left over could fail a read in a later test.
    call(kAstmShutdown, nullptr, 0);
    for (uint32_t b : blocks_) sceSifFreeIopHeap(b);
    astmReset();
    astmKeepLog(false);
    cdvdClearInjections();
    SoundProcessorTest::TearDown();
  }
  void call(int function, void* data, int bytes) {
    // boot may have failed before binding, and TearDown still comes through here; without a server
    // there is nothing to shut down.
    if (client_.serve == nullptr) return;
    sceSifCallRpc(&client_, static_cast<uint32_t>(function), 0, data, bytes, nullptr, 0, nullptr, nullptr);
  }
  void addStream(const std::string& name, const std::vector<uint8_t>& bytes) { disc_.add("AUDIO/" + name, bytes); }
  void playlist(const std::vector<std::string>& names) {
    // The name table is built on this side and copied to the IOP heap; the request carries the
    // count, the table's address there and the address of info_ for the player's answers.
    std::vector<_astmFileStreamRequest> table(names.size());
    for (size_t k = 0; k < names.size(); ++k) {
      std::memset(table[k].fname, 0, sizeof table[k].fname);
      std::strncpy(table[k].fname, names[k].c_str(), sizeof table[k].fname);
    }
    const auto bytes = static_cast<uint32_t>(table.size() * sizeof(_astmFileStreamRequest));
    const uint32_t block = sceSifAllocIopHeap(bytes);
    // Recorded before the write is asserted, so TearDown frees the block even if the write fails.
    blocks_.push_back(block);
    ASSERT_TRUE(iopMemoryWrite(block, table.data(), bytes));
    _astmPlaylist list{static_cast<uint32_t>(names.size()), block, 0, busAddr(&info_)};
    call(kAstmPlaylist, &list, sizeof list);
  }
  void volume(float music) {
    _astmVolumeRequest v{music, 0.8f, {0, 0}};
    call(kAstmVolume, &v, sizeof v);
  }
  // Command 1 selects the entry val; command 0 moves on by val entries, wrapping at the list's
  // end.
  void control(uint32_t cmd, uint32_t val) {
    _astmPlaylistCtl c{cmd, val, {0, 0}};
    call(kAstmControl, &c, sizeof c);
  }
  // Mixes `blanks` more vertical blanks (800 frames each) and returns their left channel.
  std::vector<int16_t> play(int blanks) {
    sink_.data.clear();
    pumpBlanks(blanks);
    spuCatchUp();
    std::vector<int16_t> left;
    for (size_t i = 0; i < sink_.data.size(); i += 2) left.push_back(sink_.data[i]);
    return left;
  }
  bool logged(const std::string& part) const {
    for (const auto& line : astmLog())
      if (std::string(line.c_str()).find(part) != std::string::npos) return true;
    return false;
  }

  sceSifClientData client_{};
  CaptureSink sink_;
  _anBufferInfo notify_{};
  // The player writes the entry count and the entry playing into this record, so it must live
  // until the shut-down.
  _astmPlaylist info_{};
  std::vector<uint32_t> blocks_;
};

// Compares count - 1 neighbouring pairs and treats 0 as positive. The caller keeps from + count
// within the size of v.
int signChanges(const std::vector<int16_t>& v, size_t from, size_t count) {
  int n = 0;
  for (size_t i = from + 1; i < from + count; ++i) n += (v[i - 1] < 0) != (v[i] < 0) ? 1 : 0;
  return n;
}

TEST_F(StreamTest, ASineIsResampledTo48kHzAndScaledByTheMusicVolume) {
  addStream("TONE.STM", stm(sine(1000.0, 22050, 22050)));
  boot();
  playlist({"cdrom0:\\AUDIO\\TONE.STM"});
  const std::vector<int16_t> full = play(10);
  ASSERT_EQ(full.size(), 8000u);
  // 480 frames at 48 kHz are 10 ms, ten periods of 1,000 Hz and so 20 sign changes; where the
  // window cuts the wave may add or cost one.
  for (size_t at : {480u, 2400u, 7000u}) EXPECT_NEAR(signChanges(full, at, 480), 20, 1) << at;
  const int16_t peak = *std::max_element(full.begin(), full.end());
  EXPECT_NEAR(peak, 16000, 200);

  // The same frames again (the list loaded anew starts the song from its first frame) at half volume.
  volume(0.5f);
  playlist({"cdrom0:\\AUDIO\\TONE.STM"});
  const std::vector<int16_t> half = play(10);
  ASSERT_EQ(half.size(), full.size());
  for (size_t i = 0; i < full.size(); ++i) ASSERT_NEAR(half[i], full[i] / 2.0, 1.0) << i;
  EXPECT_NEAR(signChanges(half, 480, 480), 20, 1);
  // A NaN fails every ordered comparison, so a clamp has to be written with it in mind; here it
  // must end as silence, like a negative volume.
  for (float v : {-1.0f, NAN}) {
    volume(v);
    EXPECT_EQ(astmState().musicVolume, 0.0f);
  }
  volume(3.0f);
  EXPECT_EQ(astmState().musicVolume, 1.0f);
}

TEST_F(StreamTest, PauseHoldsThePositionAndReadsStayWithinTheRing) {
  addStream("LONG.STM", stm(sine(300.0, 22050, 22050 * 10)));
  boot();
  playlist({"cdrom0:\\AUDIO\\LONG.STM"});
  play(30);
  const AstmState before = astmState();
  // Thirty blanks are 24,000 output frames, half a second, which is 11,025 frames of the 22,050 Hz
  // stream.
  EXPECT_GT(before.framesPlayed, 10000u);
  call(kAstmPause, nullptr, 0);
  const std::vector<int16_t> paused = play(30);
  EXPECT_TRUE(std::all_of(paused.begin(), paused.end(), [](int16_t s) { return s == 0; }));
  EXPECT_EQ(astmState().framesPlayed, before.framesPlayed);
  call(kAstmResume, nullptr, 0);
  play(30);
  const AstmState after = astmState();
  EXPECT_GT(after.framesPlayed, before.framesPlayed);
  EXPECT_LE(after.maxAhead, kAstmRingBytes);
  // The file holds 220,500 frames of 4 bytes, 882,000 in all. One second has been played, which
  // needs 88,200 bytes plus what lies ahead in the ring.
  EXPECT_LT(after.bytesRead, 22050u * 10 * 4) << "the stream is read as it plays, not whole";
}

TEST_F(StreamTest, SongsFollowEachOtherWithoutAJumpAndTheListWraps) {
  // One sine cut in two: the second song starts where the first ends.
  const std::vector<int16_t> all = sine(440.0, 22050, 4000);
  // Two samples make a frame, so A gets 1,500 frames and B 2,500. At 48 kHz they end at 1,500 *
  // 48000 / 22050 = 3,265 and 4,000 * 48000 / 22050 = 8,707.
  addStream("A.STM", stm(std::vector<int16_t>(all.begin(), all.begin() + 2 * 1500)));
  addStream("B.STM", stm(std::vector<int16_t>(all.begin() + 2 * 1500, all.end())));
  boot();
  playlist({"cdrom0:\\AUDIO\\A.STM", "cdrom0:\\AUDIO\\B.STM"});
  EXPECT_EQ(info_.nEntries, 2u);
  EXPECT_EQ(info_.nextEntry, 0u);
  const std::vector<int16_t> out = play(8);  // 6,400 frames: past A's 3,265 and into B
  EXPECT_EQ(info_.nextEntry, 1u) << "the entry playing reaches the caller's record";
  std::vector<int> steps;
  // The first 6,000 samples span the join at 3,265. In a plain sine the largest step is about 1.4
  // times the median one, so a limit of three times leaves room for interpolation but not for a
  // click.
  for (size_t i = 1; i < 6000; ++i) steps.push_back(std::abs(out[i] - out[i - 1]));
  std::vector<int> sorted = steps;
  std::sort(sorted.begin(), sorted.end());
  const int median = sorted[sorted.size() / 2];
  EXPECT_LE(*std::max_element(steps.begin(), steps.end()), 3 * median) << "no jump where the songs meet";
  play(3);  // 8,800 frames: past B's end at 8,707
  EXPECT_EQ(info_.nextEntry, 0u) << "after the last the list starts again";
}

TEST_F(StreamTest, DamagedOrMissingStreamsAreSkippedWithALine) {
  const std::vector<uint8_t> good = stm(sine(1000.0, 22050, 4000));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* line;
  };
  std::vector<Case> cases;
  auto damaged = [&](const char* name, auto change, const char* line) {
    std::vector<uint8_t> b = good;
    change(b);
    cases.push_back({name, b, line});
  };
  damaged("MAGIC.STM", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "not a stream");
  damaged("CHANNELS.STM", [](std::vector<uint8_t>& b) { put16(b, 4, 3); }, "channels not 1 or 2");
  damaged("RATE.STM", [](std::vector<uint8_t>& b) { put32(b, 8, 7999); }, "rate outside");
  // The stream has 4,000 frames, so a count of 4,001 claims one more than the file holds.
  damaged("FRAMES.STM", [](std::vector<uint8_t>& b) { put32(b, 12, 4001); }, "frames past the end");
  damaged("SHORT.STM", [](std::vector<uint8_t>& b) { b.resize(2047); }, "shorter than the header");
  for (const Case& c : cases) addStream(c.name, c.bytes);
  addStream("GOOD.STM", good);
  boot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    astmClearLog();
    const std::string name = std::string("cdrom0:\\AUDIO\\") + c.name;
    playlist({name, "cdrom0:\\AUDIO\\GOOD.STM"});
    EXPECT_TRUE(logged(name + ": " + c.line));
    EXPECT_EQ(astmState().entry, 1) << "the next entry plays";
    EXPECT_TRUE(astmState().playing);
  }
  astmClearLog();
  playlist({"cdrom0:\\AUDIO\\NONE.STM", "cdrom0:\\AUDIO\\GOOD.STM"});
  EXPECT_TRUE(logged("NONE.STM: no such stream"));
  EXPECT_EQ(astmState().entry, 1);

  // A read error while playing moves on as well.
  playlist({"cdrom0:\\AUDIO\\GOOD.STM", "cdrom0:\\AUDIO\\GOOD.STM"});
  // Refusing one read after the playlist call lets the song start and then fail while playing; the
  // second entry's reads work again. Both entries name the same file, so the entry number is what
  // shows the move.
  cdvdInjectReadRefusals(1);
  play(1);
  EXPECT_TRUE(logged("GOOD.STM: a read failed"));
  EXPECT_EQ(astmState().entry, 1);
}

TEST_F(StreamTest, NothingPlayableIsSilenceNotABusyLoop) {
  addStream("BAD.STM", std::vector<uint8_t>(100, 0));
  boot();
  // The list wraps, so a player that kept moving to the next entry without noticing that all had
  // failed would circle here without end.
  playlist({"cdrom0:\\AUDIO\\BAD.STM", "cdrom0:\\AUDIO\\MISSING.STM"});
  EXPECT_FALSE(astmState().playing);
  EXPECT_TRUE(logged("nothing in the playlist can be played"));
  const std::vector<int16_t> out = play(4);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(StreamTest, ListsAndControlsAtTheirEdges) {
  for (const char* n : {"S0.STM", "S1.STM", "S2.STM"}) addStream(n, stm(sine(500.0, 22050, 3000)));
  boot();
  playlist({"cdrom0:\\AUDIO\\S0.STM", "cdrom0:\\AUDIO\\S1.STM", "cdrom0:\\AUDIO\\S2.STM"});
  control(1, 2);
  EXPECT_EQ(info_.nextEntry, 2u);
  control(1, 3);
  EXPECT_TRUE(logged("song 3 is outside the playlist of 3"));
  EXPECT_EQ(info_.nextEntry, 2u) << "out of range: ignored";
  control(0, 2);
  EXPECT_EQ(info_.nextEntry, 1u) << "skip wraps modulo the count";
  // From entry 2 the skip of 2 gave (2 + 2) % 3 = 1. Now -1 arrives as the unsigned 4294967295, a
  // multiple of 3: reduced as an unsigned number it would leave the list at entry 1, so reaching 0
  // depends on the sign.
  control(0, static_cast<uint32_t>(-1));
  EXPECT_EQ(info_.nextEntry, 0u) << "a skip of -1 goes back";

  _astmPlaylist none{0, blocks_.back(), 0, busAddr(&info_)};
  call(kAstmPlaylist, &none, sizeof none);
  _astmPlaylist tooMany{65, blocks_.back(), 0, busAddr(&info_)};
  call(kAstmPlaylist, &tooMany, sizeof tooMany);
  EXPECT_TRUE(logged("a playlist of 0 names is refused"));
  EXPECT_TRUE(logged("a playlist of 65 names is refused"));
  EXPECT_EQ(astmState().entries, 3u) << "the playing list stays";

  // Shut down, then a new list plays without a new start.
  const uint32_t used = iopHeapUsedBytes();
  call(kAstmShutdown, nullptr, 0);
  EXPECT_FALSE(astmState().playing);
  // The playlist blocks stay allocated until TearDown, so the ring is the whole difference.
  EXPECT_EQ(iopHeapUsedBytes(), used - kAstmRingBytes) << "the ring is freed";
  playlist({"cdrom0:\\AUDIO\\S1.STM"});
  EXPECT_TRUE(astmState().playing);
  EXPECT_EQ(astmState().starts, 1);
  const std::vector<int16_t> out = play(6);  // a one-entry list loops: 4,800 output frames over a 6,530-frame song
  // The last 800 frames hold more than eight periods of 500 Hz, so a peak falls inside them if the
  // song still sounds.
  EXPECT_GT(*std::max_element(out.begin() + 4000, out.end()), 1000);
}

}  // namespace
