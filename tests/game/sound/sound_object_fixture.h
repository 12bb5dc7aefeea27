// Sound objects in a race-like sound view: a model with a listener object (the
// race's camera) at the origin facing +z, a mixer of 8 channels for the
// engine's samples with group limits 3, 2, 3, and a default envelope map
// whose distance envelope falls from 1 at 0 m to 0 at 150 m (pan and
// front-back envelopes empty: 0.5). frame(t) is the race's order: the view's
// render, then its update at time t, then two vertical blanks.
#pragma once

#include <memory>

#include "game/bike/phys_bike.h"
#include "game/bike/rider_model.h"
#include "game/model/model.h"
#include "game/model/model_object.h"
#include "game/model/race_hooks.h"
#include "game/sound/console_sound_view.h"
#include "game/sound/sound_object.h"
#include "game/sound/sound_reader.h"
#include "platform/spu/amm_stream.h"
#include "tests/game/sound/game_sound_fixture.h"

// A model object that can move: a source or listener with a velocity.
class MovingObject : public CDynamicObject {
 public:
  MovingObject() : CDynamicObject(-1) {
    position = qmVector3d(0, 0, 0);
    linearVelocity = qmVector3d(0, 0, 0);
    Q_Identity(&qOrientation);
  }
  void doAction(const CPacket&, float) override {}
};

// A reader that notes what is done to it; it plays for `length` frames of pre-maintenance once reset.
class NotingReader : public CSoundReader {
 public:
  explicit NotingReader(int* deleted = nullptr) : CSoundReader(-1), deleted_(deleted) { flags = 7; }
  ~NotingReader() override {
    if (deleted_ != nullptr) ++*deleted_;
  }
  void stop() override {
    ++stops;
    done = true;
  }
  void reset() override {
    ++resets;
    done = false;
    played = 0;
  }
  bool finished() override { return done; }
  void preMaintenance(CSoundParams& p) override {
    ++pres;
    last = p;
    if (++played >= length) done = true;
  }
  void postMaintenance() override {}
  CSoundReader* clone() override { return new NotingReader(); }

  int stops = 0, resets = 0, pres = 0, played = 0, length = 1000000;
  bool done = false;
  CSoundParams last{};

 private:
  int* deleted_;
};

class SoundObjectTest : public GameSoundTest {
 protected:
  void SetUp() override {
    GameSoundTest::SetUp();
    if (HasFatalFailure()) return;
    astmReset();
    CPS2SoundView::forgetBinding();
    CSoundObject::clearParmCache();
    model_ = CModel::getModelPtr();
    listener_ = new MovingObject();
    listenerId_ = model_->addObject(listener_);
    auto* map = new CEnvelopeMap();
    map->getEnvelope(0, 1)->addPoint(0.0f, 1.0f);
    map->getEnvelope(0, 1)->addPoint(150.0f, 0.0f);
    CSoundFactory::defEnvId = envelopeStore().add(map);
    mixer_ = std::make_unique<CMixer>(8, 7u);
    mixer_->soundGroupLimits[1] = 3;
    mixer_->soundGroupLimits[2] = 2;
    mixer_->soundGroupLimits[3] = 3;
    view_ = std::make_unique<CPS2SoundView>(nullptr);
    view_->_cameraID = listenerId_;
    view_->addMixer(mixer_.get());
  }
  void TearDown() override {
    view_.reset();
    mixer_.reset();
    delete CModel::modelPtr;
    CSoundObject::clearParmCache();
    raceHooks.gameStarted = nullptr;
    astmReset();
    CPS2SoundView::forgetBinding();
    GameSoundTest::TearDown();
  }

  // A source object in the model at z metres ahead of the listener.
  MovingObject* source(float metres, int* id) {
    auto* o = new MovingObject();
    o->position = qmVector3d(0, 0, metres * 100.0f);
    *id = model_->addObject(o);
    return o;
  }
  void frame(float t) {
    view_->render();
    view_->update(t);
    pumpBlanks(2);
  }
  // Frames at 1/60 s steps from `from`; returns the next time.
  float run(int frames, float from) {
    for (int k = 0; k < frames; ++k) frame(from + 0.01667f * static_cast<float>(k));
    return from + 0.01667f * static_cast<float>(frames);
  }
  // The channel of `reader` after an update, or -1.
  int channelOf(CSoundReader* reader) const {
    for (int c = 0; c < mixer_->nChannels; ++c)
      if (mixer_->channels[static_cast<size_t>(c)] == reader) return c;
    return -1;
  }

  CModel* model_ = nullptr;
  MovingObject* listener_ = nullptr;
  int listenerId_ = -1;
  std::unique_ptr<CMixer> mixer_;
  std::unique_ptr<CPS2SoundView> view_;
};
