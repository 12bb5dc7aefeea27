// The race's sound view: what the race tells it is logged in order with fixed
// decimals, the every-picture calls are only counted, and the sound views' bin
// owns the sound objects, which own their readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/sound/console_sound_view.h"
#include "game/sound/engine_sounds.h"
#include "game/sound/event_sounds.h"
#include "game/sound/sound_object.h"
#include "game/sound/sound_reader.h"

namespace sound_view_test {
namespace {

// A reader that notes its own destruction.
class NotingReader : public CSoundReader {
 public:
  explicit NotingReader(int* deleted) : CSoundReader(0), deleted_(deleted) {}
  ~NotingReader() override { ++*deleted_; }
  void stop() override {}
  void reset() override {}
  bool finished() override { return false; }
  void preMaintenance(CSoundParams&) override {}
  void postMaintenance() override {}
  CSoundReader* clone() override { return new NotingReader(deleted_); }

 private:
  int* deleted_;
};

TEST(SoundViewLog, LogsTheRaceSetUpCallsInOrderWithFixedDecimals) {
  CPS2SoundView view(nullptr);
  const char* const songs[] = {"cdrom0:\\AUDIO\\QUARLEN.STM", "cdrom0:\\AUDIO\\FERNOLD.STM"};
  view.setPlaylist(2, songs);
  view.playlistSetSong(1);
  view.setVolume(0.2f, 0.8f);
  view.pauseMusic(true);
  view.stopSFX(false);
  auto* engine = new C250ccEngineSoundObject(12);
  engine->volume = 0.8f;
  EXPECT_EQ(view.insertObject(engine), 0);
  auto* landing = new CLandingSound(12, 2, -1);
  landing->volume = 1.0f / 3.0f;
  EXPECT_EQ(view.insertObject(landing), 1);
  EXPECT_EQ(view.insertObject(nullptr), -1);

  const std::vector<std::string> expected = {
      "setPlaylist 2 cdrom0:\\AUDIO\\QUARLEN.STM cdrom0:\\AUDIO\\FERNOLD.STM",
      "playlistSetSong 1",
      "setVolume 0.20 0.80",
      "pauseMusic 1",
      "stopSFX 0",
      "insertObject C250ccEngineSoundObject 12 volume 0.80",
      "insertObject CLandingSound 12 volume 0.33",
  };
  EXPECT_EQ(view.log, expected);
  EXPECT_EQ(view.playlistGetSong(), 1);
  EXPECT_EQ(view.playlist.size(), 2u);
  EXPECT_FLOAT_EQ(view.musicVolume, 0.2f);
  EXPECT_FLOAT_EQ(view.effectsVolume, 0.8f);
  EXPECT_TRUE(view.musicPaused);
  EXPECT_FALSE(view.sfxStopped);
  EXPECT_EQ(view._objects.size(), 2u);
}

TEST(SoundViewLog, RenderAndUpdateAreCountedNotLogged) {
  CPS2SoundView view(nullptr);
  for (int k = 0; k < 1000; ++k) {
    view.render();
    if (k % 2 == 0) view.update(0.01667f * float(k));
  }
  EXPECT_EQ(view.renders, 1000u);
  EXPECT_EQ(view.updates, 500u);
  EXPECT_TRUE(view.log.empty());
}

TEST(SoundViewLog, TheViewFreesItsObjectsAndEachObjectItsReader) {
  int deleted = 0;
  {
    CPS2SoundView view(nullptr);
    for (int k = 0; k < 3; ++k) {
      auto* sound = new CBikeStateSound(5, 2, -1);
      sound->snd = new NotingReader(&deleted);
      view.insertObject(sound);
    }
    view.insertObject(new CRandomSound(-2, 3, -1));  // no reader
    EXPECT_EQ(deleted, 0);
  }
  EXPECT_EQ(deleted, 3);
}

// The shared parameter records live until the race's end clears them: a
// record computed in one race must not reach a sound of the next.
TEST(SoundObjectParameterCache, ClearingForgetsEveryObjectsRecord) {
  CSoundObject::clearParmCache();
  int slot = 0;
  auto* object = reinterpret_cast<CModelObject*>(&slot);  // a key, never read
  CSoundParams& kept = CSoundObject::cacheRecord(object);
  EXPECT_EQ(kept.volume, 0.0f);
  kept.volume = 0.7f;
  kept.pan = 0.9f;
  EXPECT_EQ(&CSoundObject::cacheRecord(object), &kept);
  EXPECT_EQ(CSoundObject::cacheRecord(object).volume, 0.7f) << "kept within a race";
  const uint32_t clears = CSoundObject::parmCacheClears;
  CSoundObject::clearParmCache();
  EXPECT_EQ(CSoundObject::parmCacheClears, clears + 1);
  EXPECT_TRUE(CSoundObject::parmCache.empty());
  const CSoundParams& fresh = CSoundObject::cacheRecord(object);
  EXPECT_EQ(fresh.volume, 0.0f);
  EXPECT_EQ(fresh.pan, 0.0f);
  CSoundObject::clearParmCache();
}

}  // namespace

}  // namespace sound_view_test
