/*
 * Picks, call by call, the reader a sound object should be heard through, or null for silence. The
 * triggered kinds hand the polled model object to checkTrigger, which compares its present state
 * with the state kept from the previous call, and a firing rewinds their one reader. Since edges
 * are found by polling, an event that comes and goes between two calls is not heard. Impact sounds
 * make a new reader for each hit instead.
 */
#include "game/sound/event_sounds.h"

#include <algorithm>
#include <cstdlib>

#include "engine/base/device_table.h"
#include "game/bike/phys_bike.h"
#include "game/bike/rider_model.h"
#include "game/model/model.h"
#include "game/model/model_object.h"
#include "game/model/object_info.h"
#include "game/model/resource_storage.h"
#include "game/records/racer_bike.h"
#include "game/sound/sound_factory.h"
#include "game/sound/sound_ids.h"
#include "game/sound/sound_reader.h"

namespace {

// The divisor is fixed, so the draw spans 0 to 1 only where RAND_MAX is 2147483647.
float draw() { return static_cast<float>(static_cast<double>(std::rand()) / 2147483648.0); }

// The object a bike last touched, when it still is in the model (the bike only compares the pointer).
CModelObject* liveObject(CModelObject* object) {
  CModel* model = CModel::modelPtr;
  if (object == nullptr || model == nullptr) return nullptr;
  // Compares addresses without dereferencing the pointer, which may belong to an object already
  // gone.
  return std::find(model->objects.begin(), model->objects.end(), object) != model->objects.end() ? object : nullptr;
}

}  // namespace

CAmbientSound::CAmbientSound(int modelObjectId, int group, CSoundReader* reader)
    : CSoundObject(modelObjectId, group, 0), snd(reader) {}

CAmbientSound::~CAmbientSound() { delete snd; }

CTriggeredSound::~CTriggeredSound() { delete snd; }

CSoundReader* CTriggeredSound::getCurrentSound(CModelObject* obj) {
  if (snd == nullptr) return nullptr;
  // The trigger goes before the finished test: reset() rewinds a reader that had ended, so that
  // test does not silence the new firing at once.
  if (checkTrigger(obj)) {
    triggered = 1;
    snd->reset();
  }
  if (snd->finished()) triggered = 0;
  return triggered ? snd : nullptr;
}

bool CBikeStateSound::checkTrigger(CModelObject* obj) {
  auto* bike = dynamic_cast<PhysBike*>(obj);
  if (bike == nullptr) return false;
  const uint8_t on = (bike->viewFlags & (1u << f)) != 0 ? 1 : 0;
  const bool fires = on && !lastState && (notf == -1 || (bike->viewFlags & (1u << notf)) == 0);
  // Stored even when the veto blocked the firing. With f = 3 (mask 8) and no veto, flags of 0, 8,
  // 8, 0, 8 over five calls fire on the second and fifth.
  lastState = on;
  return fires;
}

bool CBrakingSound::checkTrigger(CModelObject* obj) {
  // The base check records the state first, so an edge below the speed limit is spent: speeding up
  // with the bit still on does not fire.
  if (!CBikeStateSound::checkTrigger(obj)) return false;
  return 100.0f * static_cast<PhysBike*>(obj)->linearVelocityMag > 1.0f;
}

bool CLandingSound::checkTrigger(CModelObject* obj) {
  if (!CBikeStateSound::checkTrigger(obj)) return false;
  // Taken only when the sound fires, so its loudness holds until the next landing.
  volumeScale = static_cast<PhysBike*>(obj)->landingImpactScale;
  return true;
}

bool CRandomSound::checkTrigger(CModelObject*) {
  // A reader that has never played may not report finished, so before the first firing its state
  // is not asked; otherwise the sound could wait on it forever.
  if (triggeredOnce && snd != nullptr && !snd->finished()) return false;
  if (draw() >= odds) return false;
  // Offsets are drawn once per firing and kept while it plays. A panVariation of 0.9 gives -0.45
  // to 0.45, so getParams yields a pan of 0.05 to 0.95.
  rpan = (draw() - 0.5f) * panVariation;
  rfb = (draw() - 0.5f) * panVariation;
  rvol = (draw() - 0.5f) * volumeVariation;
  triggeredOnce = 1;
  ++firings;
  return true;
}

float CRandomSound::getVolume() {
  if (volume <= 0.0f) return 0.0f;
  return std::clamp(volume + rvol, 0.0f, 1.0f);
}

void CRandomSound::getParams(CSoundView*, CModelObject*, CModelObject*, CSoundParams& params) {
  params.volume = 1.0f;
  params.pan = 0.5f + rpan;
  params.fbPan = 0.5f + rfb;
  params.useFilters = 0;
}

CCollisionSound::~CCollisionSound() { delete current; }

CSoundReader* CCollisionSound::getCurrentSound(CModelObject* obj) {
  if (current != nullptr && current->finished()) {
    delete current;
    current = nullptr;
  }
  auto* bike = dynamic_cast<PhysBike*>(obj);
  // Tests the bit itself, not its rising edge: each call that finds it set starts the impact
  // afresh.
  if (bike == nullptr || (bike->viewFlags & (1u << BIKE_COLLIDE)) == 0) return current;
  // The new impact replaces the old one.
  delete current;
  current = nullptr;
  if (silenced != nullptr) silenced = nullptr;
  CModelObject* hit = liveObject(bike->collisionObject);
  if (hit == nullptr) return nullptr;
  CObjectDescription* description = CResourceStorage<CObjectDescription>::instance.get(hit->descriptionId);
  if (description != nullptr && description->typeInfo != nullptr) {
    // Slots count from 0 but hitSoundId from 1: 1 gives slot 0, while 0 gives -1 and leaves the
    // impact silent.
    const int slot = static_cast<int>(description->typeInfo->hitSoundId) - 1;
    if (slot < 0) return nullptr;
    current = CSoundFactory::getReader(CQMSoundIDs::getGlobalIdFromWorldId(slot));
  } else {
    current = CSoundFactory::getReader(CQMSoundIDs::collideId);
  }
  velocityVolumeScale = envelopeValue(CSoundFactory::getDefaultEnvelopes(), 3, 1, bike->crashSpeed);
  x_printf("Collision sound: DEBUG: nrv=%f, vvs=%f\n", static_cast<double>(bike->crashSpeed),
           static_cast<double>(velocityVolumeScale));
  return current;
}

CRiderCollisionSound::CRiderCollisionSound(int modelObjectId, int group, int soundId)
    : CTriggeredSound(modelObjectId, group, 0) {
  snd = CSoundFactory::getReader(soundId);
}

bool CRiderCollisionSound::checkTrigger(CModelObject* obj) {
  auto* rider = dynamic_cast<CRiderModel*>(obj);
  if (rider == nullptr) return false;
  const uint8_t on = rider->crashOnGround ? 1 : 0;
  const bool fires = on && !lastState;
  lastState = on;
  return fires;
}
