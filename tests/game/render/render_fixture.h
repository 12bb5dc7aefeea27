// What the render tests share: a started engine (made once, before any heap
// guard), a view object that counts its drawings and its deletion, and a
// scope that owns the race's 3D views the way the race does (CQmGame::view),
// deleting them in order when it ends.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/dma_queue.h"
#include "engine/start/engine_init.h"
#include "game/model/model.h"
#include "game/model/timer.h"
#include "game/records/race_state.h"
#include "game/render/view_3d.h"

namespace render_test {

// The engine's tables and the physics engine's program-wide state, made once.
inline void startEngineOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  ovEngineInit(0, nullptr);
  CModel* model = CModel::getModelPtr();
  model->update(1.0f / 60.0f);
  delete model;
  delete CTimer::timerPtr;
}

// Drops the DMA tasks queued since the last picture began: a test that draws
// outside a picture and then frees what the tasks point at must not leave
// them to run in the next test's first picture.
inline void discardQueuedTasks() { ovDmaBuild->numTasks = 0; }

class Counted : public C3DViewObject {
 public:
  Counted(int modelObject, int* renders, int* deaths)
      : C3DViewObject(modelObject, -1), renders_(renders), deaths_(deaths) {}
  ~Counted() override { ++*deaths_; }
  void render(C3DView*) override { ++*renders_; }

 private:
  int* renders_;
  int* deaths_;
};

// The players' views as the race keeps them; the first deleted frees every view object.
class RaceViews {
 public:
  explicit RaceViews(uint32_t players) : saved_(CQmGame::view), savedHumans_(CQmGame::numOfHumanRacers) {
    for (uint32_t p = 0; p < players; ++p) views_.push_back(new C3DView(p, players));
    CQmGame::view = views_.data();
    CQmGame::numOfHumanRacers = players;
  }
  ~RaceViews() { release(); }
  RaceViews(const RaceViews&) = delete;
  RaceViews& operator=(const RaceViews&) = delete;

  void release() {
    for (C3DView*& v : views_) {
      delete v;
      v = nullptr;
    }
    CQmGame::view = saved_;
    CQmGame::numOfHumanRacers = savedHumans_;
  }
  // Deletes player p's view alone, as the race's teardown takes them in turn.
  void destroy(std::size_t p) {
    delete views_[p];
    views_[p] = nullptr;
  }
  C3DView* operator[](std::size_t p) { return views_[p]; }

 private:
  std::vector<C3DView*> views_;
  C3DView** saved_;
  uint32_t savedHumans_;
};

}  // namespace render_test
