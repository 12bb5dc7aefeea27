// A pile of N bodies dropped onto a fixed plane: half unit cubes (convex
// meshes), half spheres of radius 0.5, mass 1, on a seeded jittered lattice
// 1.6 apart, gravity -9.8, tolerance 0.2, friction 0.5, restitution 0.2.
// Each run times 600 steps of 1/60 s and reports the time per step per body
// (wall clock, and the process's CPU time, steadier on a shared machine), how
// many bodies sleep at the end and a digest of where every body ends (its
// position, rotation and sleep flag, FNV-1a) and of every step's contact list
// in order (bodies by number, normal, point, distance, closest points): a
// change of speed work that changed one contact changes the digests. Only the
// steps are timed, not the digests taken between them. When the Bullet physics library is
// found at configure time the same scene also runs in it (box and sphere
// shapes, a static plane, its default solver, stepSimulation(1/60, 0)), as a
// speed baseline only, and the program prints ours / baseline per N.
//
// BM_KeepEachPairOnce times the phantom events' de-duplication of a pass's
// pair list (penetration_events.h) on N pairs over N / 4 collidables, each
// pair listed about twice, half of the repeats reversed: the size of list a
// pile of phantoms gives it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "physics/collide/detector/collision_detector.h"
#include "physics/collide/detector/penetration_events.h"
#include "physics/collide/shapes/geometry.h"
#include "physics/collide/shapes/geometry_util.h"
#include "physics/dynamics/phys_object_cleanup.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/rigid_collection.h"
#include "physics/dynamics/subspace.h"
#include "physics/dynamics/toolkit.h"
#include "rigs/physics/mesh_builders.h"

#ifdef QM_HAVE_BULLET
#include <btBulletDynamicsCommon.h>
#endif

namespace {

constexpr int kSteps = 600;
constexpr float kStep = 1.0f / 60.0f;

struct Placement {
  float x, y, z;
  bool cube;
};

// Ten by ten a layer, layers stacked upwards; positions jittered by up to 0.2.
std::vector<Placement> lattice(int n) {
  Phys::QuickRandom random(7u + static_cast<uint32_t>(n));
  std::vector<Placement> out;
  for (int i = 0; i < n; ++i) {
    const int layer = i / 100;
    const int row = (i / 10) % 10;
    const int col = i % 10;
    const float jx = 0.4f * random.nextUnit() - 0.2f;
    const float jy = 0.4f * random.nextUnit() - 0.2f;
    const float jz = 0.4f * random.nextUnit() - 0.2f;
    out.push_back({1.6f * static_cast<float>(col) + jx, 1.0f + 1.6f * static_cast<float>(layer) + jy,
                   1.6f * static_cast<float>(row) + jz, i % 2 == 0});
  }
  return out;
}

double cpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Digest {
  uint64_t value = 1469598103934665603ull;
  void add(const void* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      value ^= static_cast<const unsigned char*>(data)[i];
      value *= 1099511628211ull;
    }
  }
  void add(float f) { add(&f, sizeof f); }
};

struct Result {
  double ourSeconds = 0.0;
  double ourCpuSeconds = 0.0;
  uint64_t ourDigest = 0;
  uint64_t ourContacts = 0;  // every step's contact list, in order
  double baselineSeconds = 0.0;
  int ourAsleep = 0;
  int baselineAsleep = 0;
};
std::map<int, Result> g_results;

// Our world: the game's kind of world (fast subspace, Euler) with a
// tolerance-0.2 detector; returns how many bodies sleep after the steps.
int runOurs(int n, benchmark::State& state, double& seconds, double& cpuSeconds, uint64_t& digest,
            uint64_t& contacts) {
  auto cube = phys_test::makeCentredBox(1.0f, 1.0f, 1.0f);
  Phys::Toolkit toolkit(1);
  toolkit.m_defaultRigidCollection->setODESolver(Phys::EULER);
  Phys::DetectorInterface* old = toolkit.m_defaultCollisionDetector;
  toolkit.m_defaultCleanup->forget(old);
  delete old;
  auto* detector = new Phys::CollisionDetector(0.2f);
  toolkit.m_defaultCollisionDetector = detector;
  toolkit.m_defaultCleanup->remember(detector);
  toolkit.m_defaultSubspace->setCollisionDetector(detector);
  toolkit.m_defaultSubspace->setGravity(Phys::Vector3(0.0f, -9.8f, 0.0f));

  auto* ground = new Phys::RigidBody();
  Phys::PlanarPrimitiveBlueprint plane;
  plane.m_normal = Phys::Vector3(0.0f, 1.0f, 0.0f);
  ground->addPrimitive(plane);
  ground->m_friction = 0.5f;
  ground->m_restitution = 0.2f;
  toolkit.addRigidBody(ground, Phys::Vector3(), Phys::Quaternion());
  std::vector<Phys::RigidBody*> bodies;
  for (const Placement& p : lattice(n)) {
    auto* body = new Phys::RigidBody();
    if (p.cube) {
      Phys::GeometricPrimitiveBlueprint bp;
      bp.m_geometry = cube.get();
      bp.m_mass = 1.0f;
      bp.m_isConvex = 1;
      body->addPrimitive(bp);
    } else {
      Phys::SphericalPrimitiveBlueprint bp;
      bp.m_radius = 0.5f;
      bp.m_mass = 1.0f;
      body->addPrimitive(bp);
    }
    body->m_friction = 0.5f;
    body->m_restitution = 0.2f;
    toolkit.addRigidBody(body, Phys::Vector3(p.x, p.y, p.z), Phys::Quaternion());
    bodies.push_back(body);
  }
  std::map<const Phys::Entity*, uint32_t> numberOf;
  numberOf[ground] = 0;
  for (std::size_t i = 0; i < bodies.size(); ++i) numberOf[bodies[i]] = static_cast<uint32_t>(i + 1);
  Digest contactDigest;
  const std::vector<Phys::CollisionDetails>& contactList = detector->getRRCollisionList();
  for (int k = 1; k <= kSteps; ++k) {
    // Only the steps are timed; the contact digest is taken between them.
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuNow();
    toolkit.m_defaultWorld->stepTo(static_cast<float>(k) * kStep, 1);
    cpuSeconds += cpuNow() - cpuStart;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    const auto count = static_cast<uint32_t>(contactList.size());
    contactDigest.add(&count, sizeof count);
    for (const Phys::CollisionDetails& c : contactList) {
      const uint32_t ids[2] = {numberOf.at(c.m_objectA->m_entity), numberOf.at(c.m_objectB->m_entity)};
      contactDigest.add(ids, sizeof ids);
      for (const Phys::Vector3* v : {&c.m_contact.m_normal, &c.m_contact.m_position, &c.m_contact.m_pointA,
                                     &c.m_contact.m_pointB})
        for (const float f : {v->x, v->y, v->z}) contactDigest.add(f);
      contactDigest.add(c.m_contact.m_distance);
    }
  }
  contacts = contactDigest.value;
  int asleep = 0;
  Digest d;
  for (const Phys::RigidBody* b : bodies) {
    asleep += b->isActive() ? 0 : 1;
    for (const float f : {b->m_position.x, b->m_position.y, b->m_position.z, b->m_rotation.m_real,
                          b->m_rotation.m_imag.x, b->m_rotation.m_imag.y, b->m_rotation.m_imag.z})
      d.add(f);
    d.add(b->isActive() ? 1.0f : 0.0f);
  }
  digest = d.value;
  return asleep;
}

void BM_PileOurs(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double seconds = 0.0;
  double cpuSeconds = 0.0;
  uint64_t digest = 0;
  uint64_t contacts = 0;
  int asleep = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    asleep = runOurs(n, state, seconds, cpuSeconds, digest, contacts);
    ++runs;
    state.ResumeTiming();
  }
  Result& r = g_results[n];
  r.ourSeconds = seconds / runs;
  r.ourCpuSeconds = cpuSeconds / runs;
  r.ourDigest = digest;
  r.ourContacts = contacts;
  r.ourAsleep = asleep;
  state.counters["us_per_step_per_body"] = 1e6 * r.ourSeconds / kSteps / n;
  state.counters["cpu_us_per_step_per_body"] = 1e6 * r.ourCpuSeconds / kSteps / n;
  state.counters["asleep"] = asleep;
}
BENCHMARK(BM_PileOurs)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_KeepEachPairOnce(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<Phys::Collidable>> pool;
  for (int i = 0; i < n / 4 + 2; ++i) pool.push_back(std::make_unique<Phys::Collidable>(Phys::CD_CXIMPLICIT, nullptr));
  Phys::QuickRandom random(11u);
  const auto pick = [&] { return pool[static_cast<std::size_t>(random.next()) % pool.size()].get(); };
  Phys::PairList pairs;
  for (int i = 0; i < n / 2; ++i) pairs.push_back({pick(), pick()});
  for (int i = 0; i < n / 2; ++i) {
    const Phys::CollidablePair twin = pairs[static_cast<std::size_t>(random.next()) % static_cast<std::size_t>(n / 2)];
    pairs.push_back(i % 2 == 0 ? twin : Phys::CollidablePair{twin.objectB, twin.objectA});
  }
  std::size_t kept = 0;
  for (auto _ : state) {
    Phys::PairList list = pairs;
    Phys::keepEachPairOnce(list);
    kept = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_KeepEachPairOnce)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

#ifdef QM_HAVE_BULLET
void BM_PileBullet(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double seconds = 0.0;
  int asleep = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.8f, 0));
    btStaticPlaneShape planeShape(btVector3(0, 1, 0), 0);
    btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
    btSphereShape sphereShape(0.5f);
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    auto add = [&](btCollisionShape* shape, float mass, const btVector3& at) {
      btVector3 inertia(0, 0, 0);
      if (mass > 0) shape->calculateLocalInertia(mass, inertia);
      motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), at)));
      btRigidBody::btRigidBodyConstructionInfo info(mass, motions.back().get(), shape, inertia);
      info.m_friction = 0.5f;
      info.m_restitution = 0.2f;
      bodies.push_back(std::make_unique<btRigidBody>(info));
      world.addRigidBody(bodies.back().get());
    };
    add(&planeShape, 0.0f, btVector3(0, 0, 0));
    for (const Placement& p : lattice(n)) add(p.cube ? static_cast<btCollisionShape*>(&boxShape) : &sphereShape, 1.0f,
                                              btVector3(p.x, p.y, p.z));
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kSteps; ++k) world.stepSimulation(kStep, 0);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    asleep = 0;
    for (std::size_t i = 1; i < bodies.size(); ++i) asleep += bodies[i]->getActivationState() == ISLAND_SLEEPING;
    for (auto& b : bodies) world.removeRigidBody(b.get());
    ++runs;
    state.ResumeTiming();
  }
  Result& r = g_results[n];
  r.baselineSeconds = seconds / runs;
  r.baselineAsleep = asleep;
  state.counters["us_per_step_per_body"] = 1e6 * r.baselineSeconds / kSteps / n;
  state.counters["asleep"] = asleep;
}
BENCHMARK(BM_PileBullet)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (const auto& [n, r] : g_results) {
    std::printf("N %4d: ours %.2f us/step/body (CPU %.2f), %d asleep, digest %016llx, contacts %016llx", n,
                1e6 * r.ourSeconds / kSteps / n, 1e6 * r.ourCpuSeconds / kSteps / n, r.ourAsleep,
                static_cast<unsigned long long>(r.ourDigest), static_cast<unsigned long long>(r.ourContacts));
    if (r.baselineSeconds > 0.0)
      std::printf("; baseline %.2f us/step/body, %d asleep; ours / baseline %.2f",
                  1e6 * r.baselineSeconds / kSteps / n, r.baselineAsleep, r.ourSeconds / r.baselineSeconds);
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
