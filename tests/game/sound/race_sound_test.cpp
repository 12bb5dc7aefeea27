// The race's sound set-up on the generated tracks: the mixing values scaled
// by the options, music or ambience, each racer's sound objects (more for
// the human than for a computer rider), the stadium's crowd and announcer,
// and a teardown that gives the I/O processor's memory back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/bike/phys_bike.h"
#include "game/race/game_end.h"
#include "game/race/game_start.h"
#include "game/race/hud.h"
#include "game/race/pause_menu.h"
#include "game/render/racer_views.h"
#include "game/render/view_3d.h"
#include "game/sound/audio_memory_manager.h"
#include "game/sound/complex_sound_reader.h"
#include "game/sound/console_sound_view.h"
#include "game/sound/engine_sounds.h"
#include "game/sound/event_sounds.h"
#include "game/sound/mixer.h"
#include "game/sound/ovra_sound_reader.h"
#include "game/sound/sound_view.h"
#include "game/sound/stereo_sound_reader.h"
#include "platform/cdvd/cdvd.h"
#include "platform/iop/iop_memory.h"
#include "platform/kernel/vblank.h"
#include "platform/pad/libpad.h"
#include "platform/spu/amm_stream.h"
#include "platform/spu/amm_transfer.h"
#include "platform/spu/mix_clock.h"
#include "platform/spu/sink.h"
#include "tests/game/race/race_fixture.h"
#include "tools/qmbuild/sound/engine_sounds.h"

namespace {

class RaceSound : public race_test::RaceTest {
 protected:
  // The fixture's boot loaded the audio-memory module; its servers answer from the first view on.
  static void SetUpTestSuite() {
    race_test::RaceTest::SetUpTestSuite();
    CPS2AudioMemoryManager::forgetBinding();
    CPS2SoundView::forgetBinding();
  }
  void TearDown() override {
    spuSetSink(nullptr);
    padSetSource(nullptr);
    race_test::RaceTest::TearDown();
  }
  // Leaves only the start lights, the rider views (they pose the riders) and the screens in the
  // player's view and returns the whole list, which the test puts back before the race ends: the
  // sound never reads the pictures, and drawing the track and the bikes is most of a picture's
  // time under the sanitizers.
  static std::vector<CViewObject<C3DView>*> drawOnlyScreens() {
    std::vector<CViewObject<C3DView>*>& drawn = CQmGame::view[0]->_objects;
    const std::vector<CViewObject<C3DView>*> all = drawn;
    drawn.erase(std::remove_if(drawn.begin(), drawn.end(),
                               [](CViewObject<C3DView>* o) {
                                 return dynamic_cast<CGameStart*>(o) == nullptr &&
                                        dynamic_cast<CRiderView*>(o) == nullptr && dynamic_cast<CHud*>(o) == nullptr &&
                                        dynamic_cast<CPauseMenu*>(o) == nullptr && dynamic_cast<CGameEnd*>(o) == nullptr;
                               }),
                drawn.end());
    return all;
  }
};

// The sound processor's output from when it starts listening: 48 kHz stereo frames.
class MixRecorder : public AudioSink {
 public:
  void start() {
    spuCatchUp();
    firstBlank = spuMixedBlanks();
    spuSetSink(this);
  }
  void stop() {
    spuCatchUp();
    spuSetSink(nullptr);
  }
  void write(const int16_t* s, int frames) override { samples.insert(samples.end(), s, s + 2 * frames); }
  size_t frames() const { return samples.size() / 2; }
  // RMS of frames [from, from + count) over both channels, in dBFS (-200 for silence).
  double dbfs(size_t from, size_t count) const {
    double sum = 0.0;
    for (size_t i = 2 * from; i < 2 * (from + count); ++i) sum += double(samples[i]) * samples[i];
    const double rms = std::sqrt(sum / double(2 * count)) / 32768.0;
    return rms > 0.0 ? 20.0 * std::log10(rms) : -200.0;
  }
  uint64_t firstBlank = 0;
  std::vector<int16_t> samples;
};

// Pad 0 as the idle source leaves it (analog, pressure, plugged), with the throttle (cross) held on demand.
class ThrottlePad : public PadSource {
 public:
  PadSample sample(uint64_t, int pad) override {
    PadSample s;
    if (pad != 0) return s;
    s.connected = s.analog = s.pressure = true;
    if (throttle) {
      s.buttons = kPadCross;
      s.pressures[6] = 255;
    }
    return s;
  }
  bool throttle = false;
};

// The mix's content below 500 Hz as one channel: (left + right) / 2 through an eighth-order
// Butterworth low-pass (four biquads), so that the start tones (880 Hz) stand 40 dB down.
std::vector<double> belowFiveHundredHz(const std::vector<int16_t>& s) {
  std::vector<double> x(s.size() / 2);
  for (size_t f = 0; f < x.size(); ++f) x[f] = (double(s[2 * f]) + s[2 * f + 1]) / 2.0;
  const double w = 2.0 * 3.141592653589793 * 500.0 / 48000.0;
  for (double q : {0.5098, 0.6013, 0.9000, 2.5629}) {
    const double alpha = std::sin(w) / (2.0 * q), c = std::cos(w), a0 = 1.0 + alpha;
    const double b0 = (1.0 - c) / 2.0 / a0, b1 = (1.0 - c) / a0, b2 = b0, a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (double& v : x) {
      const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = v;
      y2 = y1;
      y1 = y;
      v = y;
    }
  }
  return x;
}

// RMS of x[from, from + count) in dBFS (-200 for silence).
double dbfs(const std::vector<double>& x, size_t from, size_t count) {
  double sum = 0.0;
  for (size_t i = from; i < from + count; ++i) sum += x[i] * x[i];
  const double rms = std::sqrt(sum / double(count)) / 32768.0;
  return rms > 0.0 ? 20.0 * std::log10(rms) : -200.0;
}

// The fundamental in Hz (30-500) of x[from, from + count) at 48 kHz: on every fourth sample, the
// lag where the cumulative-mean-normalised difference first dips under 0.15 (its smallest value
// when it never does).
double fundamental(const std::vector<double>& all, size_t from, size_t count) {
  std::vector<double> x;
  for (size_t f = from; f < from + count; f += 4) x.push_back(all[f]);
  constexpr int kRate = 12000, kMinLag = kRate / 500, kMaxLag = kRate / 30;
  if (x.size() < 2 * size_t{kMaxLag}) return 0.0;
  const size_t n = x.size() - kMaxLag;
  std::vector<double> d(kMaxLag + 1, 0.0), cmnd(kMaxLag + 1, 1.0);
  double running = 0.0;
  for (int lag = 1; lag <= kMaxLag; ++lag) {
    for (size_t i = 0; i < n; ++i) d[lag] += (x[i] - x[i + lag]) * (x[i] - x[i + lag]);
    running += d[lag];
    cmnd[lag] = running > 0.0 ? d[lag] * lag / running : 1.0;
  }
  int best = kMinLag;
  for (int lag = kMinLag; lag <= kMaxLag; ++lag) {
    if (cmnd[lag] < 0.15) {
      while (lag < kMaxLag && cmnd[lag + 1] < cmnd[lag]) ++lag;
      best = lag;
      break;
    }
    if (cmnd[lag] < cmnd[best]) best = lag;
  }
  return double(kRate) / best;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

int count(const std::vector<std::string>& log, const std::string& prefix) {
  return static_cast<int>(
      std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

TEST_F(RaceSound, TheStadiumRaceSetsItsVolumesMusicAndEveryRacersSounds) {
  gameOptions.soundVolume = 0.5f;
  gameOptions.engineVolume = 0.25f;
  gameOptions.musicVolume = 0.8f;
  CQmGame& game = build();
  ASSERT_EQ(game.fault, nullptr);
  const std::vector<std::string>& log = CQmGame::sndView->log;
  // "1.0 0.8 0.8 0.8 0.8 0.8 0.9 0.6 0.002 0.01 3 2 3" times the options.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "addMixer");
  EXPECT_EQ(log[1], "setVolume 0.80 0.40") << "music x 0.8, effects x 0.5";
  EXPECT_EQ(count(log, "insertObject CRandomSound -2 volume 0.45"), 1) << "the announcer";
  EXPECT_EQ(count(log, "insertObject CRandomSound -2 volume 0.30"), 1) << "the crowd";
  EXPECT_EQ(count(log, "insertObject CAmbientSound "), 1) << "the track's loudspeaker stack";
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) {
                            return l.rfind("insertObject CAmbientSound ", 0) == 0 && l.find(" volume 0.40") != std::string::npos;
                          }),
            1)
      << "at the effects volume";
  EXPECT_EQ(count(log, "setPlaylist 9 cdrom0:\\AUDIO\\QUARLEN.STM"), 1);
  EXPECT_EQ(count(log, "playlistSetSong "), 1);
  EXPECT_EQ(count(log, "setVolume 0.64 0.80"), 1) << "the music volume applied a second time";
  EXPECT_EQ(CQmGame::pcmMixer->soundGroupLimits[1], 3);
  EXPECT_EQ(CQmGame::pcmMixer->soundGroupLimits[2], 2);
  EXPECT_EQ(CQmGame::pcmMixer->soundGroupLimits[3], 3);

  // One human and seven computer riders: 15 objects for the human, 8 for each of the others.
  const int engines = count(log, "insertObject C125ccEngineSoundObject") +
                      count(log, "insertObject C250ccEngineSoundObject") +
                      count(log, "insertObject C400ccEngineSoundObject");
  EXPECT_EQ(engines, 8);
  // Each bike's engine class by its acceleration rating: 1 the 125cc, 2 the 250cc, 3 the 400cc.
  std::set<int> classes;
  for (uint32_t i = 0; i < CQmGame::numOfTotalRacers; ++i) {
    const int rating = CQmGame::bike[i]->bikeAttributes.acceleration;
    classes.insert(rating);
    const char* name = rating == 1 ? "C125ccEngineSoundObject" : rating == 2 ? "C250ccEngineSoundObject" : "C400ccEngineSoundObject";
    EXPECT_EQ(count(log, "insertObject " + std::string(name) + " " + std::to_string(CQmGame::bikeId[i]) + " "), 1)
        << "racer " << i << ", rating " << rating;
  }
  EXPECT_GE(classes.size(), 2u) << "the field rides more than one class";
  EXPECT_EQ(count(log, "insertObject CEngine"), 0);
  EXPECT_EQ(count(log, "insertObject CRiderCollisionSound"), 8);
  EXPECT_EQ(count(log, "insertObject CBrakingSound"), 1) << "cues are the human's only";
  EXPECT_EQ(count(log, "insertObject CBikeStateSound"), 7 * 4 + 10);
  EXPECT_EQ(count(log, "insertObject CRiderCollisionSound " + std::to_string(game.riderId[0])), 1)
      << "the rider-ground sound is on the rider model";
  const std::string engineVolume = " volume 0.20";  // 0.8 x 0.25
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [&](const std::string& l) {
                            return l.find("ccEngineSoundObject") != std::string::npos &&
                                   l.find(engineVolume) != std::string::npos;
                          }),
            8);
  run(20);
}

TEST_F(RaceSound, MusicTurnedDownPlaysTheAmbienceAndRacesGiveTheIoMemoryBack) {
  gameOptions.musicVolume = 0.0f;
  world("o01.bin", TRACKTYPE_OUTDOOR);
  const int blocks = iopHeapBlockCount();
  const uint32_t bytes = iopHeapUsedBytes();
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    CQmGame& game = build();
    ASSERT_EQ(game.fault, nullptr);
    const std::vector<std::string>& log = CQmGame::sndView->log;
    EXPECT_EQ(count(log, "setPlaylist 1 cdrom0:\\AUDIO\\DAYTIME1.STM"), 1);
    EXPECT_EQ(count(log, "setVolume 0.80 0.80"), 1) << "the ambience at the effects volume";
    EXPECT_EQ(count(log, "insertObject CRandomSound"), 0) << "no crowd outdoors";
    run(10);
    race.reset();
    EXPECT_EQ(iopHeapBlockCount(), blocks);
    EXPECT_EQ(iopHeapUsedBytes(), bytes);
  }
}

// The race's playlist reaches the disc's stream player: the song the race chose plays, the view
// reads it back, and the mix carries it at the music volume.
TEST_F(RaceSound, TheRaceMusicPlaysFromTheStreamPlayer) {
  gameOptions.soundVolume = 0.0f;
  gameOptions.engineVolume = 0.0f;
  gameOptions.musicVolume = 0.8f;
  astmClearLog();
  astmKeepLog(true);
  CQmGame& game = build();
  ASSERT_EQ(game.fault, nullptr);
  const int song = CQmGame::sndView->song;
  const AstmState player = astmState();
  EXPECT_TRUE(player.playing);
  EXPECT_EQ(player.entries, 9u);
  EXPECT_EQ(player.entry, song);
  EXPECT_FLOAT_EQ(player.musicVolume, 0.64f) << "the music volume applied twice";
  EXPECT_EQ(CQmGame::sndView->playlistGetSong(), song);
  const std::string playing = "astm play " + std::to_string(song) + " " + CQmGame::sndView->playlist[size_t(song)];
  EXPECT_EQ(std::count(astmLog().begin(), astmLog().end(), HostString(playing.c_str())), 1) << playing;
  astmKeepLog(false);

  MixRecorder mix;
  mix.start();
  run(60);
  mix.stop();
  ASSERT_GE(mix.frames(), 72000u) << "two seconds of pictures";
  const double expected = double(mix.frames()) * 22050.0 / 48000.0;
  EXPECT_NEAR(double(astmState().framesPlayed), expected, expected * 0.02) << "the song plays at its own rate";
  EXPECT_EQ(astmState().entry, song);
  EXPECT_GT(mix.dbfs(mix.frames() - 48000, 48000), -36.0) << "the last second sounds";
}

// The engine of a lone rider on o01, only the engine volume up, heard below 500 Hz in quarter
// seconds: idling on the grid at the class's idle note, climbing when the throttle opens after
// the gate, then holding its revs well above idle and louder.
TEST_F(RaceSound, TheEngineIdlesThenClimbsWithTheThrottleAndHoldsItsRevs) {
  world("o01.bin", TRACKTYPE_OUTDOOR);
  gameOptions.cpuRiders = 0;
  gameOptions.soundVolume = 0.0f;
  gameOptions.engineVolume = 0.8f;
  gameOptions.musicVolume = 0.0f;
  ThrottlePad pad;
  padSetSource(&pad);
  CQmGame& game = build();
  ASSERT_EQ(game.fault, nullptr);
  ASSERT_NE(game.bike_snd, nullptr);
  const std::string engine = game.bike_snd->className();
  double idleHz = 0.0;
  for (const EngineClass& c : kEngineClasses)
    if (engine == std::string("C") + c.name + "ccEngineSoundObject") idleHz = c.idleHz;
  ASSERT_GT(idleHz, 0.0) << engine;

  const std::vector<CViewObject<C3DView>*> all = drawOnlyScreens();
  MixRecorder mix;
  mix.start();
  constexpr int kPictures = 450, kThrottle = 175;
  std::vector<uint64_t> blankAt(kPictures + 2, 0);
  int gate = 0;
  for (int p = 1; p <= kPictures; ++p) {
    pad.throttle = p >= kThrottle;
    blankAt[size_t(p)] = kernelVblankCount();
    ASSERT_EQ(game.updateGame(), 0u) << p;
    if (gate == 0 && CQmGame::gameStart->gameStartData.gameStarted != 0) gate = p;

  }
  blankAt[kPictures + 1] = kernelVblankCount();
  mix.stop();
  CQmGame::view[0]->_objects = all;
  ASSERT_GT(gate, 100);
  ASSERT_LT(gate, kThrottle) << "the throttle opens after the gate";

  // Quarter-second windows by the pictures they fall in.
  constexpr size_t kWindow = 12000;
  auto pictureAt = [&](uint64_t frame) {
    const uint64_t blank = mix.firstBlank + frame / 800;
    int p = 0;
    while (p + 1 <= kPictures + 1 && blankAt[size_t(p + 1)] <= blank) ++p;
    return p;
  };
  struct Window {
    double hz, dbfs;
  };
  const std::vector<double> low = belowFiveHundredHz(mix.samples);
  auto windows = [&](int first, int last) {
    std::vector<Window> out;
    for (size_t w = 0; (w + 1) * kWindow <= mix.frames(); ++w)
      if (pictureAt(w * kWindow) >= first && pictureAt((w + 1) * kWindow - 1) <= last)
        out.push_back({fundamental(low, w * kWindow, kWindow), dbfs(low, w * kWindow, kWindow)});
    return out;
  };
  const std::vector<Window> idle = windows(90, 150), climb = windows(175, 215), revs = windows(235, 445);
  ASSERT_GE(idle.size(), 7u);
  ASSERT_GE(climb.size(), 4u);
  ASSERT_GE(revs.size(), 25u);
  std::vector<double> idleHzs, idleDb, revHzs, revDb;
  for (const Window& w : idle) {
    EXPECT_NEAR(w.hz, idleHz, idleHz * 0.10) << engine << " idling";
    idleHzs.push_back(w.hz);
    idleDb.push_back(w.dbfs);
  }
  for (size_t k = 1; k < climb.size(); ++k)
    EXPECT_GE(climb[k].hz, climb[k - 1].hz * 0.95) << "window " << k << " of the climb";
  for (const Window& w : revs) {
    revHzs.push_back(w.hz);
    revDb.push_back(w.dbfs);
  }
  EXPECT_GE(median(revHzs), 3.0 * median(idleHzs));
  EXPECT_GE(median(revDb), median(idleDb) + 4.0);
}

// Readers of one sound object that hold a sample-layer voice: each counts once, whatever its
// voices (a stereo pair has two).
int voices(CSoundReader* r) {
  if (r == nullptr) return 0;
  if (auto* o = dynamic_cast<COvraSoundReader*>(r)) {
    const _SampleInstance* i = o->instance;
    return i != nullptr && (i->status & INSTANCE_USED) && i->creationCount == o->instanceCreation ? 1 : 0;
  }
  int n = 0;
  if (auto* s = dynamic_cast<CStereoSoundReader*>(r)) n = voices(s->left) + voices(s->right);
  if (auto* c = dynamic_cast<CComplexSoundReader*>(r))
    for (CSoundReader* sub : c->sounds) n += voices(sub);
  return n;
}
std::vector<CSoundReader*> readersOf(CViewObject<CSoundView>* object) {
  if (auto* e = dynamic_cast<CBikeSoundObject*>(object))
    return {&e->toIdle, &e->toMax, &e->toMaxShort, &e->inAir, &e->revs};
  if (auto* t = dynamic_cast<CTriggeredSound*>(object)) return {t->snd};
  if (auto* c = dynamic_cast<CCollisionSound*>(object)) return {c->current};
  if (auto* a = dynamic_cast<CAmbientSound*>(object)) return {a->snd};
  return {};
}

// A minute of the stadium with seven computer riders: no group ever sounds through more readers
// than its channel limit (engines 3, crashes and landings 2, cues, ambience and crowd 3), and the
// crowd cheers again and again.
TEST_F(RaceSound, AMinuteInTheStadiumKeepsEachGroupWithinItsChannelsAndTheCrowdCheers) {
  CQmGame& game = build();
  ASSERT_EQ(game.fault, nullptr);
  CRandomSound* crowd = nullptr;
  for (CViewObject<CSoundView>* o : CQmGame::sndView->_objects)
    if (auto* r = dynamic_cast<CRandomSound*>(o); r != nullptr && r->panVariation < 0.5f) crowd = r;
  ASSERT_NE(crowd, nullptr);
  const std::map<int, int> limits = {{1, 3}, {2, 2}, {3, 3}};
  std::map<int, int> most;
  const std::vector<CViewObject<C3DView>*> all = drawOnlyScreens();
  for (int p = 1; p <= 1800; ++p) {
    ASSERT_EQ(game.updateGame(), 0u) << p;
    std::map<int, int> sounding;
    for (CViewObject<CSoundView>* o : CQmGame::sndView->_objects) {
      auto* object = dynamic_cast<CSoundObject*>(o);
      if (object == nullptr) continue;
      for (CSoundReader* r : readersOf(o)) sounding[object->group] += voices(r) > 0 ? 1 : 0;
    }
    for (const auto& [group, n] : sounding) {
      most[group] = std::max(most[group], n);
      ASSERT_LE(n, limits.count(group) ? limits.at(group) : 0) << "group " << group << " at picture " << p;
    }
  }
  CQmGame::view[0]->_objects = all;
  EXPECT_EQ(most[1], 3) << "the engines fill their channels";
  EXPECT_GE(crowd->firings, 5u);
}

// The build's disc with "AUDIO\sound.txt" left out, or replaced by `text`: every other file is a
// link to the build's own. The disc is the build's again when it goes.
class DiscWithSoundText {
 public:
  explicit DiscWithSoundText(const char* text) {
    namespace fs = std::filesystem;
    const fs::path data = QM_TEST_DATA_DIR;
    folder_ = fs::temp_directory_path() / ("race_sound_disc_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(data)) {
      if (!e.is_regular_file()) continue;
      const fs::path relative = fs::relative(e.path(), data);
      if (relative == fs::path("AUDIO") / "sound.txt") continue;
      fs::create_directories((folder_ / relative).parent_path());
      fs::create_symlink(e.path(), folder_ / relative);
    }
    if (text != nullptr) std::ofstream(folder_ / "AUDIO" / "sound.txt", std::ios::binary) << text;
    cdvdSetHostFolder(folder_.string().c_str());
  }
  ~DiscWithSoundText() {
    cdvdSetHostFolder(QM_TEST_DATA_DIR);
    std::filesystem::remove_all(folder_);
  }

 private:
  std::filesystem::path folder_;
};

// The mixing values a race takes from "AUDIO\sound.txt": the built file's, its defaults when it is
// missing (the effects 0.8 and the music 0.2, one line), and two values replaced by a short one.
TEST_F(RaceSound, TheMixingValuesComeFromTheSoundTextOrItsDefaults) {
  struct Case {
    const char* name;
    bool missing;
    const char* text;  // null: the built file
    const char* volumes;
    const char* engine;
    const char* line;  // printed, or null for none about the file
  };
  const Case cases[] = {
      {"built", false, nullptr, "setVolume 0.80 0.40", " volume 0.20", nullptr},
      {"missing", true, nullptr, "setVolume 0.20 0.80", " volume 0.20",
       "AUDIO\\sound.txt cannot be opened; the mixing values keep their defaults"},
      {"two values", false, "0.5 0.5", "setVolume 0.40 0.25", " volume 0.20",
       "AUDIO\\sound.txt: engine volume and after are missing; they keep their values"},
  };
  gameOptions.soundVolume = 0.5f;
  gameOptions.engineVolume = 0.25f;
  gameOptions.musicVolume = 0.8f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<DiscWithSoundText> disc;
    if (c.missing || c.text != nullptr) disc = std::make_unique<DiscWithSoundText>(c.missing ? nullptr : c.text);
    CQmGame& game = build();
    ASSERT_EQ(game.fault, nullptr);
    const std::vector<std::string>& log = CQmGame::sndView->log;
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], c.volumes);
    EXPECT_EQ(count(log, "insertObject C125ccEngineSoundObject") + count(log, "insertObject C250ccEngineSoundObject") +
                  count(log, "insertObject C400ccEngineSoundObject"),
              8);
    for (const std::string& l : log) {
      if (l.find("ccEngineSoundObject") != std::string::npos) {
        EXPECT_NE(l.find(c.engine), std::string::npos) << l;
      }
    }
    EXPECT_EQ(count(log, "insertObject CRandomSound -2 volume 0.30"), 1) << "the crowd: 0.6 x 0.5";
    EXPECT_EQ(CQmGame::pcmMixer->soundGroupLimits[1], 3);
    EXPECT_EQ(CQmGame::pcmMixer->soundGroupLimits[2], 2);
    EXPECT_EQ(CQmGame::pcmMixer->soundGroupLimits[3], 3);
    EXPECT_EQ(printedWith("sound.txt"), c.line != nullptr ? 1 : 0);
    if (c.line != nullptr) {
      EXPECT_EQ(printedWith(c.line), 1);
    }
    run(5);
    race.reset();
  }
}

// A paused race still renders its sound every picture but makes no update (no channel requests).
TEST_F(RaceSound, APausedRaceRendersItsSoundWithoutUpdates) {
  CQmGame& game = build();
  ASSERT_EQ(game.fault, nullptr);
  const std::vector<CViewObject<C3DView>*> all = drawOnlyScreens();
  run(10);
  const uint32_t renders = CQmGame::sndView->renders, updates = CQmGame::sndView->updates;
  EXPECT_EQ(renders, 10u);
  EXPECT_EQ(updates, 10u);
  CPauseObj::pauseSwitch = 1;
  run(5);
  CPauseObj::pauseSwitch = 0;
  EXPECT_EQ(CQmGame::sndView->renders, renders + 5);
  EXPECT_EQ(CQmGame::sndView->updates, updates);
  run(2);
  EXPECT_EQ(CQmGame::sndView->updates, updates + 2);
  CQmGame::view[0]->_objects = all;
}

// A racer's sounds by its table: the human's all win their channels (priority weight 0) and its
// engine, landing, crash grunt and impacts play centred; a computer rider's are positional at the
// default weight but for the rider hitting the ground. Engines are group 1, the crash, landing and
// impact sounds group 2, the rest group 3.
TEST_F(RaceSound, AHumansSoundsPlayCentredAndWinTheirChannelsAComputerRidersArePlaced) {
  CQmGame& game = build();
  ASSERT_EQ(game.fault, nullptr);
  struct Seen {
    int objects = 0, centred = 0, weightZero = 0;
  };
  std::map<int, Seen> byObject;
  for (CViewObject<CSoundView>* o : CQmGame::sndView->_objects) {
    auto* sound = dynamic_cast<CSoundObject*>(o);
    if (sound == nullptr) continue;
    const bool engine = dynamic_cast<CBikeSoundObject*>(o) != nullptr;
    auto* state = dynamic_cast<CBikeStateSound*>(o);
    const bool crashOrImpact = dynamic_cast<CLandingSound*>(o) != nullptr ||
                               dynamic_cast<CCollisionSound*>(o) != nullptr ||
                               (state != nullptr && state->f == BIKE_CRASH) ||
                               dynamic_cast<CRiderCollisionSound*>(o) != nullptr;
    EXPECT_EQ(sound->group, engine ? 1 : crashOrImpact ? 2 : 3) << sound->className();
    Seen& seen = byObject[sound->modelObjectId];
    ++seen.objects;
    seen.centred += sound->envelopesEnabled == 0 && sound->filterEnabled == 0 ? 1 : 0;
    seen.weightZero += sound->priorityMult == 0 ? 1 : 0;
  }
  const Seen human = byObject[CQmGame::bikeId[0]], computer = byObject[CQmGame::bikeId[1]];
  EXPECT_EQ(human.objects, 14);
  EXPECT_EQ(human.centred, 4) << "engine, landing, crash grunt, impacts";
  EXPECT_EQ(human.weightZero, 14);
  EXPECT_EQ(computer.objects, 7) << "no cues";
  EXPECT_EQ(computer.centred, 0);
  EXPECT_EQ(computer.weightZero, 0);
  for (int racer : {0, 1}) {
    const Seen rider = byObject[game.riderId[racer]];
    EXPECT_EQ(rider.objects, 1);
    EXPECT_EQ(rider.weightZero, 1) << "the rider hitting the ground always wins its channel";
    EXPECT_EQ(rider.centred, 0);
  }
}

}  // namespace
