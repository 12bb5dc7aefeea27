// One human player's race input: the pad's virtual controls become packets
// for the player's bike (riding and before the gate), for the free camera,
// for the pause and race-end menus, or end a demo race. The controller never
// acts on the objects it feeds, except the camera's mode, sub-mode and pan and
// the pause object's switch, which it calls directly.
#include "game/race/race_controller.h"

#include "engine/frame/display_env.h"
#include "engine/input/control.h"
#include "game/model/model.h"
#include "game/model/random.h"
#include "game/race/pause.h"
#include "game/records/race_state.h"
#include "game/render/camera.h"

namespace {

constexpr uint32_t kPauseControl = 0x2000;      // virtual 13
constexpr uint32_t kFreeCamControl = 0x1000;    // virtual 12
constexpr uint32_t kCaptureControl = 0x100000;  // virtual 20
constexpr uint32_t kCameraChangeHold = 6;       // calls the camera-change control is held before the sub-mode changes
constexpr int32_t kFreeCamStick = 61;           // the free camera moves once a stick reaches +-61
constexpr uint32_t kAccelControl = 0x100;       // virtual 8: accelerate, menu confirm
constexpr int32_t kStickDeadZone = 10;          // riding: the stick acts outside +-10
constexpr int32_t kMenuStickStep = 100;         // a menu step when the stick crosses +-100
constexpr int32_t kMenuStickCentre = 59;        // and re-arms once both axes are back inside +-59
constexpr uint32_t kNoDirection = 4;

constexpr uint32_t bit(pauseActions a) { return 1u << a; }

unsigned char stickByte(int32_t value) {
  // (|value| - 10) * 2, as the bike and menus read it; a byte wraps as it does in the packet.
  return static_cast<unsigned char>(value > 0 ? (value - kStickDeadZone) * 2 : (-(value + kStickDeadZone)) * 2);
}

template <typename T>
T* modelObject(int32_t id) {
  CModel* model = CModel::modelPtr;
  return model != nullptr ? dynamic_cast<T*>(model->getObject(id)) : nullptr;
}

}  // namespace

CQMGameController::CQMGameController(unsigned padNumber, unsigned buttonConfiguration)
    : CController(padNumber, buttonConfiguration) {}

void CQMGameController::setBikeId(int id) { bikeController.bikeID = id; }

void CQMGameController::setState(controllerState s) {
  prevControlState = controlState;
  controlState = s;
  controllerLastDir = kNoDirection;
  switch (s) {
    case STATE_BIKE:
      bikeState = bikeButtons = 0;
      break;
    case STATE_FREECAM:
      cameraState = cameraButtons = 0;
      break;
    case STATE_DEMOLOOP:
      demoLoopState = demoLoopButtons = 0;
      break;
    case STATE_PAUSED:
      pauseState = pauseButtons = 0;
      break;
    case STATE_PREGAME:
      preGameState = preGameButtons = 0;
      break;
    case STATE_ENDGAME:
      endGameState = endGameButtons = 0;
      break;
    case STATE_CAPTURE:
      bikeState = bikeButtons = pauseState = pauseButtons = demoLoopState = demoLoopButtons = 0;
      cameraState = cameraButtons = preGameState = preGameButtons = endGameState = endGameButtons = 0;
      break;
  }
  sel2Frames = sel4Frames = 0;
  for (int32_t& a : _previousAnalogData) a = 0;
}

void CQMGameController::enablePause() {
  CPauseObj* pause = modelObject<CPauseObj>(pauseId);
  if (pause == nullptr) return;
  if (_activeObject != pauseId) {
    // One player holds the pause; another's press waits until it is free.
    if (pause->_playerNum != -1) return;
    setState(STATE_PAUSED);
    oldObjID = _activeObject;
    _activeObject = pauseId;
    pause->_playerNum = _padNumber;
    pause->setPauseSwitch(static_cast<short>(oldObjID));
  } else if (pause->_playerNum == _padNumber) {
    _activeObject = oldObjID;
    pause->setPauseSwitch(-1);
    setState(prevControlState);
  }
}

void CQMGameController::PadActionToInputActions(unsigned digital, int* analog, std::vector<CPacket>& packets) {
  // A pad pulled out pauses a ridden race; the race end and a demo race go on. A pad that was
  // never plugged in was not pulled out: a second player without a pad must not hold the
  // race paused for good, since only the holder resumes.
  const bool menuOrDemo = controlState == STATE_ENDGAME || controlState == STATE_DEMOLOOP;
  const bool connected = ovControlGetIsVirtualPadConnected(_padNumber);
  if (connected) padSeen = true;
  if (!connected && padSeen && !menuOrDemo && _activeObject != pauseId) enablePause();

  ++frameCounterForRand;
  _currentDigitalData = digital;
  for (int i = 0; i < 4; ++i) _currentAnalogData[i] = analog != nullptr ? analog[i] : 0;

  if (newlyPressed(kPauseControl) && controlState != STATE_ENDGAME && controlState != STATE_DEMOLOOP) enablePause();

  switch (controlState) {
    case STATE_BIKE:
      processForBike(packets);
      break;
    case STATE_FREECAM:
      processForCamera(packets);
      break;
    case STATE_DEMOLOOP:
      if (newlyPressed(kPauseControl) && CDemoLoopManager::DLManPtr != nullptr)
        CDemoLoopManager::DLManPtr->forceDemoLoopBreak();
      break;
    case STATE_PAUSED:
      processForPause(packets);
      break;
    case STATE_PREGAME:
      processForPreGame(packets);
      break;
    case STATE_ENDGAME:
      processForEndGame(packets);
      break;
    case STATE_CAPTURE:
      if (newlyPressed(kCaptureControl)) ovDisplayScreenDump();
      break;
  }

  _previousDigitalData = _currentDigitalData;
  for (int i = 0; i < 4; ++i) _previousAnalogData[i] = _currentAnalogData[i];
}

void CQMGameController::processForBike(std::vector<CPacket>& packets) {
  CCamera* camera = modelObject<CCamera>(cameraId);
  if (newlyPressed(kFreeCamControl)) {
    // The bike keeps its last input until the free camera hands it back.
    setState(STATE_FREECAM);
    if (camera != nullptr) camera->SetMode(0);
    _activeObject = cameraId;
    return;
  }

  for (unsigned char& p : pressed) p = 0;

  // The camera-change control changes the follow camera's sub-mode once it has
  // been held alone a moment; held with a stunt button it belongs to the stunt.
  if (newlyPressed(kControlCamera)) {
    sel2Frames = 1;
  } else if (held(kControlCamera)) {
    if ((_currentDigitalData & (kControlStuntA | kControlStuntB)) && sel2Frames <= kCameraChangeHold) sel2Frames = 0;
    if (sel2Frames == kCameraChangeHold) {
      if (camera != nullptr) camera->NextCameraSubMode();
      sel2Frames = kCameraChangeHold + 1;
    } else if (sel2Frames < kCameraChangeHold) {
      ++sel2Frames;
    }
  } else if (released(kControlCamera)) {
    sel2Frames = 0;
  }

  // The left stick past its dead zone stands for the d-pad, with its strength.
  const int32_t x = _currentAnalogData[0], y = _currentAnalogData[1];
  if (x > kStickDeadZone) {
    _currentDigitalData = (_currentDigitalData | kControlRight) & ~kControlLeft;
    pressed[PARM_RIGHT] = stickByte(x);
  } else if (x < -kStickDeadZone) {
    _currentDigitalData = (_currentDigitalData | kControlLeft) & ~kControlRight;
    pressed[PARM_LEFT] = stickByte(x);
  }
  if (y > kStickDeadZone) {
    _currentDigitalData = (_currentDigitalData | kControlUp) & ~kControlDown;
    pressed[PARM_UP] = stickByte(y);
  } else if (y < -kStickDeadZone) {
    _currentDigitalData = (_currentDigitalData | kControlDown) & ~kControlUp;
    pressed[PARM_DOWN] = stickByte(y);
  }

  // The right stick pans the camera: 3 right, 2 left, 0 up, 1 down.
  if (camera != nullptr) {
    const int32_t px = _currentAnalogData[2], py = _currentAnalogData[3];
    if (px > kStickDeadZone)
      camera->panCam(3, (px - kStickDeadZone) * 2);
    else if (px < -kStickDeadZone)
      camera->panCam(2, (-(px + kStickDeadZone)) * 2);
    if (py > kStickDeadZone)
      camera->panCam(0, (py - kStickDeadZone) * 2);
    else if (py < -kStickDeadZone)
      camera->panCam(1, (-(py + kStickDeadZone)) * 2);
  }

  bikeController.controlFlags = _currentDigitalData;
  bikeController.DtoA(pressed);
  bikeController.fillPackets(packets);
}

void CQMGameController::processForCamera(std::vector<CPacket>& packets) {
  struct Key {
    uint32_t control, cameraBit;
    int parm;  // -1: no byte
  };
  static constexpr Key kKeys[] = {
      {0x1, 0x4, 0},    {0x2, 0x2, 1},     {0x4, 0x8, 2},     {0x8, 0x10, 3},    {0x10, 0x40, -1}, {0x20, 0x1000, -1},
      {0x40, 0x20, -1}, {0x80, 0x800, -1}, {0x100, 0x400, 4}, {0x200, 0x200, 7}, {0x400, 0x80, 5}, {0x800, 0x100, 6},
  };
  const uint32_t before = cameraButtons;
  for (const Key& k : kKeys) {
    if (newlyPressed(k.control)) {
      cameraButtons |= k.cameraBit;
      if (k.parm >= 0) pressed[k.parm] = 255;
    } else if (released(k.control)) {
      cameraButtons &= ~k.cameraBit;
      if (k.parm >= 0) pressed[k.parm] = 0;
    }
  }
  if (newlyPressed(kControlRight)) {
    // A player's timing stirs the race's random numbers.
    UpdateRandom(static_cast<int32_t>(frameCounterForRand));
    frameCounterForRand = 128;
  }
  if (newlyPressed(kFreeCamControl)) {
    setState(STATE_BIKE);
    if (CCamera* camera = modelObject<CCamera>(cameraId)) camera->SetMode(1);
  }

  // A stick that moved sets or clears its pair of camera bits.
  struct Axis {
    uint32_t positiveBit, negativeBit;
    int positiveParm, negativeParm;
  };
  static constexpr Axis kAxes[] = {{0x10, 0x8, 3, 2}, {0x4, 0x2, 0, 1}, {0x100, 0x80, 7, 5}, {0x200, 0x400, 6, 4}};
  bool changed = false;
  for (int i = 0; i < 4; ++i) {
    const int32_t v = _currentAnalogData[i];
    if (v == _previousAnalogData[i]) continue;
    changed = true;
    const Axis& a = kAxes[i];
    if (v >= kFreeCamStick) {
      cameraButtons = (cameraButtons | a.positiveBit) & ~a.negativeBit;
      pressed[a.positiveParm] = static_cast<unsigned char>((v - kStickDeadZone) * 2);
    } else if (v <= -kFreeCamStick) {
      cameraButtons = (cameraButtons | a.negativeBit) & ~a.positiveBit;
      pressed[a.negativeParm] = static_cast<unsigned char>((-(v + kStickDeadZone)) * 2);
    } else {
      cameraButtons &= ~(a.positiveBit | a.negativeBit);
      pressed[a.positiveParm] = pressed[a.negativeParm] = 0;
    }
  }

  if (cameraButtons == before && !changed) return;
  // One of each opposing pair, the first winning.
  static constexpr uint32_t kPairs[][2] = {{0x8, 0x10},    {0x2, 0x4},   {0x80, 0x100},
                                           {0x200, 0x400}, {0x20, 0x40}, {0x800, 0x1000}};
  uint32_t word = 0;
  for (const auto& pair : kPairs) {
    if (cameraButtons & pair[0])
      word |= pair[0];
    else if (cameraButtons & pair[1])
      word |= pair[1];
  }
  if (word == cameraState && !changed) return;
  if (word == 0) {
    // An empty set travels as action 1, which the camera reads as "let go".
    const unsigned char none[10] = {};
    packets.emplace_back(_activeObject, CPacket::PKT_ACTION, 1, none);
  } else {
    packets.emplace_back(_activeObject, CPacket::PKT_ACTION, static_cast<int>(word), pressed);
  }
  cameraState = word;
}

void CQMGameController::processForPreGame(std::vector<CPacket>& packets) {
  // Before the gate the bike hears the throttle only, for the start boost.
  constexpr uint32_t kAccelAction = 0x2;  // 1 << BIKEACTION_ACCEL
  const uint32_t before = preGameButtons;
  if (newlyPressed(kAccelControl)) {
    preGameButtons |= kAccelAction;
    pressed[PARM_ACCEL] = 255;
  } else if (!(_currentDigitalData & kAccelControl) && (_previousDigitalData & kAccelControl)) {
    preGameButtons &= ~kAccelAction;
    pressed[PARM_ACCEL] = 0;
  }
  if (preGameButtons == before) return;
  const uint32_t word = preGameButtons & kAccelAction;
  if (word != preGameState) {
    packets.emplace_back(_activeObject, CPacket::PKT_ACTION, static_cast<int>(word), pressed);
    preGameState = word;
  }
}

namespace {

// The menu input shared by the pause menu and the race-end menu: d-pad presses
// and single stick steps become held action bits and one packet per change.
void menuInput(CQMGameController& c, uint32_t& buttons, uint32_t& lastSent, bool confirmIsFresh,
               std::vector<CPacket>& packets) {
  const uint32_t before = buttons;
  const uint32_t now = c._currentDigitalData, was = c._previousDigitalData;
  bool freshPress = false;

  struct Key {
    uint32_t control;
    pauseActions action;
    int parm;
  };
  static constexpr Key kKeys[] = {{0x1, PAUSEACTION_UP, 0},
                                  {0x2, PAUSEACTION_DOWN, 1},
                                  {0x4, PAUSEACTION_LEFT, 2},
                                  {0x8, PAUSEACTION_RIGHT, 3},
                                  {kAccelControl, PAUSEACTION_CONFIRM, 4}};
  for (const Key& k : kKeys) {
    if ((now & k.control) && !(was & k.control)) {
      buttons |= bit(k.action);
      c.pressed[k.parm] = 255;
      if (k.action != PAUSEACTION_CONFIRM || confirmIsFresh) freshPress = true;
      if (k.action == PAUSEACTION_RIGHT) {
        // A player's timing stirs the race's random numbers.
        UpdateRandom(static_cast<int32_t>(c.frameCounterForRand));
        c.frameCounterForRand = 128;
      }
    } else if (!(now & k.control) && (was & k.control)) {
      buttons &= ~bit(k.action);
      c.pressed[k.parm] = 0;
    }
  }

  // The stick steps once per push and must come back to the centre first.
  const int32_t x = c._currentAnalogData[0], y = c._currentAnalogData[1];
  const int32_t px = c._previousAnalogData[0], py = c._previousAnalogData[1];
  struct Crossing {
    bool crossed;
    pauseActions set, clear;
    int parm;
    int32_t value;
    uint32_t latch;
  };
  const Crossing crossings[] = {
      {x < -kMenuStickStep && !(px < -kMenuStickStep), PAUSEACTION_LEFT, PAUSEACTION_RIGHT, 2, x, 2},
      {x > kMenuStickStep && !(px > kMenuStickStep), PAUSEACTION_RIGHT, PAUSEACTION_LEFT, 3, x, 3},
      {y > kMenuStickStep && !(py > kMenuStickStep), PAUSEACTION_UP, PAUSEACTION_DOWN, 0, y, 0},
      {y < -kMenuStickStep && !(py < -kMenuStickStep), PAUSEACTION_DOWN, PAUSEACTION_UP, 1, y, 1},
  };
  bool crossed = false;
  for (const Crossing& k : crossings) {
    if (!k.crossed) continue;
    crossed = true;
    if (c.controllerLastDir == kNoDirection) {
      buttons = (buttons | bit(k.set)) & ~bit(k.clear);
      c.pressed[k.parm] = stickByte(k.value);
      c.controllerLastDir = k.latch;
    }
    break;
  }
  const bool centred =
      x >= -kMenuStickCentre && x <= kMenuStickCentre && y >= -kMenuStickCentre && y <= kMenuStickCentre;
  if (!crossed && centred) {
    if (!freshPress) {
      // A direction lasts one call: the next call lets it go again.
      buttons &= ~(bit(PAUSEACTION_UP) | bit(PAUSEACTION_DOWN) | bit(PAUSEACTION_LEFT) | bit(PAUSEACTION_RIGHT));
      for (int i = 0; i < 4; ++i) c.pressed[i] = 0;
    }
    c.controllerLastDir = kNoDirection;
  }

  if (buttons == before) return;
  uint32_t word = 0;
  if (buttons & bit(PAUSEACTION_UP))
    word |= bit(PAUSEACTION_UP);
  else if (buttons & bit(PAUSEACTION_DOWN))
    word |= bit(PAUSEACTION_DOWN);
  if (buttons & bit(PAUSEACTION_RIGHT))
    word |= bit(PAUSEACTION_RIGHT);
  else if (buttons & bit(PAUSEACTION_LEFT))
    word |= bit(PAUSEACTION_LEFT);
  if (buttons & bit(PAUSEACTION_CONFIRM)) word |= bit(PAUSEACTION_CONFIRM);
  if (word != lastSent) {
    packets.emplace_back(c._activeObject, CPacket::PKT_ACTION, static_cast<int>(word), c.pressed);
    lastSent = word;
  }
}

}  // namespace

void CQMGameController::processForPause(std::vector<CPacket>& packets) {
  menuInput(*this, pauseButtons, pauseState, true, packets);
}

void CQMGameController::processForEndGame(std::vector<CPacket>& packets) {
  menuInput(*this, endGameButtons, endGameState, false, packets);
}
