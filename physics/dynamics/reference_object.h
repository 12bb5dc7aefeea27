// Phys::ReferenceObject and Phys::PhysObject: how physics objects that point at
// each other stay consistent without reference counting.
//
// An object X that keeps a pointer to Y registers itself in Y's dependants
// list (a `Pair_ID_Ref`: X and an id of X's choosing). When Y goes away it
// tells every dependant once, through `onNotify(Y, id, GOING_AWAY)`, and each
// drops its pointer (and usually calls Y's `removeAllDependancy(X)`). X reports
// the objects it depends on through `getNumReferences`/`getReference`, which
// `destroyReferences` uses to withdraw X from their lists and `checkCycle` uses
// to refuse registrations that would close a cycle. Nothing is owned through
// these lists. A derived destructor that dependants may still look at as its
// own type notifies first, while it is whole; the base destructor notifies
// whoever is left. Failures are not reported: a message outside 0 to 7 (no
// flag bit for it) is delivered to nobody.
//
// PhysObject is the base of the objects an application owns; it adds nothing.
#pragma once

#include <cstdint>
#include <vector>

namespace Phys {

class ReferenceObject {
 public:
  // Notification codes; only GOING_AWAY is sent.
  enum Message : int { GOING_AWAY = 1 };

  // One dependant record. The id (signed, 24 bits) and the mask of messages
  // already delivered in the running fan-out (8 bits, bit n = message n) share
  // one 32-bit word; the mask is 0 between notifications.
  struct Pair_ID_Ref {
    ReferenceObject* dependant;
    int32_t id : 24;
    uint32_t flags : 8;

    // Keeps the low 24 bits of id, sign-extended.
    Pair_ID_Ref(int i, ReferenceObject* object)
        : dependant(object), id(static_cast<int32_t>(static_cast<uint32_t>(i) << 8) >> 8), flags(0) {}
  };

  ReferenceObject() = default;
  virtual ~ReferenceObject();
  ReferenceObject& operator=(const ReferenceObject&) = delete;

  // Withdraws this object from the dependants list of every object it refers to.
  virtual void destroyReferences();
  // The objects this one depends on (those whose lists it registered in).
  virtual int getNumReferences() const { return 0; }
  virtual ReferenceObject* getReference(int) const { return nullptr; }
  // A notification from `object`, which this one registered with under `id`.
  virtual int onNotify(ReferenceObject* object, int id, Message message);

  // Tells each dependant once, in list order, even when dependants add or
  // remove records meanwhile; GOING_AWAY then empties the list. Returns the
  // last non-zero onNotify result, 0 if none.
  int notifyDependants(Message message);
  // Removes every record naming obj, keeping the order of the rest.
  void removeAllDependancy(const ReferenceObject* obj);
  // True when obj is this object or reachable from it through references:
  // registering obj as a dependant of this object would then close a cycle.
  bool checkCycle(const ReferenceObject* obj) const;

  std::vector<Pair_ID_Ref> m_dependants;

 protected:
  // A copy starts with no dependants: registrations belong to the original.
  ReferenceObject(const ReferenceObject&) : m_dependants() {}

 private:
  bool checkCycleFrom(const ReferenceObject* obj, int depth) const;
};
static_assert(sizeof(ReferenceObject::Pair_ID_Ref) == 2 * sizeof(void*),
              "a dependant record is a pointer and one 32-bit word (padded to pointer size)");

class PhysObject : public ReferenceObject {
 public:
  PhysObject() = default;

 protected:
  PhysObject(const PhysObject&) = default;
};

}  // namespace Phys
