// Phys::PhysObjectCleanup: a registry that owns physics objects and disposes of
// all of them together (the toolkit's shut-down, the game model's objects).
//
// Objects are kept once each, ordered by address. `cleanup` takes them in
// ascending address order; each is first told to announce GOING_AWAY, so every
// dependant drops its pointer while the object is still whole, and then deleted
// through its virtual destructor. Because of that notification the order of
// deletion (addresses, not the order remembered) is safe. An object taken back
// with `forget` is left alone. Not itself a reference object.
#pragma once

#include <functional>
#include <set>

#include "physics/dynamics/reference_object.h"

namespace Phys {

class PhysObjectCleanup {
 public:
  PhysObjectCleanup() = default;
  ~PhysObjectCleanup();
  PhysObjectCleanup(const PhysObjectCleanup&) = delete;
  PhysObjectCleanup& operator=(const PhysObjectCleanup&) = delete;

  // Takes ownership; remembering an object twice changes nothing.
  void remember(PhysObject* object);
  // Gives ownership back; unknown objects are ignored.
  void forget(PhysObject* object);
  // Notifies and deletes every remembered object, lowest address first, and empties the set.
  void cleanup();

  std::set<PhysObject*, std::less<PhysObject*>> m_referencedObjects;
};

}  // namespace Phys
