// CSoundView: the sound side of the view pattern. Its view objects are sound
// objects (sound_object.h); it holds the mixers (not owned) and hands each
// reader that wants to be heard to the first mixer of its sound type.
//
// One recycle bin serves every sound view; it is made with the first view and
// destroyed (deleting the sound objects) with the last. The music and effect
// operations are those of the console view, CPS2SoundView
// (console_sound_view.h), which the race and the front end build.
#pragma once

#include <cstdint>
#include <vector>

#include "game/model/view.h"
#include "game/sound/sound_params.h"

class CAudioMemoryManager;
class CMixer;
class CSoundReader;

class CSoundView : public CView<CSoundView> {
 public:
  explicit CSoundView(CAudioMemoryManager* amm);
  ~CSoundView() override;

  CRecycleBin<CSoundView>* getRecycleBin() override { return recycleBin; }

  virtual void setPlaylist(int n, const char* const* names) = 0;
  virtual void playlistSkip(int n) = 0;
  virtual void playlistSetSong(int i) = 0;
  virtual int playlistGetSong() = 0;
  virtual void setVolume(float music, float sfx) = 0;
  virtual void pauseMusic(bool pause) = 0;
  virtual void stopSFX(bool stop) = 0;

  // The reader on the first mixer of its type (low 4 bits of the flags), with the
  // parameters copied into the channel's record; -1 when that mixer refuses or none serves it.
  int allocateChannel(CSoundReader* reader, const CSoundParams& params);

  CAudioMemoryManager* amm;
  std::vector<CMixer*> mixers;

  static CRecycleBin<CSoundView>* recycleBin;
  static int liveViews;
};
