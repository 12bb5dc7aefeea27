/*
 * Exercises the constraint core directly: how its array grows, in what order a local system drives
 * its constraints, and what remains after one is deleted. A recording constraint turns each set-up
 * or step call into a line of text, so call order, strengths and storage offsets are compared as
 * plain strings. Constraints join the system while they are being constructed, so a test creates
 * them, calls apply_effector_PSI and reads the log and the system's public fields.
 */
#include "physics/dynamics/constraint_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contact_fixture.h"
#include "rigs/heap_guard.h"

namespace {

using Phys::ph_Constraint;
using Phys::ph_Local_Constraint_System;
using Phys::ph_PSI_Info;
using Phys::Vector3;

// Logs what the system asks of it: "setup f,f @offset" and "step f,f @offset".
class RecordingConstraint : public ph_Constraint {
 public:
  // The same size goes to the base constructor, get_vmq_storage_size and the set-up's return
  // value, so the system gets one consistent answer about how long this constraint's slice is.
  RecordingConstraint(ph_Local_Constraint_System* system, Phys::RigidBody* a, Phys::RigidBody* b, int size,
                      std::vector<std::string>* log, char name)
      : ph_Constraint(system, a, b, PH_EFFECTOR_PRIORITY_DEFAULT, size), m_size(size), m_log(log), m_name(name) {}

  int get_vmq_storage_size() override { return m_size; }
  int setup_and_step_constraint(const ph_PSI_Info& info, void* storage, float tau, float strength) override {
    record("setup", info, storage, tau, strength);
    return m_size;
  }
  void step_constraint(const ph_PSI_Info& info, void* storage, float tau, float strength) override {
    record("step", info, storage, tau, strength);
  }
  void init_constraint(const void*) override {}
  void apply_effector_PSI(const ph_PSI_Info&, Phys::ph_Array<Phys::ph_Entity*>*) override {}

 private:
  void record(const char* what, const ph_PSI_Info& info, void* storage, float tau, float strength) {
    // The scratch buffer's address differs from run to run, so the log holds the distance from its
    // start instead.
    const long offset = static_cast<const uint8_t*>(storage) - m_constraint_system->m_scratch.data();
    // std::to_string writes six decimals and substr cuts without rounding: 0.8 becomes "0.800000"
    // and is logged as "0.8".
    m_log->push_back(std::string(1, m_name) + " " + what + " " + std::to_string(tau).substr(0, 3) + "," +
                     std::to_string(strength).substr(0, 3) + " @" + std::to_string(offset) + " dt " +
                     std::to_string(info.m_delta_time).substr(0, 4));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(storage) % 16, 0u) << "slices are 16-byte aligned";
  }
  int m_size;
  std::vector<std::string>* m_log;
  char m_name;
};

TEST(PhysConstraintCore, GrowMemDoublesFromTwoAndKeepsTheElements) {
  HeapGuard guard;
  Phys::ph_Array<int32_t> a;
  std::vector<int> capacities{a.m_memsize};
  for (int32_t i = 0; i < 7; ++i) {
    ASSERT_TRUE(a.add_element(i * 10));
    // Only changes of capacity are noted. The first, third and fifth element each find the array
    // full, which gives 2, 4 and 8; the seventh still fits.
    if (a.m_memsize != capacities.back()) capacities.push_back(a.m_memsize);
  }
  EXPECT_EQ(capacities, (std::vector<int>{0, 2, 4, 8}));
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(a[i], i * 10);
  EXPECT_EQ(a.length(), 7);
  // One slot is still free here, yet a direct call doubles the capacity all the same, from 8 to
  // 16.
  ASSERT_TRUE(a.grow_mem(sizeof(int32_t)));
  EXPECT_EQ(a.m_memsize, 16);
  EXPECT_EQ(a.length(), 7) << "growing keeps the count";
}

TEST(PhysConstraintCore, SystemSolvesSetUpThenFourPassesInOrder) {
  HeapGuard guard;
  phys_test::ContactBody a(1.0f, phys_test::diag(1, 1, 1), Vector3(0, 0, 0));
  std::vector<std::string> log;
  ph_Local_Constraint_System system(nullptr, nullptr);
  // The returned pointer is dropped on purpose, because constructing the constraint hands it to
  // the system.
  new RecordingConstraint(&system, a.body.get(), nullptr, 32, &log, 'P');
  new RecordingConstraint(&system, a.body.get(), nullptr, 48, &log, 'Q');
  EXPECT_EQ(system.m_storage_size, 80);
  ASSERT_EQ(system.m_entities.length(), 2) << "the null second entity once, the body once";
  EXPECT_EQ(system.m_entities[0], nullptr);
  EXPECT_EQ(system.m_entities[1], a.body.get());

  ph_PSI_Info info;
  info.m_delta_time = 0.5f;
  info.m_inv_delta_time = 2.0f;
  system.apply_effector_PSI(info, nullptr);
  // One set-up sweep comes first, then four step sweeps, the last at 0.8 instead of 1.0. P always
  // precedes Q, and each gets the same offset in every sweep, so a step finds what its own set-up
  // stored.
  const std::vector<std::string> expected{"P setup 1.0,1.0 @0 dt 0.50", "Q setup 1.0,1.0 @32 dt 0.50",
                                          "P step 1.0,1.0 @0 dt 0.50",  "Q step 1.0,1.0 @32 dt 0.50",
                                          "P step 1.0,1.0 @0 dt 0.50",  "Q step 1.0,1.0 @32 dt 0.50",
                                          "P step 1.0,1.0 @0 dt 0.50",  "Q step 1.0,1.0 @32 dt 0.50",
                                          "P step 0.8,0.8 @0 dt 0.50",  "Q step 0.8,0.8 @32 dt 0.50"};
  EXPECT_EQ(log, expected);
  // The system deletes what it still holds.
}

TEST(PhysConstraintCore, DeletingAConstraintKeepsTheOrderOfTheRest) {
  HeapGuard guard;
  phys_test::ContactBody a(1.0f, phys_test::diag(1, 1, 1), Vector3(0, 0, 0));
  phys_test::ContactBody b(1.0f, phys_test::diag(1, 1, 1), Vector3(0, 0, 0));
  std::vector<std::string> log;
  ph_Local_Constraint_System system(nullptr, nullptr);
  auto* p = new RecordingConstraint(&system, a.body.get(), b.body.get(), 16, &log, 'P');
  auto* q = new RecordingConstraint(&system, b.body.get(), nullptr, 32, &log, 'Q');
  auto* r = new RecordingConstraint(&system, a.body.get(), nullptr, 64, &log, 'R');
  EXPECT_EQ(system.m_entities.length(), 3);  // b, a, null
  delete q;
  ASSERT_EQ(system.m_constraints.length(), 2);
  EXPECT_EQ(system.m_constraints[0], p);
  EXPECT_EQ(system.m_constraints[1], r);
  // The three sizes add up to 112; taking out the 32 of q leaves 16 + 64 = 80.
  EXPECT_EQ(system.m_storage_size, 80);
  EXPECT_EQ(system.m_entities.length(), 3) << "the entity list is not pruned";
  // Deleting a constraint also takes it out of the system's list, so the system does not delete it
  // a second time when it goes out of scope.
  delete p;
  delete r;
  EXPECT_EQ(system.m_storage_size, 0) << "an emptied system needs no storage";

  // With nothing to solve a step only sizes its buffers.
  system.apply_effector_PSI(ph_PSI_Info{}, nullptr);
  EXPECT_TRUE(log.empty());
}

}  // namespace
