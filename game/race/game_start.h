// The start of a race for one human player's view: while the camera sweeps
// in (pre-race mode) the start clock follows the race clock; then three
// countdown cards of half a second, the start-boost window (1.0 < t <= 1.5),
// the gate at 2.0 s (every bike may go, the race clock of the statistics
// starts) and the go card until 2.5 s. Nothing is drawn or heard in a demo race.
#pragma once

#include <cstdint>

#include "engine/frame/view.h"
#include "game/render/view_3d.h"

struct ov_texture_handle;

struct _CGameStartData {
  int32_t bikeIDs[8];
  const ov_texture_handle* startCardTex = nullptr;
  int32_t cardFramesID[5];
  uint32_t gameStarted = 0;
  float gameStartTime = 0.0f;
};

class CGameStart : public C3DViewObject {
 public:
  CGameStart(void* commonMasterFile, int* bikeIds, unsigned playerNum);
  ~CGameStart() override = default;
  void render(C3DView* view) override;
  void update(C3DView* view, float dt) override;
  float getRelativeTime() const;

  static constexpr float BOOST_START_TIME = 1.0f;

  _CGameStartData gameStartData;
  uint32_t _playerNum;
  uint32_t _flags = 0;  // bit 0: no card sounds

  // The card shown last, shared by every start sequence (-1: none yet); a new race resets it.
  static int32_t lastFrame;
};
