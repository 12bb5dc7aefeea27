/*
 * Tests the dependency records through which an object tells its dependants about changes and
 * about its own destruction. A target holds a list of records, each an id, flag bits and a
 * dependant; notifyDependants walks that list and calls onNotify, and may meet a list that changes
 * under it. Listener plays the dependant, logging ids and running a hook in mid-notification.
 * Since a dying target notifies whoever is still listed, a record must not outlive its dependant.
 */
#include "physics/dynamics/reference_object.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Phys::PhysObject;
using Phys::ReferenceObject;

// A dependant that logs its notifications and runs an optional hook inside them.
struct Listener : PhysObject {
  std::vector<ReferenceObject*> refs;
  std::vector<int> heardIds;
  int result = 0;
  std::function<void()> hook;

  int getNumReferences() const override { return static_cast<int>(refs.size()); }
  ReferenceObject* getReference(int i) const override {
    // Answers null for an index out of range.
    return i >= 0 && i < getNumReferences() ? refs[static_cast<std::size_t>(i)] : nullptr;
  }
  int onNotify(ReferenceObject*, int id, Message) override {
    heardIds.push_back(id);
    if (hook) hook();
    return result;
  }
};

// A message other than GOING_AWAY keeps the list, so its flags can be inspected.
const ReferenceObject::Message kOtherMessage = static_cast<ReferenceObject::Message>(3);

// Writes the record straight into the target's list; the dependant's refs stay as they are, so
// tests set each direction separately.
void registerWith(ReferenceObject& target, Listener& dependant, int id) {
  target.m_dependants.emplace_back(id, &dependant);
}

TEST(PhysReferenceObject, RecordPacksA24BitIdAndEightFlagBits) {
  const ReferenceObject::Pair_ID_Ref negative(-5, nullptr);
  EXPECT_EQ(negative.id, -5);
  EXPECT_EQ(negative.flags, 0u);
  // 0x1000005 is bit 24 plus 5; the id field drops bit 24 and keeps 5.
  const ReferenceObject::Pair_ID_Ref wide(0x1000005, nullptr);
  EXPECT_EQ(wide.id, 5);  // low 24 bits
  // The largest positive value of a signed 24-bit field; one more bit would be the sign.
  const ReferenceObject::Pair_ID_Ref top(0x7FFFFF, nullptr);
  EXPECT_EQ(top.id, 0x7FFFFF);
}

TEST(PhysReferenceObject, NoDependantsNotifiesNobody) {
  PhysObject lonely;
  EXPECT_EQ(lonely.notifyDependants(ReferenceObject::GOING_AWAY), 0);
}

TEST(PhysReferenceObject, EveryDependantHearsOnceWhileTheListChanges) {
  PhysObject subject;
  Listener a, b, c, d;
  registerWith(subject, a, 10);
  registerWith(subject, b, 11);
  registerWith(subject, c, 12);
  registerWith(subject, d, 13);
  // During the fan-out a adds a second record for d, and b removes itself and c.
  b.hook = [&] {
    subject.removeAllDependancy(&b);
    subject.removeAllDependancy(&c);
  };
  a.hook = [&] { registerWith(subject, d, 99); };
  a.result = 4;
  d.result = 7;
  // The non-zero results are a's 4 and then d's 7, so 7 is returned; the zero from b does not
  // overwrite anything.
  EXPECT_EQ(subject.notifyDependants(kOtherMessage), 7);  // the last non-zero result

  EXPECT_EQ(a.heardIds, std::vector<int>({10}));
  EXPECT_EQ(b.heardIds, std::vector<int>({11}));
  // c was removed before its turn came, so it must not be called.
  EXPECT_TRUE(c.heardIds.empty());
  EXPECT_EQ(d.heardIds, std::vector<int>({13, 99}));  // the record added during the fan-out is called too
  // Left over are a's record and both of d's. Their flags must be back at 0, or a later
  // notification with the same message would skip them.
  ASSERT_EQ(subject.m_dependants.size(), 3u);
  for (const auto& record : subject.m_dependants) EXPECT_EQ(record.flags, 0u);

  a.heardIds.clear();
  // With the hook still set, a would add another record for d during this second round.
  a.hook = nullptr;
  subject.notifyDependants(ReferenceObject::GOING_AWAY);
  EXPECT_EQ(a.heardIds, std::vector<int>({10}));
  EXPECT_TRUE(subject.m_dependants.empty());
}

TEST(PhysReferenceObject, MessagesWithoutAFlagBitReachNobody) {
  PhysObject subject;
  Listener a;
  registerWith(subject, a, 1);
  // A record has flag bits 0 to 7 only, so neither 8 nor -1 has a bit to mark it as notified.
  EXPECT_EQ(subject.notifyDependants(static_cast<ReferenceObject::Message>(8)), 0);
  EXPECT_EQ(subject.notifyDependants(static_cast<ReferenceObject::Message>(-1)), 0);
  EXPECT_TRUE(a.heardIds.empty());
  // a is declared after subject and so destroyed first; a record left here would make subject's
  // destructor notify a dead object.
  subject.m_dependants.clear();
}

TEST(PhysReferenceObject, RemoveAllDependancyRemovesEveryRecordOfTheObject) {
  PhysObject subject;
  Listener a, b;
  registerWith(subject, a, 1);
  registerWith(subject, b, 2);
  registerWith(subject, a, 3);
  registerWith(subject, b, 4);
  subject.removeAllDependancy(&a);
  ASSERT_EQ(subject.m_dependants.size(), 2u);
  EXPECT_EQ(subject.m_dependants[0].id, 2);
  EXPECT_EQ(subject.m_dependants[1].id, 4);
  subject.m_dependants.clear();
}

TEST(PhysReferenceObject, DestroyReferencesWithdrawsFromEveryReferencedObject) {
  Listener x, y, dependant;
  registerWith(x, dependant, 0);
  registerWith(y, dependant, 5);
  Listener other;
  registerWith(y, other, 6);
  // The null in the middle must be skipped without ending the walk, or y would keep its record.
  dependant.refs = {&x, nullptr, &y};
  dependant.destroyReferences();
  EXPECT_TRUE(x.m_dependants.empty());
  ASSERT_EQ(y.m_dependants.size(), 1u);
  EXPECT_EQ(y.m_dependants[0].dependant, &other);
  y.m_dependants.clear();
}

TEST(PhysReferenceObject, CheckCycleFollowsReferences) {
  Listener a, b, c, unrelated;
  a.refs = {&b};
  b.refs = {nullptr, &c};
  EXPECT_TRUE(a.checkCycle(&a));
  EXPECT_TRUE(a.checkCycle(&b));
  EXPECT_TRUE(a.checkCycle(&c));  // two references away
  EXPECT_FALSE(a.checkCycle(&unrelated));
  EXPECT_FALSE(c.checkCycle(&a));
  // A reference graph that already holds a cycle answers instead of recursing for ever.
  c.refs = {&a};
  // True although `unrelated` is nowhere in the graph a, b, c, a: any cycle found counts as a yes.
  EXPECT_TRUE(a.checkCycle(&unrelated));
}

TEST(PhysReferenceObject, DestructorTellsDependantsGoingAway) {
  Listener dependant;
  {
    PhysObject subject;
    // The dependant lives in the outer scope, so it is still alive when subject's destructor calls
    // it.
    registerWith(subject, dependant, 42);
  }
  EXPECT_EQ(dependant.heardIds, std::vector<int>({42}));
}

}  // namespace
