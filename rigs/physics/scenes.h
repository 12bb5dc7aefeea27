// Dynamic scenes with analytic answers, in the game's set-up (a fast
// subspace, Euler, a tolerance-0.2 detector, one stepTo per 1/60 s) with
// gravity 9.8 m/s^2 down y: free fall, a cube resting on a plane, a sphere
// on a slope, a bouncing sphere and a stack of cubes. Each scene returns its
// figures; the accuracy tests hold them and the accuracy benchmark prints
// them beside the baseline engine's.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "rigs/physics/mesh_builders.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"
#include "rigs/physics/world_fixture.h"

namespace accuracy {

constexpr float kGravity = 9.8f;
constexpr float kStep = 1.0f / 60.0f;

class SceneWorld {
 public:
  SceneWorld() {
    Phys::Vector3 g(0.0f, -kGravity, 0.0f);
    g.w = 1.0f;
    game.subspace().setGravity(g);
  }

  // A fixed plane through the origin with the given unit normal.
  Phys::RigidBody* ground(const Phys::Vector3& normal, float friction, float restitution) {
    Phys::RigidBody* body = phys_test::newPlaneBody(normal, 0.0f);
    body->m_friction = friction;
    body->m_restitution = restitution;
    game.toolkit.addRigidBody(body, Phys::Vector3(), Phys::Quaternion());
    return body;
  }
  Phys::RigidBody* sphere(float radius, const Phys::Vector3& at, float friction, float restitution) {
    Phys::RigidBody* body = phys_test::newSphereBody(radius, 1.0f);
    body->m_friction = friction;
    body->m_restitution = restitution;
    game.toolkit.addRigidBody(body, at, Phys::Quaternion());
    return body;
  }
  // A convex cube of the given side, mass 1.
  Phys::RigidBody* cube(float side, const Phys::Vector3& at, float friction, float restitution) {
    m_geometries.push_back(phys_test::makeCentredBox(side, side, side));
    auto* body = new Phys::RigidBody();
    Phys::GeometricPrimitiveBlueprint bp;
    bp.m_geometry = m_geometries.back().get();
    bp.m_mass = 1.0f;
    bp.m_isConvex = 1;
    body->addPrimitive(bp);
    body->m_friction = friction;
    body->m_restitution = restitution;
    game.toolkit.addRigidBody(body, at, Phys::Quaternion());
    return body;
  }
  void step(int first, int last) { game.stepFrames(first, last); }

  std::vector<std::unique_ptr<Phys::Geometry>> m_geometries;  // outlive the bodies (declared first)
  phys_test::GameWorld game;
};

// The angle (degrees) between a body's up axis and world up.
inline float tiltDegrees(const Phys::RigidBody& b) {
  const Phys::Vector3 up = b.m_rotation.getRotatedPos(Phys::Vector3(0.0f, 1.0f, 0.0f));
  return std::acos(std::clamp(up.y, -1.0f, 1.0f)) * 57.29578f;
}

// Free fall from rest for `steps` steps: the drop (m).
inline float freeFallDrop(int steps) {
  SceneWorld w;
  Phys::RigidBody* ball = w.sphere(0.5f, Phys::Vector3(0.0f, 100.0f, 0.0f), 0.5f, 0.2f);
  w.step(1, steps);
  return 100.0f - ball->m_position.y;
}

struct Resting {
  float settleDrift;  // m, horizontal distance moved in the first second
  float restDrift;    // m, horizontal distance moved in the 9 s after it
  float tilt;         // degrees, at 10 s
};

// A unit cube set down flat `gap` above a level plane, for 10 s.
inline Resting restingCube(float gap) {
  SceneWorld w;
  w.ground(Phys::Vector3(0.0f, 1.0f, 0.0f), 0.5f, 0.2f);
  Phys::RigidBody* cube = w.cube(1.0f, Phys::Vector3(0.0f, 0.5f + gap, 0.0f), 0.5f, 0.2f);
  w.step(1, 60);
  const Phys::Vector3 settled = cube->m_position;
  w.step(61, 600);
  return {std::hypot(settled.x, settled.z), std::hypot(cube->m_position.x - settled.x, cube->m_position.z - settled.z),
          tiltDegrees(*cube)};
}

struct Rolling {
  float acceleration;  // m/s^2 down the slope, from 0.5 s to 2 s
  float spinRatio;     // omega r / v at 2 s: 1 rolls, below 1 slides
  float gap;           // m, the sphere's surface above the slope at 2 s
};

// A sphere of radius 0.5 set on a plane sloping at `degrees`, both frictions
// `friction` (so the contact's is the same), restitution 0.2.
inline Rolling sphereOnSlope(float degrees, float friction) {
  const float theta = degrees * 3.14159265f / 180.0f;
  const Phys::Vector3 normal(std::sin(theta), std::cos(theta), 0.0f);  // downhill is +x
  const Phys::Vector3 downhill(std::cos(theta), -std::sin(theta), 0.0f);
  SceneWorld w;
  w.ground(normal, friction, 0.2f);
  Phys::RigidBody* ball = w.sphere(0.5f, normal * 0.55f, friction, 0.2f);
  w.step(1, 30);
  const float v0 = ball->m_linearVelocity.dot(downhill);
  w.step(31, 120);
  const float v1 = ball->m_linearVelocity.dot(downhill);
  // Rolling down +x turns the ball about -z.
  const float spin = -ball->m_angularVelocity.z * 0.5f;
  return {(v1 - v0) / 1.5f, spin / v1, ball->m_position.dot(normal) - 0.5f};
}

// A sphere dropped on a level plane from a gap of 2 m with both
// restitutions sqrt(e), frictionless: the speed it leaves with over the
// speed it came in with, across its first impact.
inline float bounce(float e) {
  SceneWorld w;
  const float each = std::sqrt(e);
  w.ground(Phys::Vector3(0.0f, 1.0f, 0.0f), 0.0f, each);
  Phys::RigidBody* ball = w.sphere(0.5f, Phys::Vector3(0.0f, 2.5f, 0.0f), 0.0f, each);
  float previous = 0.0f;
  for (int k = 1; k <= 240; ++k) {
    w.step(k, k);
    const float v = ball->m_linearVelocity.y;
    // The resolver acts at the start of a step, gravity over the whole step.
    if (v > previous) return -(v + kGravity * kStep) / previous;
    previous = v;
  }
  return -1.0f;
}

struct Stack {
  float topHeight;  // the top cube's centre height over the height it would stand at, gaps closed
  float topDrift;   // m, the top cube's horizontal distance from where it started
};

// n unit cubes stacked with gaps of `gap` m (the first `gap` above the
// ground), for `steps` steps.
inline Stack stack(int n, float gap, int steps) {
  SceneWorld w;
  w.ground(Phys::Vector3(0.0f, 1.0f, 0.0f), 0.5f, 0.2f);
  Phys::RigidBody* top = nullptr;
  for (int i = 0; i < n; ++i)
    top = w.cube(1.0f, Phys::Vector3(0.0f, 0.5f + gap + static_cast<float>(i) * (1.0f + gap), 0.0f), 0.5f, 0.2f);
  w.step(1, steps);
  return {top->m_position.y / (static_cast<float>(n) - 0.5f), std::hypot(top->m_position.x, top->m_position.z)};
}

}  // namespace accuracy
