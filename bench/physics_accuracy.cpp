// The engine against exact answers and against the Bullet physics library
// (the baseline, when found at configure time): the seeded convex pairs of
// the accuracy tests (tests/physics/accuracy) with their errors over the
// smaller shape's bounding radius and their overlap verdicts, the time of a
// sphere-box distance query in both, and the dynamic scenes with their
// analytic answers. Bullet measures distances with its GJK pair detector
// (sphere as a point with a margin, boxes and hulls without margins) and
// runs the scenes in a discrete dynamics world stepped once per 1/60 s.
//
//   physics_accuracy_bench --benchmark_repetitions=3
//
// prints the figures first, then the query timings and their ratio (the
// median over the repetitions when there are several).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "rigs/physics/pair_cases.h"
#include "rigs/physics/scenes.h"

#ifdef QM_HAVE_BULLET
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletDynamicsCommon.h>
#endif

namespace {

using accuracy::Kind;

// One row of the distance table. A plane can only stand as b, because printDistances looks at b
// alone when it decides whether Bullet can take the pair.
struct KindPair {
  Kind a;
  Kind b;
  uint32_t seed;  // the accuracy test's seed for this kind of pair
};

// The sphere-box seed, 12, is written out again in sphereBoxPairs and BM_SphereBoxBaseline. Change
// all three together, or the timings run on other pairs than the ones whose errors are printed.
constexpr KindPair kTable[] = {
    {Kind::Sphere, Kind::Sphere, 11u}, {Kind::Sphere, Kind::Box, 12u}, {Kind::Sphere, Kind::Hull, 13u},
    {Kind::Box, Kind::Box, 14u},       {Kind::Box, Kind::Hull, 15u},   {Kind::Hull, Kind::Hull, 16u},
    {Kind::Sphere, Kind::Plane, 17u},  {Kind::Box, Kind::Plane, 18u},  {Kind::Hull, Kind::Plane, 19u}};
constexpr int kPairs = 1000;

#ifdef QM_HAVE_BULLET
// One shape of a posed pair in Bullet, at the engine's own (float) pose.
struct BulletShape {
  // The pair detector holds a plain pointer to this shape, so a BulletShape has to outlive the
  // query made with it.
  std::unique_ptr<btConvexShape> shape;
  btTransform pose;
};

// Sphere and box sizes come from the spec, a hull's points from the body's own geometry. Whatever
// is neither sphere nor box falls into the hull branch with an unchecked cast, so a plane must not
// be passed in.
BulletShape bulletShape(const accuracy::ShapeSpec& s, const Phys::RigidBody* body) {
  BulletShape out;
  const Phys::Primitive* p = body->m_primitives[0];
  // Brings the body-to-world matrix up to date with the body's pose before its elements are read.
  p->recomputeWorldTransforms();
  const float* e = p->m_bodyToWorldTransform.m_element;
  // The elements lie column by column (e[0] to e[2] is the first column, e[12] to e[14] the
  // translation), while btMatrix3x3 takes rows, hence the strides of 4.
  out.pose.setBasis(btMatrix3x3(e[0], e[4], e[8], e[1], e[5], e[9], e[2], e[6], e[10]));
  out.pose.setOrigin(btVector3(e[12], e[13], e[14]));
  if (s.kind == Kind::Sphere) {
    out.shape = std::make_unique<btSphereShape>(s.radius);
  } else if (s.kind == Kind::Box) {
    out.shape = std::make_unique<btBoxShape>(btVector3(s.half.x, s.half.y, s.half.z));
    // With a margin, GJK would work on a shrunken box and add the margin back as a rounded skin.
    // At zero it sees the full half extents and sharp corners.
    out.shape->setMargin(0.0f);
  } else {
    const auto* g = static_cast<const Phys::GeometricPrimitive*>(p)->m_geometry;
    auto hull = std::make_unique<btConvexHullShape>();
    // The false puts off the bounding box update for each point; recalcLocalAabb does it once
    // after the loop.
    for (int32_t i = 0; i < g->m_vertex_count; ++i)
      hull->addPoint(btVector3(g->m_vertices[i].x, g->m_vertices[i].y, g->m_vertices[i].z), false);
    hull->recalcLocalAabb();
    // Bullet adds a hull's margin outside its points, so the default one would make each distance
    // come out short.
    hull->setMargin(0.0f);
    out.shape = std::move(hull);
  }
  return out;
}

// Bullet's signed distance of a convex pair: negative when they overlap.
float bulletDistance(const BulletShape& a, const BulletShape& b) {
  btVoronoiSimplexSolver simplex;
  // GJK alone gives no depth once the cores overlap; this solver supplies the negative distance
  // there.
  btGjkEpaPenetrationDepthSolver depth;
  btGjkPairDetector detector(a.shape.get(), b.shape.get(), &simplex, &depth);
  btGjkPairDetector::ClosestPointInput input;
  input.m_transformA = a.pose;
  input.m_transformB = b.pose;
  btPointCollector result;
  detector.getClosestPoints(input, result, nullptr);
  // No result reads as 0, which the caller takes as not overlapping: a deep overlap then counts as
  // called separated, and a separated pair gets its whole distance as error.
  return result.m_hasResult ? result.m_distance : 0.0f;
}
#endif

struct Errors {
  std::vector<double> relative;  // |error| / size of the separated pairs
  int calledOverlapping = 0;     // separated by more than 1e-3 of size, said to overlap
  int calledSeparated = 0;       // overlapping deeper than 1e-3 of size, said to be apart
  // Pairs within 1e-3 of size of touching are left out, since rounding could tip their verdict: at
  // size 0.5 that is 0.0005 either way. An exact gap of 0.02 answered as 0.0201 records 0.0001 /
  // 0.5 = 2e-4. For overlapping pairs only the verdict is judged, not the depth.
  void add(double exact, bool overlap, double distance, double size) {
    if (exact > 1e-3 * size) {
      // A wrong verdict here adds no relative error, so the maximum has to be read together with
      // the two counts.
      if (overlap)
        ++calledOverlapping;
      else
        relative.push_back(std::fabs(distance - exact) / size);
    } else if (exact < -1e-3 * size && !overlap) {
      ++calledSeparated;
    }
  }
  void print(const char* who) {
    std::sort(relative.begin(), relative.end());
    const double worst = relative.empty() ? 0.0 : relative.back();
    // Relies on the sort above. With 1,000 errors this is index 990; the integer division stays
    // below the size for any non-empty list.
    const double p99 = relative.empty() ? 0.0 : relative[relative.size() * 99 / 100];
    std::printf("  %-8s max %.2g, 99th %.2g; overlapping called separated %d, separated called overlapping %d\n", who,
                worst, p99, calledSeparated, calledOverlapping);
  }
};

void printDistances() {
  std::printf("Distance errors over the smaller shape's bounding radius, %d seeded pairs each:\n", kPairs);
  for (const KindPair& k : kTable) {
    accuracy::PairMaker maker(k.seed);
    Errors ours;
    Errors baseline;
    for (int i = 0; i < kPairs; ++i) {
      const auto [sa, sb] = maker.pair(k.a, k.b);
      accuracy::PosedPair pair(sa, sb);
      const double exact = pair.exact().distance;
      const accuracy::Answer got = pair.engine();
      ours.add(exact, got.overlap, got.distance, pair.size());
#ifdef QM_HAVE_BULLET
      if (k.b != Kind::Plane) {
        // Both temporaries live until the end of this statement, which covers the detector's
        // pointers to them.
        const float d = bulletDistance(bulletShape(sa, pair.bodyA), bulletShape(sb, pair.bodyB));
        baseline.add(exact, d < 0.0f, d, pair.size());
      }
#endif
    }
    std::printf("%s-%s:\n", accuracy::kindName(k.a), accuracy::kindName(k.b));
    ours.print("ours");
    // Stays empty for the plane rows and in a build without Bullet.
    if (!baseline.relative.empty()) baseline.print("baseline");
  }
}

#ifdef QM_HAVE_BULLET
// The scenes in Bullet: frictions and restitutions combine as products
// there, so each body takes the square root of the contact's value.
class BulletScene {
 public:
  BulletScene() : m_dispatcher(&m_config), m_world(&m_dispatcher, &m_broadphase, &m_solver, &m_config) {
    m_world.setGravity(btVector3(0, -accuracy::kGravity, 0));
  }
  // The world is destroyed after the bodies, so it must let go of them first.
  ~BulletScene() {
    for (auto& b : m_bodies) m_world.removeRigidBody(b.get());
  }
  // A mass of 0 makes the body static. Both bodies of a contact must be given the same values for
  // the roots to multiply back: 0.04 becomes 0.2 on each, and 0.2 * 0.2 is 0.04 again. The scene
  // owns the returned body.
  btRigidBody* add(btCollisionShape* shape, float mass, const btVector3& at, float friction, float restitution) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    m_motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), at)));
    btRigidBody::btRigidBodyConstructionInfo info(mass, m_motions.back().get(), shape, inertia);
    info.m_friction = std::sqrt(friction);
    info.m_restitution = std::sqrt(restitution);
    m_bodies.push_back(std::make_unique<btRigidBody>(info));
    // A resting body would otherwise be put to sleep, and its drift would stop being measured.
    m_bodies.back()->setActivationState(DISABLE_DEACTIVATION);
    m_world.addRigidBody(m_bodies.back().get());
    return m_bodies.back().get();
  }
  void step(int steps) {
    // With 0 substeps Bullet advances by exactly the time given, without its accumulator or
    // interpolation.
    for (int k = 0; k < steps; ++k) m_world.stepSimulation(accuracy::kStep, 0);
  }
  // Takes ownership, so call it once per shape; several bodies may then share the shape.
  btCollisionShape* keep(btCollisionShape* s) {
    m_shapes.emplace_back(s);
    return s;
  }

 private:
  // The order matters: the world takes the addresses of the four members before it, and bodies are
  // destroyed before the motion states and shapes they point to.
  btDefaultCollisionConfiguration m_config;
  btCollisionDispatcher m_dispatcher;
  btDbvtBroadphase m_broadphase;
  btSequentialImpulseConstraintSolver m_solver;
  btDiscreteDynamicsWorld m_world;
  std::vector<std::unique_ptr<btCollisionShape>> m_shapes;
  std::vector<std::unique_ptr<btDefaultMotionState>> m_motions;
  std::vector<std::unique_ptr<btRigidBody>> m_bodies;
};

// The angle between the body's own y axis and the vertical; turning about the vertical does not
// count. The clamp keeps a cosine rounded past 1 from giving NaN.
float tiltDegrees(const btRigidBody* b) {
  const btVector3 up = b->getWorldTransform().getBasis() * btVector3(0, 1, 0);
  return std::acos(std::clamp(static_cast<float>(up.y()), -1.0f, 1.0f)) * 57.29578f;
}

void printBulletScenes() {
  {
    BulletScene s;
    btRigidBody* ball = s.add(s.keep(new btSphereShape(0.5f)), 1.0f, btVector3(0, 100, 0), 0.5f, 0.04f);
    s.step(120);
    std::printf("  baseline: free fall 2 s drops %.3f m\n", 100.0f - ball->getWorldTransform().getOrigin().y());
  }
  {
    BulletScene s;
    s.add(s.keep(new btStaticPlaneShape(btVector3(0, 1, 0), 0)), 0.0f, btVector3(0, 0, 0), 0.5f, 0.04f);
    btRigidBody* cube =
        s.add(s.keep(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f))), 1.0f, btVector3(0, 0.6f, 0), 0.5f, 0.04f);
    s.step(60);
    const btVector3 settled = cube->getWorldTransform().getOrigin();
    // Resting drift is measured from where the cube stood after the first second, so settling is
    // not counted twice.
    s.step(540);
    const btVector3 p = cube->getWorldTransform().getOrigin();
    std::printf(
        "  baseline: cube set 0.10 m over a plane: drift %.4f m settling (1 s), %.4f m resting (9 s), tilt %.3f "
        "deg\n",
        std::hypot(settled.x(), settled.z()), std::hypot(p.x() - settled.x(), p.z() - settled.z()), tiltDegrees(cube));
  }
  {
    const float theta = 30.0f * 3.14159265f / 180.0f;
    const btVector3 normal(std::sin(theta), std::cos(theta), 0);
    const btVector3 downhill(std::cos(theta), -std::sin(theta), 0);
    BulletScene s;
    s.add(s.keep(new btStaticPlaneShape(normal, 0)), 0.0f, btVector3(0, 0, 0), 0.5f, 0.04f);
    // The plane passes through the origin, so a centre one radius along the normal starts the ball
    // just touching.
    btRigidBody* ball = s.add(s.keep(new btSphereShape(0.5f)), 1.0f, normal * 0.5f, 0.5f, 0.04f);
    // The first half second is left out; the speed gained over the next 90 steps is divided by
    // their 1.5 s.
    s.step(30);
    const float v0 = ball->getLinearVelocity().dot(downhill);
    s.step(90);
    const float v1 = ball->getLinearVelocity().dot(downhill);
    // Rolling towards +x turns about -z, hence the minus sign; 1 means rolling without slip.
    std::printf("  baseline: sphere on 30 deg, friction 0.5: acceleration %.3f m/s^2, omega r / v %.3f\n",
                (v1 - v0) / 1.5f, -ball->getAngularVelocity().z() * 0.5f / v1);
  }
  for (const float e : {1.0f, 0.5f, 0.0f}) {
    BulletScene s;
    s.add(s.keep(new btStaticPlaneShape(btVector3(0, 1, 0), 0)), 0.0f, btVector3(0, 0, 0), 0.0f, e);
    btRigidBody* ball = s.add(s.keep(new btSphereShape(0.5f)), 1.0f, btVector3(0, 2.5f, 0), 0.0f, e);
    float previous = 0.0f;
    float ratio = -1.0f;
    for (int k = 0; k < 240 && ratio < 0.0f; ++k) {
      s.step(1);
      const float v = ball->getLinearVelocity().y();
      // Falling speed only grows downwards, so the first rise in v is the impact. One step of
      // gravity, about 0.163 m/s, is added back to the rebound: from -6.2 to 2.937 gives 3.1 / 6.2
      // = 0.5.
      if (v > previous) ratio = -(v + accuracy::kGravity * accuracy::kStep) / previous;
      previous = v;
    }
    std::printf("  baseline: bounce with restitution %.1f: %.3f\n", e, ratio);
  }
  for (int n = 2; n <= 10; ++n) {
    BulletScene s;
    s.add(s.keep(new btStaticPlaneShape(btVector3(0, 1, 0), 0)), 0.0f, btVector3(0, 0, 0), 0.5f, 0.04f);
    btCollisionShape* box = s.keep(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)));
    btRigidBody* top = nullptr;
    // Centres 1.2 apart leave 0.2 between unit cubes, as does 0.7 under the lowest. The last one
    // added is the top.
    for (int i = 0; i < n; ++i) top = s.add(box, 1.0f, btVector3(0, 0.7f + 1.2f * i, 0), 0.5f, 0.04f);
    s.step(600);
    const btVector3 p = top->getWorldTransform().getOrigin();
    // The top centre of n touching cubes is at n - 0.5, so 2.5 for three; well below 1.00 means
    // the stack fell.
    std::printf("  baseline: stack of %d, gaps 0.2: top at %.2f of its height, drift %.3f m\n", n, p.y() / (n - 0.5f),
                std::hypot(p.x(), p.z()));
  }
}
#endif

void printScenes() {
  std::printf("Scenes (analytic answers in brackets):\n");
  std::printf("  ours: free fall 2 s drops %.3f m [19.600]\n", accuracy::freeFallDrop(120));
  for (const float gap : {0.1f, 0.15f, 0.2f}) {
    const accuracy::Resting r = accuracy::restingCube(gap);
    std::printf(
        "  ours: cube set %.2f m over a plane: drift %.4f m settling (1 s), %.4f m resting (9 s), tilt %.3f deg "
        "[0, 0, 0]\n",
        gap, r.settleDrift, r.restDrift, r.tilt);
  }
  // A solid ball rolling without slip gains 5/7 of g sin 30, which is 3.5.
  const accuracy::Rolling roll = accuracy::sphereOnSlope(30.0f, 0.5f);
  std::printf("  ours: sphere on 30 deg, friction 0.5: acceleration %.3f m/s^2, omega r / v %.3f [3.500, 1]\n",
              roll.acceleration, roll.spinRatio);
  for (const float e : {1.0f, 0.5f, 0.0f})
    std::printf("  ours: bounce with restitution %.1f: %.3f [%.1f]\n", e, accuracy::bounce(e), e);
  for (int n = 2; n <= 10; ++n) {
    const accuracy::Stack s = accuracy::stack(n, 0.2f, 600);
    std::printf("  ours: stack of %d, gaps 0.2: top at %.2f of its height, drift %.3f m [1, 0]\n", n, s.topHeight,
                s.topDrift);
  }
#ifdef QM_HAVE_BULLET
  printBulletScenes();
#endif
}

// The sphere-box pairs of the table, posed once for the timings.
std::vector<std::unique_ptr<accuracy::PosedPair>>& sphereBoxPairs() {
  // Built on the first call and kept, so both benchmarks and all repetitions query the same posed
  // pairs.
  static std::vector<std::unique_ptr<accuracy::PosedPair>> pairs = [] {
    std::vector<std::unique_ptr<accuracy::PosedPair>> out;
    accuracy::PairMaker maker(12u);
    for (int i = 0; i < kPairs; ++i) {
      const auto [sa, sb] = maker.pair(Kind::Sphere, Kind::Box);
      out.push_back(std::make_unique<accuracy::PosedPair>(sa, sb));
    }
    return out;
  }();
  return pairs;
}

void BM_SphereBoxOurs(benchmark::State& state) {
  auto& pairs = sphereBoxPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pairs[i]->engine());
    i = (i + 1) % pairs.size();
  }
}
BENCHMARK(BM_SphereBoxOurs);

#ifdef QM_HAVE_BULLET
void BM_SphereBoxBaseline(benchmark::State& state) {
  auto& pairs = sphereBoxPairs();
  std::vector<std::pair<BulletShape, BulletShape>> shapes;
  // Replays the same seed to get the shape specs again, in step with the stored pairs; the poses
  // come from the stored bodies.
  accuracy::PairMaker maker(12u);
  for (const auto& p : pairs) {
    const auto [sa, sb] = maker.pair(Kind::Sphere, Kind::Box);
    // Converted before the timed loop, so that only the distance query is measured.
    shapes.emplace_back(bulletShape(sa, p->bodyA), bulletShape(sb, p->bodyB));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bulletDistance(shapes[i].first, shapes[i].second));
    i = (i + 1) % shapes.size();
  }
}
BENCHMARK(BM_SphereBoxBaseline);
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  printDistances();
  printScenes();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio("sphere-box query: ours / baseline", "BM_SphereBoxOurs", "BM_SphereBoxBaseline");
  benchmark::Shutdown();
  return 0;
}
