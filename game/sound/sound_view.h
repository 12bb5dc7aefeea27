// The race's sound view and the sound objects it holds. Until the sound
// objects land this is a stand-in: every class keeps what the race gives it
// (object, reader, volume, the bike flags it sounds on) and each call is
// written to the view's log in order, but for render and update, which run
// every picture and are only counted; nothing is played. The view owns its
// sound objects and mixers' place in its list (not the mixers), and the
// objects own their readers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMixer;
class CSoundReader;
class CAudioMemoryManager;

class CSoundObject {
 public:
  CSoundObject(int object, int kind, int channel);
  virtual ~CSoundObject();
  CSoundObject(const CSoundObject&) = delete;
  CSoundObject& operator=(const CSoundObject&) = delete;
  const char* className = "CSoundObject";
  int32_t object, kind, channel;
  CSoundReader* reader = nullptr;  // owned
  float volume = 1.0f;
  float priorityMult = 1.0f;
  bool filterEnabled = true;
  bool envelopesEnabled = true;
  // The race end clears the shared parameter cache; counted in parmCacheClears.
  static void clearParmCache();
  static uint32_t parmCacheClears;
};

class CTriggeredSound : public CSoundObject {
 public:
  CTriggeredSound(int object, int kind, int channel) : CSoundObject(object, kind, channel) {
    className = "CTriggeredSound";
  }
};

class CBikeStateSound : public CTriggeredSound {
 public:
  CBikeStateSound(int object, int kind, int channel) : CTriggeredSound(object, kind, channel) {
    className = "CBikeStateSound";
  }
  int32_t f = 0;      // bike flag bit it sounds on
  int32_t notf = -1;  // bike flag bit that blocks it, -1 none
};

class CLandingSound : public CBikeStateSound {
 public:
  CLandingSound(int object, int kind, int channel) : CBikeStateSound(object, kind, channel) {
    className = "CLandingSound";
  }
};

class CBrakingSound : public CBikeStateSound {
 public:
  CBrakingSound(int object, int kind, int channel) : CBikeStateSound(object, kind, channel) {
    className = "CBrakingSound";
  }
};

class CRandomSound : public CSoundObject {
 public:
  CRandomSound(int object, int kind, int channel) : CSoundObject(object, kind, channel) { className = "CRandomSound"; }
  float odds = 0.0f, volumeVariation = 0.0f, panVariation = 0.0f;
};

class CCollisionSound : public CSoundObject {
 public:
  CCollisionSound(int bike, int kind) : CSoundObject(bike, kind, -1) { className = "CCollisionSound"; }
};

class CRiderCollisionSound : public CSoundObject {
 public:
  CRiderCollisionSound(int bike, int kind, int soundId) : CSoundObject(bike, kind, -1), soundId(soundId) {
    className = "CRiderCollisionSound";
  }
  int32_t soundId;
};

// An engine sound of a bike class (acceleration level 1, 2 or 3).
class CBikeSoundObject : public CSoundObject {
 public:
  CBikeSoundObject(int bike, int cc) : CSoundObject(bike, 2, -1), cc(cc) { className = "CBikeSoundObject"; }
  int32_t cc;
};
class C125ccEngineSoundObject : public CBikeSoundObject {
 public:
  explicit C125ccEngineSoundObject(int bike) : CBikeSoundObject(bike, 125) { className = "C125ccEngineSoundObject"; }
};
class C250ccEngineSoundObject : public CBikeSoundObject {
 public:
  explicit C250ccEngineSoundObject(int bike) : CBikeSoundObject(bike, 250) { className = "C250ccEngineSoundObject"; }
};
class C400ccEngineSoundObject : public CBikeSoundObject {
 public:
  explicit C400ccEngineSoundObject(int bike) : CBikeSoundObject(bike, 400) { className = "C400ccEngineSoundObject"; }
};

class CPS2SoundView {
 public:
  explicit CPS2SoundView(CAudioMemoryManager* amm);
  ~CPS2SoundView();  // deletes its sound objects
  CPS2SoundView(const CPS2SoundView&) = delete;
  CPS2SoundView& operator=(const CPS2SoundView&) = delete;

  int insertObject(CSoundObject* object);  // takes ownership
  void addMixer(CMixer* mixer);            // not owned
  void render();
  void update(float time);
  void setPlaylist(int count, const char* const* names);
  void playlistSetSong(int index);
  int playlistGetSong() const { return song; }
  void setVolume(float music, float effects);
  void pauseMusic(bool on);
  void stopSFX(bool on);

  CAudioMemoryManager* amm;
  int32_t _cameraID = -1;
  std::vector<CMixer*> mixers;
  std::vector<std::unique_ptr<CSoundObject>> objects;
  std::vector<std::string> playlist;
  int32_t song = 0;
  float musicVolume = 0.0f, effectsVolume = 0.0f;
  bool musicPaused = false, sfxStopped = false;
  uint32_t renders = 0, updates = 0;
  // Every call but render and update, in order: "setVolume 0.20 0.80",
  // "insertObject C250ccEngineSoundObject 12 volume 0.80", "pauseMusic 1".
  std::vector<std::string> log;
};
