// Dynamic scenes against their analytic answers, in the game's set-up. Where
// the engine's answer differs by the character of its solver, the test holds
// the measured figure and checks the cause docs/physics.md gives for it.
#include <gtest/gtest.h>

#include <cmath>

#include "rigs/physics/scenes.h"

namespace {

// 1/2 g t^2 is 19.6 m after 2 s. The fast step integrates explicitly and the
// force of gravity enters at the end of a step, for the next one, so step k
// moves by (k - 2) g dt^2: the drop is g dt^2 (n - 1)(n - 2) / 2.
TEST(PhysAccuracyScenes, FreeFallFollowsTheStepOrder) {
  const float drop = accuracy::freeFallDrop(120);
  EXPECT_NEAR(drop, accuracy::kGravity * accuracy::kStep * accuracy::kStep * 119.0f * 118.0f / 2.0f, 1e-3f);
  EXPECT_NEAR(drop, 19.113f, 1e-3f);
}

// Set down within the tolerance band (0.1-0.2 m up, where resting bodies
// hover), a unit cube settles in its first second and then stays put. While
// it settles it rocks on the one deepest corner a plane contact gives per
// step (on a level face a tie, which the lowest vertex index wins), which
// walks it by 1 mm to 6 cm, depending on where it was set.
TEST(PhysAccuracyScenes, ACubeSettlesOnAPlaneAndStaysPut) {
  for (const float gap : {0.1f, 0.12f, 0.15f, 0.18f, 0.2f}) {
    SCOPED_TRACE(gap);
    const accuracy::Resting r = accuracy::restingCube(gap);
    EXPECT_LE(r.settleDrift, 0.07f);
    EXPECT_LE(r.restDrift, 0.01f);
    EXPECT_LE(r.tilt, 1.0f);
  }
}

// A ball rolls about its contact point, which lies halfway between the two
// surfaces, and resting bodies hover 0.1-0.2 m over the ground: so the ball
// rolls as one of radius rho = R + gap / 2. Textbook rolling (radius R)
// gives 5/7 g sin 30 = 3.5 m/s^2 and omega R / v = 1; this ball rolls with
// rho's figures instead (3.8 and 0.85), exactly, as the sticking contact
// makes it.
TEST(PhysAccuracyScenes, ASphereRollsAboutItsContactPoint) {
  const accuracy::Rolling roll = accuracy::sphereOnSlope(30.0f, 0.5f);
  const float radius = 0.5f;
  const float rho = radius + 0.5f * roll.gap;
  const float inertia = 0.4f * radius * radius;  // per unit mass
  const float rolling = accuracy::kGravity * 0.5f / (1.0f + inertia / (rho * rho));
  EXPECT_GT(roll.gap, 0.1f);
  EXPECT_LT(roll.gap, 0.2f);
  EXPECT_NEAR(roll.acceleration / rolling, 1.0f, 0.05f);
  EXPECT_NEAR(roll.spinRatio * rho / radius, 1.0f, 0.05f);
  // What the textbook ball would do is out of reach by that lever alone.
  EXPECT_NEAR(roll.acceleration, 3.80f, 0.05f);
  EXPECT_NEAR(roll.spinRatio, 0.84f, 0.03f);
}

TEST(PhysAccuracyScenes, ABounceKeepsItsRestitution) {
  for (const float e : {1.0f, 0.5f, 0.0f}) {
    SCOPED_TRACE(e);
    EXPECT_NEAR(accuracy::bounce(e), e, 0.05f);
  }
}

// Stacks of unit cubes dropped from gaps of 0.1-0.3 m: two and three stand
// (their tops within 0.25 m of where they started). Taller stacks are the
// resolver's limit (docs/physics.md): one contact at a time, 400 picks a
// group.
TEST(PhysAccuracyScenes, ShortStacksStand) {
  for (const int n : {2, 3})
    for (const float gap : {0.1f, 0.2f, 0.3f}) {
      SCOPED_TRACE(testing::Message() << n << " cubes, gaps " << gap);
      const accuracy::Stack s = accuracy::stack(n, gap, 600);
      EXPECT_GT(s.topHeight, 1.0f);
      EXPECT_LT(s.topDrift, 0.25f);
    }
}

}  // namespace
