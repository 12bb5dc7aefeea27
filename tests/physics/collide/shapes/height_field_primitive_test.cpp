/*
 * Checks a height field as a collision primitive, made either from a blueprint or directly on a
 * body. The primitive refers to the caller's field instead of copying it, so each test declares
 * the field before the body and the primitive. The boxes come from the field's extents plus the
 * offset, and the tolerance is added only in the world box.
 */
#include "physics/collide/shapes/height_field_primitive.h"

#include <gtest/gtest.h>

#include <memory>

#include "rigs/physics/mesh_builders.h"
#include "phys_expect.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"

namespace {

using Phys::HeightFieldPrimitive;
using Phys::RigidBody;
using Phys::Vector3;
using phys_test::expectVec;
using phys_test::TestHeightField;

TEST(PhysHeightFieldPrimitive, BlueprintMakesAFixedBody) {
  TestHeightField field(Vector3(100, 20, 100));
  RigidBody body;
  Phys::HeightFieldPrimitiveBlueprint bp;
  bp.m_heightField = &field;
  bp.m_offsetTransform.setTranslation(Vector3(0, -140, 0));
  bp.m_optimisedCD = 1;
  auto* p = static_cast<HeightFieldPrimitive*>(body.addPrimitive(bp));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_type, Phys::CD_HEIGHTFIELD);
  // Comparing addresses shows that the field is shared.
  EXPECT_EQ(&p->m_heightfield, &field);
  EXPECT_EQ(p->m_fastCD, 1u);
  EXPECT_TRUE(body.isFixed());
  expectVec(p->m_bodyToLocalTransform.getTranslation(), 0, -140, 0);

  const Phys::AABB local = p->computeLocalAABB();
  // The field is 20 high and lowered by 140, so y runs from -140 to -120.
  expectVec(local.m_min, 0, -140, 0);
  expectVec(local.m_max, 100, -120, 100);

  // A blueprint with no field is refused with null.
  Phys::HeightFieldPrimitiveBlueprint none;
  EXPECT_EQ(body.addPrimitive(none), nullptr);
}

TEST(PhysHeightFieldPrimitive, WorldBoxIsTheFieldGrownByHalfTheTolerance) {
  TestHeightField field(Vector3(100, 20, 100));
  RigidBody body;
  // No blueprint is involved here, so the test has to fix the body itself.
  body.setFixed();
  HeightFieldPrimitive p(&body, field);
  p.precomputeCDinfo(0.2f);
  expectVec(p.m_AABB.m_min, -0.1f, -0.1f, -0.1f, 1e-6f);
  expectVec(p.m_AABB.m_max, 100.1f, 20.1f, 100.1f, 1e-6f);
  expectVec(p.m_centre, 50, 10, 50, 1e-6f);
}

TEST(PhysHeightFieldPrimitive, NoInsideNoMassAndCloning) {
  TestHeightField field(Vector3(10, 1, 10));
  RigidBody body;
  HeightFieldPrimitive p(&body, field);
  p.m_fastCD = 1;
  p.m_collisionGroups = 3u;
  // Even a point below the field's base does not count as inside.
  EXPECT_FALSE(p.insideBody(Vector3(5, -1, 5)));
  Vector3 centre(7, 7, 7);
  Phys::Matrix3 inertia;
  float volume = 9.0f;
  // The outputs hold marker values, since a refused request must leave the caller's variables
  // untouched.
  EXPECT_FALSE(p.getMassProperties(centre, inertia, volume));
  expectVec(centre, 7, 7, 7);
  EXPECT_EQ(volume, 9.0f);

  RigidBody other;
  std::unique_ptr<Phys::Primitive> copy(p.clone(&other));
  auto* c = static_cast<HeightFieldPrimitive*>(copy.get());
  EXPECT_EQ(&c->m_heightfield, &field);
  EXPECT_EQ(c->m_fastCD, 0u);  // a fresh primitive
  EXPECT_EQ(c->m_collisionGroups, 3u);
  EXPECT_EQ(c->m_entity, &other);
}

}  // namespace
