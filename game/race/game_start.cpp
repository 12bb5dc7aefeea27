// The start of a race for one human player's view: the countdown cards and
// their sounds, the start-boost window, the gate and the start of the race
// clock of the statistics.
#include "game/race/game_start.h"

#include "engine/base/device_table.h"
#include "engine/frame/prim.h"
#include "engine/frame/render_context.h"
#include "engine/frame/texture_memory.h"
#include "engine/frame/view.h"
#include "game/bike/phys_bike.h"
#include "game/model/file_manager.h"
#include "game/model/model.h"
#include "game/model/resource_storage.h"
#include "game/model/texture.h"
#include "game/race/race_controller.h"
#include "game/race/screen_draw.h"
#include "game/records/race_state.h"
#include "game/records/race_stats.h"
#include "game/render/camera.h"
#include "game/sound/sound_factory.h"
#include "game/sound/sound_ids.h"

// Drives the start of a race from one clock. While the camera is in its pre-race mode, update
// keeps moving gameStartTime forward, and afterwards both update and render measure from it.
// update walks each bike's canBoost through the boost window and releases the bikes once; render
// picks the card by time and reads the player's own canBoost for the go card. lastFrame is shared
// by all instances, so a card one view has just announced is not announced again by another view
// showing the same card.
int32_t CGameStart::lastFrame = -1;

namespace {

constexpr unsigned kFirstCardSubFile = 143;
constexpr int kCards = 5;
// Has to equal the camera's Mode value during the fly-in, or the countdown would start under it.
constexpr int kPreRaceCameraMode = 5;
constexpr float kBoostWindowEnd = 1.5f;
constexpr float kGateTime = 2.0f;
constexpr float kCardsEnd = 2.5f;
constexpr float kStartOver = 15.0f;  // the start sequence rests from here on
constexpr int kBoostedGoCard = 4, kGoCard = 3;

// canBoost: 0 no window, 1 window open, 2 and 3 answered, 4 and 5 answered and closed.
constexpr uint32_t kBoostNone = 0, kBoostOpen = 1, kBoostClosedFrom2 = 4, kBoostClosedFrom3 = 5;

// Gives null for an id that names no bike. Callers test for it, since unused racer slots hold -1.
PhysBike* bikeOf(int32_t id) {
  CModel* model = CModel::modelPtr;
  return model != nullptr ? dynamic_cast<PhysBike*>(model->getObject(id)) : nullptr;
}

}  // namespace

CGameStart::CGameStart(void* commonMasterFile, int* bikeIds, unsigned playerNum) : _playerNum(playerNum) {
  CFileManager* files = CFileManager::getFileManager();  // made by the first user
  for (int i = 0; i < kCards; ++i) {
    const unsigned sub = kFirstCardSubFile + static_cast<unsigned>(i);
    void* image = commonMasterFile != nullptr ? files->loadSubFile(commonMasterFile, sub) : nullptr;
    const int32_t length = commonMasterFile != nullptr ? files->getSubFileLength(commonMasterFile, sub) : -1;
    // A missing card is reported and its slot set to -1; the remaining cards still load and the
    // sequence keeps its timing.
    if (image == nullptr || length < 0) {
      x_printf("CGameStart: no start card in sub-file %u of the common master file\n", sub);
      gameStartData.cardFramesID[i] = -1;
      continue;
    }
    // The texture is handed to the shared storage, and only the id it returns is kept.
    gameStartData.cardFramesID[i] =
        CResourceStorage<CTexture>::instance.add(new CTexture(static_cast<_FS_BITMAP*>(image), length));
  }
  const uint32_t racers = CQmGame::numOfTotalRacers < 8 ? CQmGame::numOfTotalRacers : 8;
  for (uint32_t i = 0; i < 8; ++i) gameStartData.bikeIDs[i] = bikeIds != nullptr && i < racers ? bikeIds[i] : -1;
}

float CGameStart::getRelativeTime() const { return globalTime - gameStartData.gameStartTime; }

// The steps run in time order, so one late update can perform several of them. Past kStartOver
// nothing is touched any more.
void CGameStart::update(C3DView* view, float) {
  CModel* model = CModel::modelPtr;
  const auto* camera =
      view != nullptr && model != nullptr ? dynamic_cast<CCamera*>(model->getObject(view->_cameraID)) : nullptr;
  // With no view or no camera there is no waiting: the clock runs on from the last gameStartTime.
  if (camera != nullptr && camera->Mode == kPreRaceCameraMode) {
    // The countdown waits for the camera's fly-in to end.
    gameStartData.gameStartTime = globalTime;
    return;
  }
  const float t = getRelativeTime();
  if (t >= kStartOver) return;

  if (t > BOOST_START_TIME && t <= kBoostWindowEnd) {
    // Only bikes in the idle state are opened, so an answer already given (2 or 3) survives later
    // updates inside the window.
    for (int32_t id : gameStartData.bikeIDs)
      if (PhysBike* b = bikeOf(id); b != nullptr && b->canBoost == kBoostNone) b->canBoost = kBoostOpen;
  }
  // Runs at each update until kStartOver. States 4 and 5 match no branch and stay. At exactly 1.5
  // both blocks run, so a window opened in that update closes at once.
  if (t >= kBoostWindowEnd) {
    for (int32_t id : gameStartData.bikeIDs) {
      PhysBike* b = bikeOf(id);
      if (b == nullptr) continue;
      if (b->canBoost == 2)
        b->canBoost = kBoostClosedFrom2;
      else if (b->canBoost == 3)
        b->canBoost = kBoostClosedFrom3;
      else if (b->canBoost == kBoostOpen)
        b->canBoost = kBoostNone;  // the window passed unanswered
    }
  }
  // gameStarted makes this happen once. The clocks take the time of the update that noticed it,
  // which may be slightly past 2.0.
  if (t >= kGateTime && gameStartData.gameStarted == 0) {
    for (int32_t id : gameStartData.bikeIDs)
      if (PhysBike* b = bikeOf(id)) b->startRace = 1;
    gameStartData.gameStarted = 1;
    // A demo race leaves the controller's state alone.
    if (CDemoLoopManager::getDemoLoopState() == DL_DISABLED && _playerNum < 2 &&
        CQmGame::controller[_playerNum] != nullptr)
      CQmGame::controller[_playerNum]->setState(STATE_BIKE);
    CStats::startTime = globalTime;
    if (_playerNum < 8) {
      // Starts the lap clock of this view's own player only; startRace above goes to all the
      // listed bikes.
      if (PhysBike* own = bikeOf(gameStartData.bikeIDs[_playerNum])) own->bikeStats._currentLapTimeStamp = globalTime;
    }
  }
}

void CGameStart::render(C3DView* view) {
  if (CDemoLoopManager::getDemoLoopState() != DL_DISABLED) return;
  const float t = getRelativeTime();
  // During the fly-in the relative time is 0 right after update, so no card shows.
  if (!(t > 0.0f && t <= kStartOver)) return;

  // The index counts down to 0 for the three countdown cards: 0.3 s gives card 2, 0.8 s card 1 and
  // 1.2 s card 0.
  int32_t card;
  if (t <= 0.5f) {
    card = 2;
  } else if (t <= 1.0f) {
    card = 1;
  } else if (t <= kBoostWindowEnd) {
    card = 0;
  } else {
    const PhysBike* own = _playerNum < 8 ? bikeOf(gameStartData.bikeIDs[_playerNum]) : nullptr;
    // Relies on update having closed the window: state 2 becomes 4 there, and only 4 selects the
    // boosted card.
    card = own != nullptr && own->canBoost == kBoostClosedFrom2 ? kBoostedGoCard : kGoCard;
  }
  // Sounds play on a change of card, not at each draw. lastFrame advances even when the flag mutes
  // them.
  if (card != lastFrame) {
    if ((_flags & 1) == 0) {
      const bool countdown = card <= 2;
      CSoundFactory::triggerOvraSound(countdown ? CQMSoundIDs::countLId : CQMSoundIDs::goLId);
      CSoundFactory::triggerOvraSound(countdown ? CQMSoundIDs::countRId : CQMSoundIDs::goRId);
    }
    lastFrame = card;
  }
  // Placed after the sounds, so the card is still tracked from 2.5 s on without being drawn.
  if (t >= kCardsEnd || view == nullptr) return;

  ovDisplayActivateView(&view->_view2d);
  // The go cards are 192 units wide, the countdown cards 128.
  const float halfWidth = card >= kGoCard ? 96.0f : 64.0f, halfHeight = 32.0f;
  gameStartData.startCardTex = drawScreenImage(gameStartData.cardFramesID[card], -halfWidth, -halfHeight, halfWidth,
                                               halfHeight, ScreenColour{128, 128, 128, 128});
}
