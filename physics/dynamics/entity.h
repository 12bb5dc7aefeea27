// Phys::Entity: the base of every simulated object an entity collection holds
// (in this program only Phys::RigidBody).
//
// It carries what stepping, collision and deactivation need to know of any
// object: where its state stands within the current step, whether it is fixed
// (never moves), awake or pinned (held by the application), how many parties
// insist that it stays awake, the collection that owns it and an opaque
// pointer for the application. A new entity is awake and unfixed.
//
// `m_collection` names the owning collection while the entity belongs to one
// and is null otherwise: the collection sets it on `addEntity` and clears it
// when it drops the entity or is destroyed. Waking and sleeping go through the
// collection's subspace when asked to notify; without a collection or subspace
// only the flag changes. Nothing here reports failures.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/dynamics/reference_object.h"

namespace Phys {

class Collidable;
class EntityCollection;

class Entity : public PhysObject {
 public:
  // Bits 0, 1, 2 of one 32-bit word; the other 29 bits are kept 0.
  struct Flags {
    uint32_t fixed : 1;   // never moves (and is never woken)
    uint32_t active : 1;  // awake, simulated
    uint32_t pinned : 1;  // held in place by the application
    uint32_t spare : 29;
  };

  Entity();
  ~Entity() override;

  // Wakes (true) or puts to sleep (false). A fixed entity is never woken.
  // With notifySubspace true the owning collection's subspace is told too
  // (the collision detector wakes the entity's contacts or queues it to sleep).
  virtual void setActive(bool active, bool notifySubspace);
  // Marks the entity fixed and asleep, telling no one.
  virtual void setFixed();
  // Sets the pinned flag, then setActive(!pinned, true).
  virtual void setPinned(bool pinned);
  // Appends the entity's collidables to list (the base has none).
  virtual void getCollidableList(std::vector<Collidable*>& list);
  // Moves the entity's state to a fraction of the current step (the base does nothing).
  virtual void setStepPosition(float position);

  // Counts a party that keeps the entity awake (true) or releases it (false);
  // ignored by a fixed or pinned entity; the count never goes below 0.
  void setNeverDeactivate(bool never);

  bool isFixed() const { return m_flags.fixed != 0; }
  bool isActive() const { return m_flags.active != 0; }
  bool isPinned() const { return m_flags.pinned != 0; }

  float m_stepPosition;              // fraction of the current step reached: 0 start, 1 end
  Flags m_flags;                     //
  int32_t m_neverDeactivate;         // keep-awake count, >= 0
  float m_timeStamp;                 // s; carried, read by nothing here
  EntityCollection* m_collection;    // owning collection, null while in none
  void* m_userInfo;                  // the application's (the game's owning object)

 protected:
  Entity(const Entity&) = default;
};
static_assert(sizeof(Entity::Flags) == 4, "the entity flags are one 32-bit word");

}  // namespace Phys
