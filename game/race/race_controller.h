// CQMGameController: one human player's race input. Each half-step the race
// calls ProcessInput, which hands the player's virtual pad to
// PadActionToInputActions: a pulled-out pad and the pause key pause (the
// pause is held by one player, who alone resumes it), then by state the bike
// controller's packets (riding, with the camera change and the right-stick
// pan), the free camera's packets, the bike's throttle before the gate, the
// pause key in a demo race, the pause and race-end menus' packets, and the
// screen capture key.
#pragma once

#include <cstdint>
#include <vector>

#include "game/model/controller.h"
#include "game/records/bike_controller.h"

enum controllerState : int32_t {
  STATE_BIKE = 0,
  STATE_FREECAM = 1,
  STATE_DEMOLOOP = 2,
  STATE_PAUSED = 3,
  STATE_PREGAME = 4,
  STATE_ENDGAME = 5,
  STATE_CAPTURE = 6
};

enum pauseActions : int32_t {
  PAUSEACTION_NOACTION = 0,
  PAUSEACTION_UP = 1,
  PAUSEACTION_DOWN = 2,
  PAUSEACTION_LEFT = 3,
  PAUSEACTION_RIGHT = 4,
  PAUSEACTION_CONFIRM = 5,
  PAUSEACTION_NUMSTATES = 6
};

class CQMGameController : public CController {
 public:
  CQMGameController(unsigned padNumber, unsigned buttonConfiguration);
  ~CQMGameController() override = default;

  void setBikeId(int id);
  void setState(controllerState s);
  void enablePause();
  void PadActionToInputActions(unsigned digital, int* analog, std::vector<CPacket>& packets) override;

  CBikeController bikeController;
  uint32_t frameCounterForRand = 0;  // counts calls; starts at 0 so the random stir never reads stale memory
  int32_t oldObjID = -1;
  int32_t cameraId = -1, pauseId = -1, hudId = -1, endGameId = -1;
  controllerState controlState = STATE_PREGAME, prevControlState = STATE_PREGAME;
  uint32_t controllerLastDir = 4;
  uint32_t bikeState = 0, bikeButtons = 0, pauseState = 0, pauseButtons = 0, demoLoopState = 0, demoLoopButtons = 0,
           cameraState = 0, cameraButtons = 0, preGameState = 0, preGameButtons = 0, endGameState = 0,
           endGameButtons = 0;
  uint32_t sel4Frames = 0, sel2Frames = 0;
  unsigned char pressed[10] = {};
  // The pad has been seen plugged in: only then does its absence mean it was pulled out.
  bool padSeen = false;

 private:
  void processForBike(std::vector<CPacket>& packets);
  void processForCamera(std::vector<CPacket>& packets);
  void processForPause(std::vector<CPacket>& packets);
  void processForEndGame(std::vector<CPacket>& packets);
  void processForPreGame(std::vector<CPacket>& packets);
  bool newlyPressed(uint32_t bit) const { return (_currentDigitalData & bit) && !(_previousDigitalData & bit); }
  bool released(uint32_t bit) const { return !(_currentDigitalData & bit) && (_previousDigitalData & bit); }
  bool held(uint32_t bit) const { return (_currentDigitalData & bit) && (_previousDigitalData & bit); }
};
