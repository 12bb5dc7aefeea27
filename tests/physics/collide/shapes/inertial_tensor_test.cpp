/*
 * Checks the volume, centre of mass and inertia tensor computed from a closed triangle mesh, first
 * on the primitive itself and then through the body that receives them. The tensor is taken about
 * the centre of mass and scaled by the primitive's mass, while the volume comes from the geometry
 * alone and carries the sign of the winding. Expected values follow from the textbook formulas for
 * boxes and tetrahedra. The last test covers blueprints that supply no mesh or no mass.
 */
#include "physics/collide/shapes/inertial_tensor.h"

#include <gtest/gtest.h>

#include <memory>

#include "rigs/physics/mesh_builders.h"
#include "phys_expect.h"
#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"

namespace {

using Phys::GeometricPrimitive;
using Phys::Geometry;
using Phys::Matrix3;
using Phys::RigidBody;
using Phys::Vector3;
using phys_test::makeBox;
using phys_test::makeTetrahedron;

constexpr float kTol = 1e-5f;

// One mesh and its expected results. The builder is a plain function pointer, so only lambdas
// without captures fit, and each case gets a fresh mesh that the loop owns.
struct MassCase {
  const char* name;
  std::unique_ptr<Geometry> (*build)();
  float volume;
  Vector3 centre;
  float inertia[9];  // unit mass, about the centre, row-major
};

std::unique_ptr<Geometry> cubeWithAZeroAreaTriangle() {
  auto g = phys_test::makeCentredBox(1, 1, 1);
  const Phys::TriangleIndices sliver[] = {{{0, 1, 1}}};  // a repeated corner: no area
  // Indices 0 and 1 exist, so the triangle is accepted although it has no area. It must then add
  // nothing to the volume or the tensor.
  g->addTriangles(sliver, 1);
  return g;
}

TEST(PhysInertialTensor, MassPropertiesOfClosedMeshes) {
  const float sixth = 1.0f / 6.0f;
  const float t = 0.075f, o = 0.0125f;
  const float lone = 16.0f / 3.0f;
  // For a box of unit mass each diagonal entry is the sum of the two other squared edges over 12:
  // with edges 2, 4 and 6, x gives (16 + 36) / 12. Inward winding turns the volume negative, yet
  // the centre and the tensor match those of the outward tetrahedron. The lone triangle still
  // succeeds, reporting zero volume, a centre at the origin and a fallback diagonal tensor.
  const MassCase cases[] = {
      {"unit cube at the origin",
       [] { return phys_test::makeCentredBox(1, 1, 1); },
       1.0f,
       Vector3(0, 0, 0),
       {sixth, 0, 0, 0, sixth, 0, 0, 0, sixth}},
      {"unit cube on [2,3]^3",
       [] { return makeBox(Vector3(2, 2, 2), Vector3(3, 3, 3)); },
       1.0f,
       Vector3(2.5f, 2.5f, 2.5f),
       {sixth, 0, 0, 0, sixth, 0, 0, 0, sixth}},
      {"box 2 x 4 x 6",
       [] { return makeBox(Vector3(1, 1, 1), Vector3(3, 5, 7)); },
       48.0f,
       Vector3(2, 3, 4),
       {52.0f / 12, 0, 0, 0, 40.0f / 12, 0, 0, 0, 20.0f / 12}},
      {"corner tetrahedron",
       [] { return makeTetrahedron(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)); },
       sixth,
       Vector3(0.25f, 0.25f, 0.25f),
       {t, o, o, o, t, o, o, o, t}},
      // Its faces x = -1, y = 0 and z = 0 pass through the origin and must count.
      {"tetrahedron with faces through the origin",
       [] { return makeTetrahedron(Vector3(-1, 0, 0), Vector3(0, 0, 0), Vector3(-1, 1, 0), Vector3(-1, 0, 1)); },
       sixth,
       Vector3(-0.75f, 0.25f, 0.25f),
       {t, o, o, o, t, o, o, o, t}},
      {"tetrahedron wound inward",
       [] { return makeTetrahedron(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), true); },
       -sixth,
       Vector3(0.25f, 0.25f, 0.25f),
       {t, o, o, o, t, o, o, o, t}},
      {"cube plus a zero-area triangle",
       cubeWithAZeroAreaTriangle,
       1.0f,
       Vector3(0, 0, 0),
       {sixth, 0, 0, 0, sixth, 0, 0, 0, sixth}},
      {"a lone triangle encloses nothing",
       [] {
         auto g = std::make_unique<Geometry>();
         phys_test::addMesh(*g, {Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(0, 1, 1)}, {{{0, 1, 2}}});
         return g;
       },
       0.0f,
       Vector3(0, 0, 0),
       {lone, 0, 0, 0, lone, 0, 0, 0, lone}},
  };
  for (const MassCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the body and the primitive so that the mesh outlives both.
    auto geometry = c.build();
    RigidBody body;
    GeometricPrimitive mesh(&body, geometry.get(), Phys::Transform(), 1.0f, Phys::CD_CXGEOMETRIC);
    Vector3 centre;
    Matrix3 inertia;
    float volume = 0.0f;
    ASSERT_TRUE(mesh.getMassProperties(centre, inertia, volume));
    PHYS_EXPECT_REL(volume, c.volume, kTol);
    phys_test::expectVec(centre, c.centre, kTol);
    phys_test::expectMat(inertia, c.inertia, kTol);
  }
}

TEST(PhysInertialTensor, VerticesAreReadInTheRigidBodyFrame) {
  auto cube = phys_test::makeCentredBox(1, 1, 1);
  RigidBody body;
  Phys::Transform placement;
  placement.setTranslation(Vector3(0, 0, 5));
  GeometricPrimitive mesh(&body, cube.get(), placement, 2.0f, Phys::CD_CXGEOMETRIC);
  Vector3 centre;
  Matrix3 inertia;
  float volume = 0.0f;
  ASSERT_TRUE(mesh.getMassProperties(centre, inertia, volume));
  phys_test::expectVec(centre, 0, 0, 5, kTol);
  // A unit cube of mass 2 gives 2 * (1 + 1) / 12. The offset of 5 moves the centre but must not
  // enter the tensor; taken about the origin, x and y would each gain 2 * 25 = 50.
  const float third = 2.0f / 6.0f;  // mass 2
  phys_test::expectMat(inertia, {third, 0, 0, 0, third, 0, 0, 0, third}, kTol);
}

TEST(PhysInertialTensor, AConvexBoxBlueprintGivesItsBodyExactMassProperties) {
  auto box = phys_test::makeCentredBox(2, 4, 6);
  RigidBody body;
  Phys::GeometricPrimitiveBlueprint bp;
  bp.m_geometry = box.get();
  bp.m_offsetTransform.setTranslation(Vector3(1, 2, 3));
  bp.m_mass = 3.0f;
  bp.m_isConvex = 1;
  Phys::Primitive* p = body.addPrimitive(bp);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_type, Phys::CD_CXGEOMETRIC);
  EXPECT_FLOAT_EQ(body.m_mass, 3.0f);
  // The body started at the origin and has been moved to the centre of mass, which for a centred
  // box is the blueprint's offset.
  phys_test::expectVec(body.m_position, 1, 2, 3, kTol);
  // Mass 3 and edges 2, 4 and 6 give 3 * 52 / 12 = 13, 3 * 40 / 12 = 10 and 3 * 20 / 12 = 5.
  phys_test::expectMat(body.m_inertia, {13, 0, 0, 0, 10, 0, 0, 0, 5}, kTol);
}

TEST(PhysInertialTensor, BlueprintsWithoutAMeshOrWithMassZero) {
  auto box = phys_test::makeCentredBox(1, 1, 1);
  RigidBody body;
  Phys::GeometricPrimitiveBlueprint empty;
  EXPECT_EQ(body.addPrimitive(empty), nullptr);
  EXPECT_TRUE(body.m_primitives.empty());

  // Mass and convexity keep their defaults, which gives a plain mesh type on a fixed body.
  Phys::GeometricPrimitiveBlueprint fixed;
  fixed.m_geometry = box.get();
  Phys::Primitive* p = body.addPrimitive(fixed);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_type, Phys::CD_GEOMETRIC);
  EXPECT_TRUE(body.isFixed());
}

}  // namespace
