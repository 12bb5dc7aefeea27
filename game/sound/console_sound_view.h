// CPS2SoundView: the sound view the race and the front end build. It drives
// the frame cycle of the sound objects, the mixers and the sample layer, and
// the stream player of "VDRN_AMM.IRX" (server 2, platform/spu/amm_stream.h):
// playlists of ".STM" files, music volume, pause.
//
// render: every sound object's render, ovSoundMaintenance, every mixer's mix,
// the memory manager's cleanupRequests. update: every sound object's update
// (channel requests), every mixer's prepare, the manager's processRequests.
// The first view of the run binds server 2 (giving up, one line, after 100
// rounds of 10,000 polls; calls are then skipped) and starts the player
// (function 0); later views only count initCount. setPlaylist sends the names
// as 64-byte entries (cut at 64, no zero then) in one I/O-processor block,
// which the view keeps until the next list or its destruction (function 9,
// which stops the streams; a later view's list plays without a new start).
// Every call but render and update is written to `log` in order with two
// decimals ("setVolume 0.20 0.80", "insertObject C250ccEngineSoundObject 12
// volume 0.80", "pauseMusic 1").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/sound/audio_buffer.h"
#include "game/sound/sound_view.h"
#include "platform/iop/sif_rpc.h"
#include "platform/spu/amm_stream.h"

class CSoundObject;

class CPS2SoundView : public CSoundView {
 public:
  // `amm` may be null (no transfers); usually the race's or front end's CPS2AudioMemoryManager.
  explicit CPS2SoundView(CAudioMemoryManager* amm);
  ~CPS2SoundView() override;

  void render() override;
  void update(float time) override;
  void Init();

  // Takes the object into the view (and the sound views' bin); -1 for null.
  int insertObject(CSoundObject* object);
  void addMixer(CMixer* mixer);
  void setPlaylist(int n, const char* const* names) override;
  void playlistSkip(int n) override;
  void playlistSetSong(int i) override;
  int playlistGetSong() override;
  void setVolume(float music, float sfx) override;
  void pauseMusic(bool pause) override;
  void stopSFX(bool stop) override;

  CAudioMemoryManager* ps2amm;
  uint32_t samplesSent = 0;
  float lastUpdate = 0.0f;
  CAudioBuffer outputBuffer;
  void* lastTransferDest = nullptr;
  uint32_t playlistBlock = 0;  // the I/O-processor block of the current name table, 0 none

  // What the view was told, for the log's readers.
  std::vector<std::string> playlist;
  int32_t song = 0;  // the last song asked for (what playlistGetSong gives without a player)
  float musicVolume = 0.0f, effectsVolume = 0.0f;
  bool musicPaused = false, sfxStopped = false;
  uint32_t renders = 0, updates = 0;
  std::vector<std::string> log;

  static inline int32_t initCount = 0;
  static inline bool started = false;  // bound and function 0 sent
  static inline bool gaveUp = false;
  static inline sceSifClientData rpcBinding = {};
  static inline _anBufferInfo nextTransferDest = {};
  static inline _astmPlaylist playlistInfo = {};
  // Forgets the binding and the player's start (tests; a reboot drops the servers).
  static void forgetBinding();

 private:
  void call(int function, void* data, int bytes);
};
