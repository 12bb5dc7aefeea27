// The pause object and the heads-up display switches. The pause belongs to
// the player who took it (the race controller checks that); the pause object
// keeps the selected item, carries the items out, stops and restarts music
// and effects, and writes the menu's item texts from the holder's switches.
#include "game/race/pause.h"

#include <cstdio>

#include "engine/sound/sound.h"
#include "game/model/model.h"
#include "game/race/race_controller.h"
#include "game/records/race_state.h"
#include "game/sound/console_sound_view.h"
#include "game/sound/sound_factory.h"
#include "game/sound/sound_ids.h"

// Static, so the menu's view can test the first two without having a pause object. They outlive a
// race: a value left by one race is still there when the next begins.
int32_t CPauseObj::pauseSwitch = 0;
int32_t CPauseObj::pauseDraw = 0;
CPauseObj* CPauseObj::selfPauseObject = nullptr;

char alString[8][30] = {};

namespace {

// Each number is at once the row in alString, the row drawn in the menu and the value of
// currentSelected, so moving an item means changing all three together.
constexpr int kItemResume = 0, kItemRestart = 1, kItemExit = 2, kItemSpeed = 3, kItemRadar = 4, kItemStats = 5,
              kItemMusic = 6, kItemVolume = 7;
constexpr int32_t kMaxMusicTrack = 8;
constexpr int32_t kMaxVolume = 10;

// The pauseActions values are bit positions, not masks: a value of 3 tests the mask 8.
constexpr uint32_t bit(pauseActions a) { return 1u << a; }

void setItem(int item, const char* text) { std::snprintf(alString[item], sizeof alString[item], "%s", text); }

void setSwitchText(int item, const char* name, int32_t on) {
  std::snprintf(alString[item], sizeof alString[item], "%s  %s", name, on != 0 ? "ON" : "OFF");
}

void setVolumeText(const CHudModel* hud) {
  if (hud == nullptr) return;
  // The format puts a literal 0 after the tenths, so 7 shows as " 70" and 10 as "100". A volume of
  // 0 would read " 00" and gets the word OFF instead.
  if (hud->_soundHudVolume == 0)
    setItem(kItemVolume, "Sound Volume OFF");
  else
    std::snprintf(alString[kItemVolume], sizeof alString[kItemVolume], "Sound Volume %2d0", hud->_soundHudVolume);
}

void applyMasterVolume(const CHudModel* hud) {
  if (hud != nullptr) ovSoundSetMasterVolume(static_cast<float>(hud->_soundHudVolume) / 10.0f);
}

}  // namespace

CPauseObj::CPauseObj(int* hudIds, unsigned numHumanPlayers) : _hudId(hudIds), _numHumanPlayers(numHumanPlayers) {
  pauseSwitch = 0;
  selfPauseObject = this;
  // Only items 0 to 2 have fixed texts. The others depend on the holder's switches and are written
  // by updateHudString.
  setItem(kItemResume, "Resume Race");
  setItem(kItemRestart, "Restart Race");
  setItem(kItemExit, "Exit Race");
}

CPauseObj::~CPauseObj() {
  // The test keeps an old pause object from clearing the pointer of a newer one made before the
  // old one went.
  if (selfPauseObject == this) selfPauseObject = nullptr;
}

CHudModel* CPauseObj::holderHud() const {
  // _playerNum indexes _hudId below, so it is tested first; -1, nobody holding the pause, ends
  // here.
  if (_hudId == nullptr || _playerNum < 0 || static_cast<uint32_t>(_playerNum) >= _numHumanPlayers) return nullptr;
  CModel* model = CModel::modelPtr;
  return model != nullptr ? dynamic_cast<CHudModel*>(model->getObject(_hudId[_playerNum])) : nullptr;
}

void CPauseObj::doAction(const CPacket& packet, float) {
  const uint32_t action = static_cast<uint32_t>(packet._action);
  const int8_t count = static_cast<int8_t>(pauseObjData.maxSelections);
  // Up wins over down, and right over left, when both bits are set. With 8 items, up from 0 gives
  // 7, and down from 7 gives 8 % 8 = 0.
  if (action & bit(PAUSEACTION_UP)) {
    CSoundFactory::triggerStereoOvraSound(CQMSoundIDs::moveLId, CQMSoundIDs::moveRId);
    pauseObjData.currentSelected =
        static_cast<int8_t>(pauseObjData.currentSelected == 0 ? count - 1 : pauseObjData.currentSelected - 1);
  } else if (action & bit(PAUSEACTION_DOWN)) {
    CSoundFactory::triggerStereoOvraSound(CQMSoundIDs::moveLId, CQMSoundIDs::moveRId);
    pauseObjData.currentSelected = static_cast<int8_t>((pauseObjData.currentSelected + 1) % count);
  }
  if (action & bit(PAUSEACTION_RIGHT))
    cycleSelected(1);
  else if (action & bit(PAUSEACTION_LEFT))
    cycleSelected(-1);
  // Tested last, so a packet that both moves and confirms carries out the item it has just moved
  // to.
  if (action & bit(PAUSEACTION_CONFIRM)) doSelectedAction();
}

void CPauseObj::cycleSelected(int dir) {
  CHudModel* hud = holderHud();
  if (hud != nullptr && pauseObjData.currentSelected == kItemMusic) {
    // Unlike the item selection, the track and the volume stop at their ends: at track 8 a further
    // step right changes nothing.
    if (dir == 1) {
      if (hud->_musicHudTrack + 1 <= kMaxMusicTrack) hud->setMusicHUD(hud->_musicHudTrack + 1);
    } else if (hud->_musicHudTrack > 0) {
      hud->setMusicHUD(hud->_musicHudTrack - 1);
    }
  } else if (hud != nullptr && pauseObjData.currentSelected == kItemVolume) {
    if (dir == 1) {
      if (hud->_soundHudVolume + 1 <= kMaxVolume) hud->setSoundHUD(hud->_soundHudVolume + 1);
    } else if (hud->_soundHudVolume > 0) {
      hud->setSoundHUD(hud->_soundHudVolume - 1);
    }
    applyMasterVolume(hud);
  }
  CSoundFactory::triggerStereoOvraSound(CQMSoundIDs::selectLId, CQMSoundIDs::selectRId);
}

void CPauseObj::doSelectedAction() {
  CHudModel* hud = holderHud();
  switch (pauseObjData.currentSelected) {
    case kItemResume:
      if (_playerNum >= 0 && _playerNum < 2 && CQmGame::controller[_playerNum] != nullptr)
        CQmGame::controller[_playerNum]->enablePause();
      break;
    case kItemRestart:
      // Restart and exit only set a byte here. The race is not ended from inside the menu; it goes
      // on until the race frame reads the byte.
      pauseObjData.restartGame = 1;
      break;
    case kItemExit:
      pauseObjData.exitGame = 1;
      break;
    case kItemSpeed:
      if (hud != nullptr) hud->setSpeedHUD();
      break;
    case kItemRadar:
      if (hud != nullptr) hud->setRadarHUD();
      break;
    case kItemStats:
      if (hud != nullptr) hud->setStatsHUD();
      break;
    case kItemMusic:
      setMusicHudText(hud);
      break;
    case kItemVolume:
      setVolumeText(hud);
      break;
    default:
      break;
  }
}

// One call pauses, the next resumes. The new holder must be in _playerNum before the pausing call,
// otherwise holderHud finds no switches and the playing track is not copied into the menu.
void CPauseObj::setPauseSwitch(short objId) {
  pauseObjData.oldActionObjID = objId;
  // The holder's switches are looked up while the holder is still known.
  CHudModel* hud = holderHud();
  CPS2SoundView* sound = CQmGame::sndView;
  if (pauseSwitch != 0) {
    _playerNum = -1;
    pauseSwitch = 0;
    pauseDraw = 0;
    const float musicVolume = CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->musicVolume : 0.0f;
    // Music that was off is started before the tracks are compared. The song is set only when it
    // differs from the one playing, so a pause without a new choice leaves it alone. A zero
    // volume, or no options at all, takes the ambience branch instead.
    if (musicVolume != 0.0f) {
      if (!CQmGame::musicOn) CQmGame::initMusic();
      if (sound != nullptr && hud != nullptr && hud->_musicHudTrack != sound->playlistGetSong())
        sound->playlistSetSong(hud->_musicHudTrack);
    } else if (CQmGame::musicOn) {
      CQmGame::initAmbience();
    }
    if (sound != nullptr) {
      sound->pauseMusic(false);
      sound->stopSFX(false);
    }
    applyMasterVolume(hud);
  } else {
    if (sound != nullptr) {
      sound->pauseMusic(true);
      sound->stopSFX(true);
    }
    CSoundFactory::triggerStereoOvraSound(CQMSoundIDs::pauseLId, CQMSoundIDs::pauseRId);
    // The menu starts from the playing song, so that a resume without a change finds both numbers
    // equal.
    if (hud != nullptr && sound != nullptr) hud->_musicHudTrack = sound->playlistGetSong();
    pauseSwitch = 1;
    pauseDraw = 1;
  }
}

// With no holder each of these calls returns without writing, and items 3 to 7 keep their last
// texts.
void CPauseObj::updateHudString() const {
  const CHudModel* hud = holderHud();
  setSpeedHudText(hud);
  setRadarHudText(hud);
  setStatsHudText(hud);
  setMusicHudText(hud);
  setVolumeText(hud);
}

CHudModel::CHudModel(unsigned playerNum) : _playerNum(playerNum) {}

void CHudModel::setSpeedHUD() {
  _speedHudON ^= 1;
  setSpeedHudText(this);
}

void CHudModel::setRadarHUD() {
  _radarHudON ^= 1;
  setRadarHudText(this);
}

void CHudModel::setStatsHUD() {
  _statsHudON ^= 1;
  setStatsHudText(this);
}

void CHudModel::setMusicHUD(int track) {
  _musicHudTrack = track;
  setMusicHudText(this);
}

void CHudModel::setSoundHUD(int volume) {
  _soundHudVolume = volume;
  setMusicHudText(this);
}

void setSpeedHudText(const CHudModel* hud) {
  if (hud != nullptr) setSwitchText(kItemSpeed, "Speed Hud", hud->_speedHudON);
}

void setRadarHudText(const CHudModel* hud) {
  if (hud != nullptr) setSwitchText(kItemRadar, "Radar Hud", hud->_radarHudON);
}

void setStatsHudText(const CHudModel* hud) {
  if (hud != nullptr) setSwitchText(kItemStats, "Stats Box", hud->_statsHudON);
}

void setMusicHudText(const CHudModel* hud) {
  if (hud != nullptr)
    std::snprintf(alString[kItemMusic], sizeof alString[kItemMusic], "Music Track %2d", hud->_musicHudTrack);
}
