/*
 * Turns the positions and velocities of a model object and the listener into volume, pan and
 * pitch, then keeps a reader on a mixer channel or stops it. update looks up both objects by id
 * and passes them to _update, which refreshes the record in parmCache when it is older than the
 * current time and offers the reader to the view. Records are keyed by object address, so
 * clearParmCache must run before addresses can be reused by another race's objects.
 */
#include "game/sound/sound_object.h"

#include <algorithm>
#include <cmath>

#include "engine/base/quaternion.h"
#include "game/model/model.h"
#include "game/model/model_object.h"
#include "game/sound/sound_factory.h"
#include "game/sound/sound_reader.h"
#include "game/sound/sound_view.h"

namespace {

constexpr float kSpeedOfSound = 340.0f;
// Applied to positions before the envelopes are read: 2500 game units apart is looked up as 25.
constexpr float kDistanceScale = 0.01f;
constexpr float kSilent = 0.001f;

// Volume 0 and timestamp 0 keep an object's new record silent until an update with a time above 0
// fills it in.
CSoundParams newRecord() {
  CSoundParams p;
  p.volume = 0.0f;
  p.volumeScale = 1.0f;
  p.pan = 0.0f;
  p.pitchMultiplier = 1.0f;
  p.hiCutoff = 0.0f;
  p.loCutoff = 22000.0f;
  p.fbPan = 0.5f;
  p.useFilters = 1;
  p.timestamp = 0.0f;
  return p;
}

float distance3(const float a[3], const float b[3]) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float length3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Anything that is not a CDynamicObject, null included, counts as standing still.
void velocityOf(CModelObject* obj, float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  if (auto* d = dynamic_cast<CDynamicObject*>(obj)) {
    out[0] = d->linearVelocity.x;
    out[1] = d->linearVelocity.y;
    out[2] = d->linearVelocity.z;
  }
}

}  // namespace

std::map<CModelObject*, CSoundParams> CSoundObject::parmCache;
uint32_t CSoundObject::parmCacheClears = 0;

// Uses full speeds, not the parts along the line between the two. With a still source and a
// listener at 34, approaching gives 1.1 x 1.05 = 1.155 and receding 0.9 x 1.05 = 0.945. With both
// at rest the result is 1.05.
float soundDopplerPitch(const float source[3], const float sourceVelocity[3], const float listener[3],
                        const float listenerVelocity[3]) {
  const float vL = length3(listenerVelocity), vS = length3(sourceVelocity);
  const float movedSource[3] = {source[0] + sourceVelocity[0], source[1] + sourceVelocity[1],
                                source[2] + sourceVelocity[2]};
  const float movedListener[3] = {listener[0] + listenerVelocity[0], listener[1] + listenerVelocity[1],
                                  listener[2] + listenerVelocity[2]};
  // Moves both points by one time unit of their velocity and compares the distances; an unchanged
  // distance counts as approaching.
  const bool receding = distance3(movedSource, movedListener) > distance3(source, listener);
  float pitch = receding ? (1.0f - vL / kSpeedOfSound) / (1.0f + vS / kSpeedOfSound)
                         : (1.0f + vL / kSpeedOfSound) / (1.0f - vS / kSpeedOfSound);
  pitch *= 1.05f;
  // A source at or beyond the speed of sound divides by zero or less: hold the pitch in range.
  if (!std::isfinite(pitch) || pitch > 2.0f) pitch = 2.0f;
  // Also catches negative results, such as a source approaching at 680, where 1 / (1 - 2) gives
  // -1.
  if (pitch < 0.1f) pitch = 0.1f;
  return pitch;
}

CSoundObject::CSoundObject(int modelObjectId, int group, int) : CViewObject<CSoundView>(modelObjectId, 0), group(group) {
  textureId = 0;
}

// References into a std::map survive later insertions, so _update can hold one while other records
// are added, but clearParmCache invalidates it.
CSoundParams& CSoundObject::cacheRecord(CModelObject* obj) {
  auto it = parmCache.find(obj);
  if (it == parmCache.end()) it = parmCache.emplace(obj, newRecord()).first;
  return it->second;
}

void CSoundObject::clearParmCache() {
  parmCache.clear();
  ++parmCacheClears;
}

void CSoundObject::render(CSoundView* view) {
  CModel* model = CModel::modelPtr;
  CModelObject* obj = model != nullptr && modelObjectId >= 0 ? model->getObject(modelObjectId) : nullptr;
  CModelObject* listener = model != nullptr && view != nullptr ? model->getObject(view->_cameraID) : nullptr;
  _render(view, obj, listener);
}

void CSoundObject::update(CSoundView* view, float time) {
  // After this call nothing of the object may be touched, hence the immediate return.
  if (modelObjectId == -1) {
    modelObjectRemoved(view);  // deletes this object
    return;
  }
  CModel* model = CModel::modelPtr;
  CModelObject* obj = model != nullptr && modelObjectId >= 0 ? model->getObject(modelObjectId) : nullptr;
  CModelObject* listener = model != nullptr && view != nullptr ? model->getObject(view->_cameraID) : nullptr;
  _update(view, obj, listener, time);
}

// Does nothing while the id is still something other than -1, so a live or object-less sound stays
// in the view.
void CSoundObject::modelObjectRemoved(CSoundView* view) {
  if (modelObjectId == -1 && view != nullptr) view->removeObject(this);
}

void CSoundObject::_update(CSoundView* view, CModelObject* obj, CModelObject* listener, float time) {
  CSoundReader* reader = getCurrentSound(obj);
  if (reader == nullptr || (reader->flags & 0xF) == 0) return;
  CSoundParams& record = cacheRecord(obj);
  // The first sound on an object in an update computes the record and the others reuse it.
  // Object-less sounds all share the null record, so each recomputes it from its own settings.
  if (obj == nullptr || record.timestamp < time) {
    getParams(view, obj, listener, record);
    record.timestamp = time;
  }
  // Set on every call, outside the time check, because the record is shared and would otherwise
  // carry the volume of the sound handled before this one.
  record.volumeScale = getVolume();
  if (record.volume * record.volumeScale <= kSilent) {
    reader->stop();
    silenced = reader;
    return;
  }
  // A reader this object stopped plays again from its start rather than staying finished.
  if (silenced == reader) reader->reset();
  silenced = nullptr;
  reader->group = group;
  // Larger numbers lose channels, so nearer sounds win: at volume 0.75 and a multiplier of 1000
  // the priority is 250, at 0.25 it is 750. The sound's own volumeScale does not count here.
  reader->priority = static_cast<int32_t>(static_cast<float>(priorityMult) * (1.0f - record.volume));
  // A refusal is remembered like silence, so the next attempt resets the reader first.
  if (view == nullptr || view->allocateChannel(reader, record) == -1) {
    reader->stop();
    silenced = reader;
  }
}

void CSoundObject::getParams(CSoundView*, CModelObject* obj, CModelObject* listener, CSoundParams& params) {
  // Sounds without envelopes get fixed values and need no listener, which is how object-less ones
  // can be heard.
  if (!envelopesEnabled) {
    params.volume = 1.0f;
    params.pan = 0.5f;
    params.fbPan = 0.2f;
    if (filterEnabled) {
      params.loCutoff = 4000.0f;
      params.hiCutoff = 1.0f;
      params.useFilters = 1;
    } else {
      params.useFilters = 0;
    }
    return;
  }
  // Positional sounds are heard from the listener; with none (or no object to place) they are silent.
  if (obj == nullptr || listener == nullptr) {
    params.volume = 0.0f;
    params.useFilters = 0;
    return;
  }
  CEnvelopeMap* envelopes = CSoundFactory::getDefaultEnvelopes();
  const _vector3d d{(obj->position.x - listener->position.x) * kDistanceScale,
                    (obj->position.y - listener->position.y) * kDistanceScale,
                    (obj->position.z - listener->position.z) * kDistanceScale};
  const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  params.volume = envelopeValue(envelopes, 0, 1, distance);

  const _vector3d left{-1.0f, 0.0f, 0.0f}, ahead{0.0f, 0.0f, 1.0f};
  _vector3d lateralAxis{}, forwardAxis{};
  // Rotates the listener's side and ahead directions into the world, so that the dot products
  // below split the offset into sideways and forward parts. With an identity orientation and d =
  // (3, 0, 4), lateral is 3, forward is 4 and distance is 5.
  Q_TransformVect(&listener->qOrientation, &lateralAxis, &left);
  Q_TransformVect(&listener->qOrientation, &forwardAxis, &ahead);
  lateralAxis.x = -lateralAxis.x;
  forwardAxis.x = -forwardAxis.x;
  const float lateral = lateralAxis.x * d.x + lateralAxis.y * d.y + lateralAxis.z * d.z;
  const float forward = forwardAxis.x * d.x + forwardAxis.y * d.y + forwardAxis.z * d.z;

  float vs[3], vl[3];
  velocityOf(obj, vs);
  velocityOf(listener, vl);
  const float source[3] = {obj->position.x, obj->position.y, obj->position.z};
  const float at[3] = {listener->position.x, listener->position.y, listener->position.z};
  // Takes the raw positions, not the scaled offset, because the velocities are added to them
  // directly.
  params.pitchMultiplier = soundDopplerPitch(source, vs, at, vl);

  params.pan = envelopeValue(envelopes, 1, 2, lateral);
  params.fbPan = envelopeValue(envelopes, 2, 4, forward);
  params.useFilters = 0;
}
