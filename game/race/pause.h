// The pause object (the model object behind the pause menu: the selected
// item, the exit and restart bytes the race frame reads, the global pause
// switch) and each human player's heads-up display switches.
#pragma once

#include <cstdint>

#include "game/model/model_object.h"

struct _CPauseObjData {
  uint8_t pauseMenuMode = 1;
  int8_t currentSelected = 0;
  uint8_t maxSelections = 8;
  int16_t oldActionObjID = -1;
  uint8_t exitGame = 0;     // 1 "Exit Race"; 2 the race-end menu ends the race
  uint8_t restartGame = 0;  // 1 a restart was chosen
};

class CHudModel;

class CPauseObj : public CDynamicObject {
 public:
  CPauseObj(int* hudIds, unsigned numHumanPlayers);
  ~CPauseObj() override;
  void update(float) override {}
  // The menu packet's pauseActions bits: up or down steps the item (wrapping),
  // right or left changes the music track or volume, confirm carries out the item.
  void doAction(const CPacket& packet, float dt) override;
  void cycleSelected(int dir);
  void doSelectedAction();
  // Pauses (music and effects stop, the menu starts on the playing track) or,
  // when paused, resumes with the holder's track and volume.
  void setPauseSwitch(short objId);
  // Items 3 to 7 from the holding player's switches.
  void updateHudString() const;

  _CPauseObjData pauseObjData;
  int* _hudId;
  int32_t _playerNum = -1;  // the player holding the pause, -1 none
  uint32_t _numHumanPlayers;

  static int32_t pauseSwitch;  // 1 while the race is paused
  static int32_t pauseDraw;    // 1 while the pause menu is drawn
  static CPauseObj* selfPauseObject;

 private:
  // The holding player's switches; null when nobody holds the pause, for a
  // player beyond the humans or an id that names no CHudModel.
  CHudModel* holderHud() const;
};

// The pause menu's eight item texts, each kept terminated within its 30 bytes.
extern char alString[8][30];

class CHudModel : public CModelObject {
 public:
  explicit CHudModel(unsigned playerNum);
  // At the race's end (or for a demo race): the panels go, and the lap split with them, so that
  // nothing of the heads-up display shows through the results table.
  void allHudOff() {
    _speedHudON = _radarHudON = _statsHudON = 0;
    _lapSplitON = 0;
  }
  // Each toggles its panel and rewrites its menu item.
  void setSpeedHUD();
  void setRadarHUD();
  void setStatsHUD();
  // Store the track (0..8) or the volume (tenths, 0..10); both rewrite the music item.
  void setMusicHUD(int track);
  void setSoundHUD(int volume);

  int32_t _musicHudTrack = 1;
  int32_t _soundHudVolume = 10;
  char _freeStyleRankNames[10][20] = {};
  int32_t _freeStyleRankScores[10] = {};
  int32_t _freeStylePlayerPos = 0;
  // The racer each ranking row stands for: a human player's racer index, or -1 for a built-in rival.
  int32_t _freeStyleRankRacers[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  uint32_t _playerNum;
  uint32_t _totalRaceTime[3] = {};
  uint32_t _currentLapTime[3] = {};
  uint32_t _currentLap = 1, _currentPosition = 1, _totalRiders = 1;
  uint32_t _bikeHeight = 0, _bikeMaxHeight = 0, _bikeLength = 0, _bikeMaxLength = 0;
  int32_t _speedHudON = 1, _radarHudON = 1, _statsHudON = 1;
  int32_t _collisionsHudON = 1, _instObjectsHudON = 0, _objectsHudON = 1, _crashesHudON = 0;
  uint32_t _hudState = 1;
  int32_t _lapSplitON = 1;  // the lap split and time off the leader; no menu item switches it
};

// Items 3, 4, 5 and 6 of alString from a player's switches; nothing for null.
void setSpeedHudText(const CHudModel* hud);
void setRadarHudText(const CHudModel* hud);
void setStatsHudText(const CHudModel* hud);
void setMusicHudText(const CHudModel* hud);
