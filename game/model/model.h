// CModel: the race's object table and physics world.
//
// Every game object sits in `objects` under its id (its index; ids are handed
// out from 0 in creation order and never reused, a removed object leaves a
// null entry). The model delivers packets to the objects they name, steps the
// physics world (Phys::Toolkit with a fast subspace, Euler, a tolerance-0.2
// detector, gravity 15.1074 m/s^2 along +y, the game's collision-group rules)
// and hands its collision and phantom events to the two owning objects, owner
// A first; a pair with a body in group 1 (the terrain) reaches neither.
// An object that takes itself out of the table during the physics step (a
// collected pickup) hands itself to deleteAfterUpdate: the model deletes it
// once update's object pass is over, or in its destructor.
// One model exists per race: getModelPtr creates it on first use; deleting it
// deletes its objects and the physics world and clears modelPtr.
#pragma once

#include <cstdint>
#include <vector>

#include "game/model/packet.h"

namespace Phys {
class CollisionDetector;
class Event;
class Toolkit;
class World;
}  // namespace Phys

class CModelObject;

// The physics world's gravity, m/s^2 along +y (down): what the AI and the bike's landing estimate throw
// their flights with.
inline constexpr float kWorldGravity = 15.1074f;

class CModel {
 public:
  CModel();
  virtual ~CModel();
  CModel(const CModel&) = delete;
  CModel& operator=(const CModel&) = delete;

  // Appends the object and returns its id.
  int32_t addObject(CModelObject* object);
  // The object of an id; null outside the table or for a removed object.
  CModelObject* getObject(int32_t id) const;
  // Nulls every entry holding the object, calling its cleanup() once per entry; does not delete it.
  void removeObject(CModelObject* object);

  // Takes ownership of an object already out of the table (removeObject): it is
  // deleted after the running (or next) update's object pass, or with the
  // model. A second hand-over of the same object is ignored.
  void deleteAfterUpdate(CModelObject* object);

  void processPackets(std::vector<CPacket>& packets, float dt);
  virtual void processActionPacket(const CPacket& packet, float dt);
  // One physics step to `time` (s) unless paused, then the objects' update.
  void update(float time);

  // The detector the model installed (the toolkit keeps only its interface);
  // the racers switch their collision groups on it.
  Phys::CollisionDetector* getCollisionDetector() const;

  void onCollide(Phys::Event& event);
  void onPhantomCollide(Phys::Event& event);

  std::vector<CModelObject*> objects;
  Phys::World* physWorld;
  Phys::Toolkit* physToolkit;  // owned
  int32_t worldId;
  std::vector<CModelObject*> pendingDeletes;  // owned: see deleteAfterUpdate

  static CModel* newModelPtr();
  static CModel* getModelPtr();
  static CModel* modelPtr;

 private:
  void deletePending();
};
