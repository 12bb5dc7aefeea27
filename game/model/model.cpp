/*
 * Runs a race's objects against one physics world. The constructor builds the world and routes its
 * contact events back to this class; processPackets then feeds input to dynamic objects, and
 * update steps the physics, updates the objects and last deletes whatever was handed over.
 * Contacts arrive through the two registered proxies and are traced to game objects by way of the
 * entity's m_userInfo. Because ids are indices into the table, entries are nulled and not erased,
 * so code that walks it must expect null.
 */
#include "game/model/model.h"

#include "game/model/model_object.h"
#include "game/model/race_hooks.h"
#include "game/model/timer.h"
#include "physics/collide/detector/collision_detector.h"
#include "physics/collide/shapes/collidable.h"
#include "physics/dynamics/entity.h"
#include "physics/dynamics/events.h"
#include "physics/dynamics/phys_object_cleanup.h"
#include "physics/dynamics/resolver.h"
#include "physics/dynamics/rigid_collection.h"
#include "physics/dynamics/subspace.h"
#include "physics/dynamics/toolkit.h"

CRaceHooks raceHooks;
CModel* CModel::modelPtr = nullptr;

CModel* CModel::newModelPtr() { return new CModel(); }

CModel* CModel::getModelPtr() {
  if (modelPtr == nullptr) modelPtr = newModelPtr();
  return modelPtr;
}

namespace {

// Pairs of collision groups (1-32) switched off or on, in the order applied.
struct GroupRule {
  bool enable;
  uint32_t a, b;
};
// Applied top to bottom on the new detector, so a later row would win over an earlier one for the
// same pair. Pairs without a row, such as 1 and 3, keep the detector's own setting.
constexpr GroupRule kGroupRules[] = {
    {false, 1, 2}, {false, 1, 6}, {false, 6, 6}, {false, 2, 2}, {true, 4, 1}, {true, 4, 2},
    {true, 4, 4},  {false, 5, 1}, {false, 5, 2}, {true, 5, 4},  {true, 5, 5},
};

constexpr uint32_t kTerrainGroupBit = 1u;  // group 1

// The cast is unchecked, so m_userInfo must hold either null or a CModelObject pointer. A
// collidable with no entity has no owner and gives null.
CModelObject* ownerOf(const Phys::Collidable* c) {
  return c != nullptr && c->m_entity != nullptr ? static_cast<CModelObject*>(c->m_entity->m_userInfo) : nullptr;
}

bool touchesTerrain(const Phys::Collidable* a, const Phys::Collidable* b) {
  return (a != nullptr && (a->m_collisionGroups & kTerrainGroupBit)) ||
         (b != nullptr && (b->m_collisionGroups & kTerrainGroupBit));
}

}  // namespace

CModel::CModel() : physWorld(nullptr), physToolkit(nullptr), worldId(-1) {
  physToolkit = new Phys::Toolkit(1);
  physToolkit->m_defaultRigidCollection->setODESolver(Phys::EULER);

  // The default detector leaves the cleanup list before it is deleted, so that the list keeps no
  // dangling pointer. Its replacement is then recorded in three separate places: the toolkit, the
  // cleanup list and the subspace.
  Phys::DetectorInterface* old = physToolkit->m_defaultCollisionDetector;
  physToolkit->m_defaultCleanup->forget(old);
  delete old;
  auto* detector = new Phys::CollisionDetector(0.2f);
  physToolkit->m_defaultCollisionDetector = detector;
  physToolkit->m_defaultCleanup->remember(detector);
  Phys::Subspace* subspace = physToolkit->m_defaultSubspace;
  subspace->setCollisionDetector(detector);

  physWorld = physToolkit->m_defaultWorld;
  Phys::Vector3 gravity(0.0f, kWorldGravity, 0.0f);
  gravity.w = 1.0f;
  subspace->setGravity(gravity);

  // The filter sits between the resolver and the delegator. It is not put on the cleanup list,
  // unlike the proxies below, so the destructor deletes it by hand.
  subspace->m_RRResolver->setEventPipe(new Phys::CollisionEventFilter(subspace->getEventDelegator(), *subspace));
  subspace->setPenetrationEventPipe(subspace->getEventDelegator());

  auto* onCollideProxy = new Phys::EventCallbackProxy<CModel>(this, &CModel::onCollide);
  physToolkit->m_defaultCleanup->remember(onCollideProxy);
  subspace->registerCallbackObject(onCollideProxy, Phys::CollisionEvent::defaultID);
  auto* onPhantomProxy = new Phys::EventCallbackProxy<CModel>(this, &CModel::onPhantomCollide);
  physToolkit->m_defaultCleanup->remember(onPhantomProxy);
  subspace->registerCallbackObject(onPhantomProxy, Phys::PhantomPenetrationEvent::defaultID);

  for (const GroupRule& r : kGroupRules) {
    if (r.enable) {
      detector->enableCollisionGroups(r.a, r.b);
    } else {
      detector->disableCollisionGroups(r.a, r.b);
    }
  }
}

CModel::~CModel() {
  deletePending();  // first: a handed-over object still in the table is deleted once
  for (CModelObject* o : objects) delete o;
  objects.clear();
  // Destructors run by the loop above may have handed over more objects; they go now, while the
  // physics world still exists.
  deletePending();
  if (physToolkit != nullptr) {
    Phys::Subspace* subspace = physToolkit->m_defaultSubspace;
    // The filter is reached through the toolkit's subspace, so this has to come before the toolkit
    // is deleted.
    delete subspace->m_RRResolver->getEventPipe();
    subspace->m_RRResolver->setEventPipe(nullptr);
    delete physToolkit;
    physToolkit = nullptr;
  }
  physWorld = nullptr;
  if (modelPtr == this) modelPtr = nullptr;
}

int32_t CModel::addObject(CModelObject* object) {
  objects.push_back(object);
  return static_cast<int32_t>(objects.size()) - 1;
}

CModelObject* CModel::getObject(int32_t id) const {
  return id >= 0 && static_cast<std::size_t>(id) < objects.size() ? objects[static_cast<std::size_t>(id)] : nullptr;
}

void CModel::removeObject(CModelObject* object) {
  if (object == nullptr) return;
  for (CModelObject*& entry : objects) {
    if (entry != object) continue;
    // cleanup() runs while the entry is still set, so the object can still be looked up by its id
    // in there.
    object->cleanup();
    entry = nullptr;
  }
}

void CModel::deleteAfterUpdate(CModelObject* object) {
  if (object == nullptr) return;
  for (CModelObject* o : pendingDeletes)
    if (o == object) return;
  pendingDeletes.push_back(object);
}

void CModel::deletePending() {
  // A deleted object's destructor may hand over another: take the list first.
  while (!pendingDeletes.empty()) {
    std::vector<CModelObject*> batch;
    batch.swap(pendingDeletes);
    for (CModelObject* o : batch) {
      for (CModelObject*& entry : objects)
        if (entry == o) entry = nullptr;  // never left in the table to be deleted again
      delete o;
    }
  }
}

void CModel::processPackets(std::vector<CPacket>& packets, float dt) {
  for (const CPacket& p : packets) {
    if (p._type == CPacket::PKT_ACTION) processActionPacket(p, dt);
  }
}

void CModel::processActionPacket(const CPacket& packet, float dt) {
  // An id outside the table, a removed object or one that takes no packets: dropped.
  if (auto* target = dynamic_cast<CDynamicObject*>(getObject(packet._affectedObject))) target->doAction(packet, dt);
}

void CModel::update(float time) {
  // While paused the physics stands still and only selfPauseObject is updated; the camera hook
  // runs instead of the step, provided pauseDraw is 0. Pending deletes are carried out either way.
  const bool paused = raceHooks.pauseSwitch == 1;
  if (!paused) {
    CTimer::getTimerPtr();
    physWorld->stepTo(time, 1);
  } else if (raceHooks.pauseDraw == 0 && raceHooks.updateCamera != nullptr) {
    raceHooks.updateCamera(time);
  }
  // By index: an object's update may add objects (and grow the table).
  for (std::size_t i = 0; i < objects.size(); ++i) {
    CModelObject* o = objects[i];
    if (o == nullptr) continue;
    if (!paused || o == raceHooks.selfPauseObject) o->update(time);
  }
  deletePending();
}

Phys::CollisionDetector* CModel::getCollisionDetector() const {
  if (physToolkit == nullptr) return nullptr;
  return dynamic_cast<Phys::CollisionDetector*>(physToolkit->m_defaultCollisionDetector);
}

void CModel::onCollide(Phys::Event& event) {
  auto& e = static_cast<Phys::CollisionEvent&>(event);
  if (touchesTerrain(e.m_objectA, e.m_objectB)) return;
  // Both owners are found before either handler runs. If the first handler removes the other
  // object, deleteAfterUpdate keeps it alive for the second call.
  CModelObject* a = ownerOf(e.m_objectA);
  CModelObject* b = ownerOf(e.m_objectB);
  if (auto* d = dynamic_cast<CDynamicObject*>(a)) d->collisionHandler(b, e);
  if (auto* d = dynamic_cast<CDynamicObject*>(b)) d->collisionHandler(a, e);
}

void CModel::onPhantomCollide(Phys::Event& event) {
  auto& e = static_cast<Phys::PhantomPenetrationEvent&>(event);
  if (touchesTerrain(e.m_objectA, e.m_objectB)) return;
  CModelObject* a = ownerOf(e.m_objectA);
  CModelObject* b = ownerOf(e.m_objectB);
  if (auto* d = dynamic_cast<CDynamicObject*>(a)) d->phantomCollisionHandler(b, e);
  if (auto* d = dynamic_cast<CDynamicObject*>(b)) d->phantomCollisionHandler(a, e);
}
