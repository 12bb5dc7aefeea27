// Phys::BaseIntersectionSolver and Phys::IntersectionSolver: segment queries
// (single segments or a group of wheel rays) against a list of rigid bodies.
//
// The solver walks its bodies and their primitives in list order and asks each
// primitive to test the segment; the primitives keep their own box tests, and
// a group test adds one box test per primitive against the box of its still
// active segments. A test that finishes stops the walk. The solver owns no
// bodies: it registers as a dependant of each one it lists and forgets a body
// (every entry of it, so a solver filled twice holds no dangling pointer) when
// the body goes away. Bodies must not be removed while a query runs.
#pragma once

#include <vector>

#include "physics/collide/queries/segment_test.h"
#include "physics/dynamics/reference_object.h"

namespace Phys {

class RigidBody;
class Subspace;

class BaseIntersectionSolver {
 public:
  virtual ~BaseIntersectionSolver() = default;
  // True when some primitive reported a hit.
  virtual bool solveSingleTest(SegmentTest& test) = 0;
  // True when some primitive reported a hit for some test of the group.
  virtual bool solveGroupTest(GroupSegmentTest& group) = 0;
};

class IntersectionSolver : public BaseIntersectionSolver, public ReferenceObject {
 public:
  IntersectionSolver() = default;
  // Tells its own dependants, then leaves every body's dependants list.
  ~IntersectionSolver() override;
  IntersectionSolver(const IntersectionSolver&) = delete;
  IntersectionSolver& operator=(const IntersectionSolver&) = delete;

  // Appends the rigid bodies of the subspace's rigid-body collections in
  // order (only the fixed ones when fixedOnly); no duplicate check.
  void addBodiesFromSubspace(Subspace* subspace, bool fixedOnly);

  bool solveSingleTest(SegmentTest& test) override;
  bool solveGroupTest(GroupSegmentTest& group) override;

  int getNumReferences() const override;
  ReferenceObject* getReference(int i) const override;
  // A body going away leaves the list (every entry of it); returns 0.
  int onNotify(ReferenceObject* object, int id, Message message) override;

  std::vector<RigidBody*> m_rigid_bodies;  // not owned
};

}  // namespace Phys
