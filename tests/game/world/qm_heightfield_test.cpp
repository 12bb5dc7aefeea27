// The terrain as the physics engine's height field: unit conversion, the
// point batch's rule, and convex bodies on the terrain in the game's own
// model (a cube coming to rest on flat ground; contacts on a slope).
#include "game/world/qm_heightfield.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

#include "game/model/phys_collide.h"
#include "physics/collide/detector/collision_detector.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/toolkit.h"
#include "tools/qmbuild/collision_writer.h"
#include "rigs/game/world_rig.h"

namespace {

using Phys::Vector3;

TEST(QMHeightfield, HeightsAreTheWorldsRaisedIntoPhysicsUnits) {
  WorldRig rig(planeWorld());
  EXPECT_NEAR(rig.field->getHeightAt(10.005f, 20.0025f), 139.45634f, 1e-4);
  EXPECT_EQ(rig.field->getHeightAt(-1.0f, 5.0f), 140.0f) << "off the terrain";
  float h = 0.0f;
  Vector3 n(1, 2, 3);
  EXPECT_FALSE(rig.field->getHeightAndNormalAt(400.0f, 5.0f, h, n));
  EXPECT_EQ(h, 140.0f);
  EXPECT_EQ(n.x, 1.0f);
  ASSERT_TRUE(rig.field->getHeightAndNormalAt(10.005f, 20.0025f, h, n));
  EXPECT_NEAR(n.y, -0.9999431f, 1e-6);
  EXPECT_EQ(n.w, 1.0f);
  EXPECT_EQ(rig.field->m_size.x, 573.44f);
  EXPECT_EQ(rig.field->m_resolution_x, 896);
}

TEST(QMHeightfield, WithoutAWorldModelEveryPointIsOffTheTerrain) {
  WorldRig rig(planeWorld());
  CQMHeightfield lost(rig.model->worldId + 1, Vector3(1, 1, 1), 896, 896);
  EXPECT_EQ(lost.getHeightAt(10.0f, 20.0f), 140.0f);
  std::vector<float> row(896, 3.0f);
  lost.getRowHeights(5, row.data());
  EXPECT_EQ(row[0], 0.0f);
}

TEST(QMHeightfield, CollidePointsStopsAtTheFirstPointOnOrBelowTheGround) {
  WorldRig rig(planeWorld());
  const float x = 10.005f, z = 20.0025f;
  const float ground = rig.field->getHeightAt(x, z);
  const float tolerance = ground - (ground - 0.2f);  // d of a point 0.2 above, as the batch computes it
  const Vector3 points[] = {
      Vector3(x, ground - 0.05f, z),  // inside the tolerance: its d
      Vector3(x, ground - 0.2f, z),   // d = tolerance: no contact
      Vector3(x, ground - 5.0f, z),   // far above: no contact
      Vector3(x, ground, z),          // d = 0: the batch ends
      Vector3(x, ground - 0.05f, z),
  };
  float depths[5] = {-1, -1, -1, -1, -1};
  Vector3 normals[5];
  EXPECT_TRUE(rig.field->collidePoints(points, 5, tolerance, depths, normals));
  EXPECT_EQ(depths[0], ground - (ground - 0.05f));
  EXPECT_EQ(depths[1], FLT_MAX);
  EXPECT_EQ(depths[2], FLT_MAX);
  EXPECT_EQ(depths[3], -1.0f) << "the touching point's depth is not written";
  EXPECT_EQ(depths[4], -1.0f) << "nor the later ones";
  EXPECT_NEAR(normals[0].y, -0.9999431f, 1e-6);
  EXPECT_FALSE(rig.field->collidePoints(points, 3, tolerance, depths, normals));
}

// A convex mesh resource of the game's kind (a CPhysCollide over a collision block in the heap).
class CubeMesh {
 public:
  CubeMesh() {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(collisionWriteBlock({collisionBoxMesh(1, 1, 1)}, bytes, &error)) << error;
    block_ = std::make_unique<WorldImage>(bytes);
    collide_ = std::make_unique<CPhysCollide>(static_cast<unsigned int*>(block_->data()), int32_t(bytes.size()));
  }
  Phys::RigidBody* newBody() {
    auto* body = new Phys::RigidBody();
    collide_->addCollisionToRigidBody(body, 1.0f, 0.0f, 0.5f);
    return body;
  }

 private:
  std::unique_ptr<WorldImage> block_;
  std::unique_ptr<CPhysCollide> collide_;
};

// The cube's eight corners (m, world).
std::vector<Vector3> corners(const Phys::RigidBody& body) {
  std::vector<Vector3> out;
  for (int i = 0; i < 8; ++i)
    out.push_back(body.m_transformation.getTransformedPos(
        Vector3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f)));
  return out;
}

TEST(QMHeightfield, ACubeComesToRestOnFlatGround) {
  WorldRig rig(flatRawWorld(16000));
  CubeMesh& cube = *rig.keep(std::make_unique<CubeMesh>());
  const float ground = -4.882887f;  // physics y of raw 16000 (y down)
  EXPECT_NEAR(rig.world->getHeightAt(5000, 5000) / 100.0f, ground, 1e-5);
  Phys::RigidBody* body = cube.newBody();
  rig.model->physToolkit->addRigidBody(body, Vector3(50.0f, ground - 1.0f, 50.0f), Phys::Quaternion_Zero);
  auto gap = [&] {
    float lowest = -FLT_MAX;  // the corner nearest the ground has the largest y
    for (const Vector3& c : corners(*body)) lowest = std::max(lowest, c.y);
    return ground - lowest;
  };
  for (int frame = 1; frame <= 180; ++frame) {
    rig.stepTo(frame);
    ASSERT_GT(gap(), 0.0f) << "frame " << frame << " ends with the cube in the ground";
  }
  EXPECT_GE(gap(), 0.1f);
  EXPECT_LE(gap(), 0.21f);
  // Resting: the height above the ground holds over the next second.
  const float rest = gap();
  for (int frame = 181; frame <= 240; ++frame) {
    rig.stepTo(frame);
    ASSERT_GT(gap(), 0.0f) << "frame " << frame;
    EXPECT_NEAR(gap(), rest, 0.01f) << "frame " << frame;
  }
}

// The field gives every bottom corner within the tolerance a contact, and the
// resolver takes contacts one at a time in that order: the first corner's
// impulse always acts first, so a resting cube creeps away from it (towards
// +x, +z here; listing the corners the other way round sends it to -x, -z)
// until it falls asleep. This holds the figures measured on flat ground, so a
// change to the contacts or the resolver shows here.
TEST(QMHeightfield, ARestingCubeCreepsAwayFromItsFirstCornerUntilItSleeps) {
  WorldRig rig(flatRawWorld(16000));
  CubeMesh& cube = *rig.keep(std::make_unique<CubeMesh>());
  const float ground = -4.882887f;
  Phys::RigidBody* body = cube.newBody();
  rig.model->physToolkit->addRigidBody(body, Vector3(50.0f, ground - 1.0f, 50.0f), Phys::Quaternion_Zero);
  for (int frame = 1; frame <= 600; ++frame) rig.stepTo(frame);
  const Vector3 asleep = body->m_transformation.getTranslation();
  EXPECT_FALSE(body->isActive()) << "asleep within 10 s";
  EXPECT_GT(asleep.x - 50.0f, 0.3f);
  EXPECT_GT(asleep.z - 50.0f, 0.15f);
  EXPECT_LT(std::hypot(asleep.x - 50.0f, asleep.z - 50.0f), 0.6f);
  for (int frame = 601; frame <= 660; ++frame) rig.stepTo(frame);
  EXPECT_EQ(body->m_transformation.getTranslation().x, asleep.x) << "no creep once asleep";
  EXPECT_EQ(body->m_transformation.getTranslation().z, asleep.z);
}

TEST(QMHeightfield, ContactsOnASlopeCarryTheGroundsNormalAndHeightUnderEachCorner) {
  WorldBuilder slope(2, 64, 20.0f);
  slope.slope(5.0, 100.0, 1900.0);
  WorldRig rig(slope);
  CubeMesh& cube = *rig.keep(std::make_unique<CubeMesh>());
  const float x = 80.0f, z = 60.0f;  // m
  const float ground = rig.field->getHeightAt(x, z) - 140.0f;
  Phys::RigidBody* body = cube.newBody();
  rig.model->physToolkit->addRigidBody(body, Vector3(x, ground - 0.55f, z), Phys::Quaternion_Zero);
  bool penetrating = false;
  std::vector<Phys::CollisionDetails> contacts;
  rig.model->physToolkit->m_defaultCollisionDetector->collidePair(body, rig.terrainBody, penetrating, contacts);
  ASSERT_FALSE(penetrating);
  ASSERT_EQ(contacts.size(), 4u) << "the bottom corners";
  for (const Phys::CollisionDetails& c : contacts) {
    const Phys::ContactPoint& p = c.m_contact;
    // The corner the contact stands for lies half its distance along the normal.
    const Vector3 corner = p.m_position + p.m_normal * (0.5f * p.m_distance);
    float h = 0.0f;
    qmVector3d n;
    ASSERT_EQ(rig.world->getHeightAndNormalAt(corner.x * 100.0f, corner.z * 100.0f, h, n), 1);
    EXPECT_NEAR(p.m_normal.x, n.x, 1e-6);
    EXPECT_NEAR(p.m_normal.y, n.y, 1e-6);
    EXPECT_NEAR(p.m_normal.z, n.z, 1e-6);
    EXPECT_NEAR(p.m_distance, h / 100.0f - corner.y, 1e-4);
  }
}

}  // namespace
