// The track worlds, built in memory and read back through the game's
// readers (world loader, spline manager, terrain types, ramp tables): each
// track keeps the layout rules of its kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <typeinfo>

#include "engine/geometry/geo_block.h"
#include "game/model/file_manager.h"
#include "game/model/geometry.h"
#include "game/model/intersection.h"
#include "game/model/model.h"
#include "game/model/model_object.h"
#include "game/model/phys_collide.h"
#include "game/model/resource_storage.h"
#include "game/model/timer.h"
#include "game/world/dynamic_rigid_object.h"
#include "game/world/ramps.h"
#include "game/world/spline_manager.h"
#include "game/world/static_rigid_object.h"
#include "game/world/subtile_model.h"
#include "game/world/terrain_loader.h"
#include "game/world/terrain_type.h"
#include "game/world/trigger_objects.h"
#include "game/world/world_file.h"
#include "game/world/world_model.h"
#include "physics/collide/queries/segment_test.h"
#include "platform/gs/png_file.h"
#include "rigs/heap_guard.h"
#include "tools/qmbuild/data_folder.h"
#include "tools/qmbuild/geo_writer.h"
#include "tools/qmbuild/tracks/cameras.h"
#include "tools/qmbuild/tracks/centre_line.h"
#include "tools/qmbuild/tracks/freestyle_park.h"
#include "tools/qmbuild/tracks/heights.h"
#include "tools/qmbuild/tracks/open_country.h"
#include "tools/qmbuild/tracks/objects.h"
#include "tools/qmbuild/tracks/sky_arena.h"
#include "tools/qmbuild/tracks/stadium_sections.h"
#include "tools/qmbuild/tracks/terrain_lod.h"
#include "tools/qmbuild/tracks/track_map.h"
#include "tools/qmbuild/tracks/type_paint.h"
#include "tools/qmbuild/tracks/world_writer.h"
#include "tools/qmbuild/validate.h"
#include "scratch_folder.h"

namespace {

using namespace tracks;

const std::vector<uint8_t>& worldBytes(const TrackKind& kind) {
  static std::map<const TrackKind*, std::vector<uint8_t>> bytes;
  auto it = bytes.find(&kind);
  if (it == bytes.end()) {
    std::vector<uint8_t> b;
    std::string error;
    EXPECT_TRUE(trackWorldBytes(kind, b, &error)) << error;
    it = bytes.emplace(&kind, std::move(b)).first;
  }
  return it->second;
}

// The physics engine's and the test framework's trace stack's program-wide state, made before any guard.
void warmUp() {
  static bool done = false;
  if (done) return;
  done = true;
  SCOPED_TRACE("warming up");
  CModel* model = CModel::getModelPtr();
  model->update(1.0f / 60.0f);
  delete model;
  delete CTimer::timerPtr;
}

class TrackWorld : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    warmUp();
    const std::vector<uint8_t>& bytes = worldBytes(kind());  // built once, before the guard
    plan();
    guard_ = std::make_unique<HeapGuard>();
    session_ = std::make_unique<WorldSession>(bytes);
    ASSERT_TRUE(session_->loaded()) << session_->world.fault;
  }
  void TearDown() override {
    session_.reset();
    guard_.reset();
  }
  const TrackKind& kind() const { return trackKinds()[size_t(GetParam())]; }
  const TrackPlan& plan() const { return trackPlan(kind()); }
  CSplineManager* splines() const { return CSplineManager::getSplineManager(); }
  const CQMSpline& line0() const { return splines()->arraySpline[WayPoint]; }
  float lapEnd() const { return line0().GetPointTime(line0().m_curNumPoints - 2); }

  std::unique_ptr<HeapGuard> guard_;
  std::unique_ptr<WorldSession> session_;
};

std::string kindName(const ::testing::TestParamInfo<int>& info) { return trackKinds()[size_t(info.param)].code; }

TEST_P(TrackWorld, LabelsSubtilesAndAwardSet) {
  const WorldSession& s = *session_;
  const int tiles = kind().tilesASide * kind().tilesASide;
  EXPECT_EQ(s.world.numTiles, tiles);
  EXPECT_EQ(s.labelCount(), 8 + 2 * s.world.numObjects);
  EXPECT_EQ(s.subFileCount(world_file::kLabelBitmaps), 16 * tiles);
  EXPECT_EQ(s.subFileCount(world_file::kLabelLowDetail), 16 * tiles);
  EXPECT_EQ(s.subFileCount(world_file::kLabelOffTile), 0) << "label 6 stays empty";
  EXPECT_EQ(s.subFileCount(world_file::kLabelArena), kind().type == TRACKTYPE_INDOOR ? 2 : 0);
  _wlb_file h;
  int32_t length;
  std::memcpy(&h, s.subFile(world_file::kLabelHeader, 0, length), sizeof h);
  EXPECT_EQ(h.scaleXZ, 64.0f);
  EXPECT_EQ(h.worldType, kind().worldType);
  EXPECT_EQ(h.scaleY, kind().scaleY);
  EXPECT_EQ(worldRuleFault(kind(), s), "") << "the validator's whole check";
}

TEST_P(TrackWorld, EveryLineLoadsWhole) {
  const WorldTerrain where = worldSplineBlock(session_->image, session_->size);
  ASSERT_EQ(where.fault, nullptr);
  const uint8_t* at = where.splines;
  for (int s = 0; s < lastEntry; ++s) {
    int16_t n, loop;
    std::memcpy(&n, at, 2);
    std::memcpy(&loop, at + 2, 2);
    EXPECT_EQ(splines()->arraySpline[s].m_curNumPoints, n) << "line " << s;
    EXPECT_TRUE(splines()->arraySpline[s].m_bSplineValid) << "line " << s;
    EXPECT_EQ(loop, 1);
    at += 8 + 28 * n;
  }
  EXPECT_EQ(splines()->lapWayPoint, 2u);
  EXPECT_EQ(splines()->bStartLapped, 1);
  // Points 8-12 m apart, the first chord near 1000.
  const float first = line0().GetPointTime(1);
  EXPECT_NEAR(first, 1000.0f, 200.0f);
  for (int i = 1; i < line0().m_curNumPoints; ++i) {
    const float chord = line0().GetPointTime(i) - line0().GetPointTime(i - 1);
    EXPECT_GE(chord, 800.0f) << "point " << i;
    EXPECT_LE(chord, 1200.0f) << "point " << i;
  }
}

// The lines the levels ride run on the track's centre: riders swinging about a line 1.5 m to one side ran
// off that side three times as often as off the other.
TEST_P(TrackWorld, TheLevelsLinesRunOnTheCentre) {
  for (SplineType s : {BegOne, MedOne, AdvOne}) {
    const CQMSpline& line = splines()->arraySpline[s];
    for (int i = 0; i < line.m_curNumPoints; ++i) {
      double along, offset;
      plan().line.project(line.m_pPointArray[i].v[0], line.m_pPointArray[i].v[2], along, offset);
      ASSERT_NEAR(offset, 0.0, 2.0) << "line " << s << " point " << i;
    }
  }
}

TEST_P(TrackWorld, LapLengthIsTheKinds) {
  EXPECT_GE(lapEnd(), kind().lapMin);
  EXPECT_LE(lapEnd(), kind().lapMax);
}

TEST_P(TrackWorld, GridStandsOnFlatPlainGround) {
  qmVector3d p, d;
  ASSERT_TRUE(splines()->getPoint(0.1f, WayPoint, p, d));
  const float len = std::hypot(d.x, d.z);
  const float centre = session_->worldModel->getHeightAt(p.x, p.z);
  EXPECT_NEAR(centre, p.y, 5.0f) << "line 0 lies on the ground";
  for (float o : {0.0f, 300.0f, -300.0f, -600.0f, 600.0f, 900.0f, -900.0f, -1200.0f}) {
    const float x = p.x - d.z / len * o, z = p.z + d.x / len * o;
    EXPECT_LT(CTerrainType::getInstance()->getTypeAtPoint(x, z), int(offtrack)) << "offset " << o;
    EXPECT_NEAR(session_->worldModel->getHeightAt(x, z), centre, 5.0f) << "offset " << o;
  }
}

TEST_P(TrackWorld, TrackAndBorderBesideLineZero) {
  CTerrainType* types = CTerrainType::getInstance();
  qmVector3d p, d;
  int samples = 0;
  for (float t = 0.1f; t < lapEnd() && splines()->getPoint(t, WayPoint, p, d); t += 100.0f, ++samples) {
    double s, offset;
    plan().line.project(p.x, p.z, s, offset);
    const double half = plan().halfWidthAt(s);
    const float len = std::hypot(d.x, d.z), lx = -d.z / len, lz = d.x / len;
    for (float side : {1.0f, -1.0f}) {
      const int inside =
          types->getTypeAtPoint(p.x + lx * side * float(half - 100), p.z + lz * side * float(half - 100));
      const int outside =
          types->getTypeAtPoint(p.x + lx * side * float(half + 100), p.z + lz * side * float(half + 100));
      EXPECT_TRUE(inside < offtrack || inside >= special) << "track or marked at way time " << t << ", code " << inside;
      EXPECT_TRUE(outside == kind().border || outside >= checkpoint0)
          << "border or a checkpoint at way time " << t << ", code " << outside;
    }
  }
  EXPECT_GT(samples, 300);
}

// Grades through the game's height queries, every other grid point: at most
// 20 in 100 (and the height step) except on and beside the jump faces.
// In the stadium each checkpoint strip reaches 19 m either side of line 0
// (the start zone's paint), past the border: a rider running wide out of a
// tight turn crosses it. Elsewhere it ends with the border.
TEST_P(TrackWorld, StripsReachAsFarAsRidersRunWide) {
  CTerrainType* types = CTerrainType::getInstance();
  const double reach =
      kind().type == TRACKTYPE_INDOOR ? kWideHalfWidth + kBorderWidth : kind().halfWidth + kBorderWidth;
  int sampled = 0;
  for (size_t n = 0; n < plan().checkpoints.size(); ++n) {
    const double s = plan().checkpoints[n] + kStripThickness / 2;
    for (const double offset : {reach - 100.0, -(reach - 100.0), reach + 100.0, -(reach + 100.0)}) {
      double x, z, back, across;
      plan().line.at(s, offset, x, z);
      // Past the middle of a turn's inside the point lies nearer another part of the line.
      if (!plan().line.projectNear(x, z, 1e9, back, across) || std::fabs(plan().wrap(back) - s) > 1.0) continue;
      ++sampled;
      const bool within = std::fabs(offset) < reach;
      EXPECT_EQ(types->getCheckPoint(float(x), float(z)), within ? int(n) : 255)
          << "strip " << n << " at offset " << offset;
    }
  }
  EXPECT_GE(sampled, kind().checkpoints);
}

TEST_P(TrackWorld, GroundIsGentleOffTheFaces) {
  CWorldModel* world = session_->worldModel;
  const double step = 2 * 64.0, side = worldSide(kind());
  const double quantum = kind().scaleY / 655.35;
  // Whether (x, z) lies on a park's big kicker or its sides' reach, in the frame of the straight it lies on.
  const auto onKicker = [&](double x, double z) {
    for (const JumpPlan& k : plan().jumps) {
      if (k.shape != JumpShape::knoll) continue;
      double px, pz, qx, qz;
      plan().line.at(k.preload0, 0.0, px, pz);
      plan().line.at(k.end, 0.0, qx, qz);
      const double length = std::hypot(qx - px, qz - pz), hx = (qx - px) / length, hz = (qz - pz) / length;
      const double along = k.preload0 + (x - px) * hx + (z - pz) * hz, across = std::fabs((z - pz) * hx - (x - px) * hz);
      if (along >= k.face0 - step && along < k.end + step && across < kind().halfWidth + kKnollShoulder + step)
        return true;
    }
    return false;
  };
  // Whether (x, z) lies on a park's roll-in down from its deck, or beside it within its sides' reach, in
  // the frame of the start straight.
  const auto onRollIn = [&](double x, double z) {
    if (!grownPark(kind())) return false;
    double ax, az;
    plan().line.at(100.0, 0.0, ax, az);
    const double hx = (ax - plan().gridX) / 100.0, hz = (az - plan().gridZ) / 100.0;
    const double along = (x - plan().gridX) * hx + (z - plan().gridZ) * hz;
    const double across = std::fabs((z - plan().gridZ) * hx - (x - plan().gridX) * hz);
    return along >= kWideAhead - step && along < kWideAhead + kRollInKnuckle + kRollInFoot + step &&
           across < kWideHalfWidth + kBorderWidth + kDeckShoulder + step;
  };
  int steep = 0, sampled = 0;
  for (double z = 0; z + step < side; z += step) {
    for (double x = 0; x + step < side; x += step) {
      double s, offset;
      if (plan().line.projectNear(x, z, kind().halfWidth + 2 * shoulderOf(kind()), s, offset)) {
        const JumpPlan* j = plan().jumpAt(s);
        if (j != nullptr && j->shape != JumpShape::knoll && plan().wrap(s) >= j->face0 - step &&
            plan().wrap(s) < j->table0 + step)
          continue;
      }
      // A park's big kicker, its knoll, pit and climb out keep a bound of their own, and its roll-in.
      const double steepest = onKicker(x, z) ? kKnollSteepest : onRollIn(x, z) ? kRollInSlope : 0.2;
      const float h = world->getHeightAt(float(x), float(z));
      const double gx = std::fabs(world->getHeightAt(float(x + step), float(z)) - h) / step;
      const double gz = std::fabs(world->getHeightAt(float(x), float(z + step)) - h) / step;
      ++sampled;
      if (std::max(gx, gz) > steepest + 2 * quantum / step) {
        double near = -1.0, across = 0.0;
        if (!plan().line.projectNear(x, z, 1e9, near, across)) near = -1.0;
        if (++steep <= 5)
          ADD_FAILURE() << "grade " << std::max(gx, gz) << " at (" << x << ", " << z << "), " << across
                        << " from the line at " << plan().wrap(near);
      }
    }
  }
  EXPECT_EQ(steep, 0);
  EXPECT_GT(sampled, 40000);
}

TEST_P(TrackWorld, CheckpointsComeInOrder) {
  CTerrainType* types = CTerrainType::getInstance();
  std::vector<int> met;
  qmVector3d p, d;
  for (float t = 0.1f; t < lapEnd() && splines()->getPoint(t, WayPoint, p, d); t += 32.0f) {
    const int cp = types->getCheckPoint(p.x, p.z);
    if (cp != 255 && (met.empty() || met.back() != cp)) met.push_back(cp);
  }
  std::vector<int> expected(size_t(kind().checkpoints));
  for (int i = 0; i < kind().checkpoints; ++i) expected[size_t(i)] = i;
  EXPECT_EQ(met, expected);
}

TEST_P(TrackWorld, JumpsPairInLapOrder) {
  const std::vector<Ramp> records = detectJumpRamps();
  ASSERT_EQ(records.size(), 2 * size_t(kind().jumps));
  for (size_t i = 0; i < records.size(); i += 2) {
    EXPECT_EQ(records[i].rampType, 0u);
    EXPECT_EQ(records[i + 1].rampType, 1u);
    EXPECT_EQ(records[i + 1].rampSubType, 8 + records[i].rampSubType % 4) << "jump " << i / 2;
    // The face's skill; on the computer riders' jumps the jumpLand face (kind 4) onto a landingStrip (8).
    const JumpPlan& jp = plan().jumps[i / 2];
    EXPECT_EQ(records[i].rampSubType, jp.aiMarked ? 4 : 4 + jp.skill - 1) << "jump " << i / 2;
    if (i > 0) {
      EXPECT_GE(records[i].wayTime, records[i - 1].wayTime) << "in lap order";
    }
  }
  CRamps* ramps = getRamps();
  ASSERT_EQ(ramps->jumpRampPairSets.size(), size_t(kind().jumps));
  for (size_t j = 0; j < ramps->jumpRampPairSets.size(); ++j) {
    const RampPair& pair = ramps->jumpRampPairSets[j];
    if (j > 0) {
      EXPECT_GE(pair.wayTime, ramps->jumpRampPairSets[j - 1].wayTime);
    }
    // The face's centre, from the plan, gives this pair.
    const JumpPlan& jp = plan().jumps[j];
    double x, z;
    plan().line.at((jp.face0 + jp.table0) / 2, 0.0, x, z);
    EXPECT_EQ(ramps->getJumpRampPair(qmVector3d(float(x), 0.0f, float(z))), &pair) << "jump " << j;
  }
}

TEST_P(TrackWorld, TheComputerRidersMarksLieOnTheirJumpsAndOneStraight) {
  size_t marked = 0;
  for (const JumpPlan& j : plan().jumps) marked += j.aiMarked ? 1 : 0;
  // Two on a track of four jumps or more, and on every Baja or outdoor track of two or more.
  EXPECT_EQ(marked, kind().jumps >= 4 || (openCountry(kind()) && kind().jumps >= 2) ? 2u : 1u);
  EXPECT_EQ(marked, kind().aiJumps.size());
  // Along line 0: each marked face straight after its pre-load zone, then its landing; one nitro stretch.
  CTerrainType* types = CTerrainType::getInstance();
  std::vector<int> runs;  // the marked codes line 0 meets, one entry a stretch
  float nitro = 0.0f;
  qmVector3d p, d, last;
  for (float t = 0.1f; t < lapEnd() && splines()->getPoint(t, WayPoint, p, d); t += 16.0f) {
    const int code = types->getTypeAtPoint(p.x, p.z);
    if (code >= landingStrip && code <= jumpLand && (runs.empty() || runs.back() != code)) runs.push_back(code);
    if (code == nitroOK && t > 0.1f) nitro += std::hypot(p.x - last.x, p.z - last.z);
    last = p;
  }
  std::vector<int> expected;
  for (size_t k = 0; k < marked; ++k) expected.insert(expected.end(), {aiPreLoad, jumpLand, landingStrip});
  runs.erase(std::remove(runs.begin(), runs.end(), int(nitroOK)), runs.end());
  EXPECT_EQ(runs, expected);
  EXPECT_NEAR(nitro, 3000.0f, 100.0f);
  // The stretch is all track, across its width, and on a straight: both ends' directions agree.
  double x0, z0, x1, z1, xm, zm;
  plan().line.at(plan().nitro0 + 10.0, 0.0, x0, z0);
  plan().line.at(plan().nitro1 - 10.0, 0.0, x1, z1);
  plan().line.at((plan().nitro0 + plan().nitro1) / 2, kind().halfWidth - 50.0, xm, zm);
  EXPECT_EQ(types->getTypeAtPoint(float(xm), float(zm)), nitroOK);
  EXPECT_NEAR(std::hypot(x1 - x0, z1 - z0), plan().nitro1 - plan().nitro0 - 20.0, 1.0);
}

TEST_P(TrackWorld, CamerasFollowTheLap) {
  const uint32_t n = session_->world.numCameras;
  EXPECT_GE(n, 6u);
  EXPECT_LE(n, 12u);
  std::vector<CAM_INFO> cams(n);
  std::memcpy(cams.data(), session_->world.cameras, n * sizeof(CAM_INFO));
  double previous = -1.0;
  for (const CAM_INFO& c : cams) {
    EXPECT_TRUE(c.camType == 1 || c.camType == 2);
    double s, offset;
    plan().line.project(c.camPos[0], c.camPos[2], s, offset);
    EXPECT_GT(s, previous) << "cameras in lap order";
    previous = s;
    EXPECT_GE(std::fabs(offset) - kind().halfWidth, 800.0) << "8-15 m off the track";
    EXPECT_LE(std::fabs(offset) - kind().halfWidth, 1500.0);
    const float up = session_->worldModel->getHeightAt(c.camPos[0], c.camPos[2]) - c.camPos[1];
    EXPECT_GE(up, 500.0f);
    EXPECT_LE(up, 1000.0f);
  }
  for (int i = 0; i < line0().m_curNumPoints; ++i) {
    const V4D& p = line0().m_pPointArray[i];
    float best = 1e30f;
    for (const CAM_INFO& c : cams)
      best = std::min(best, std::hypot(std::hypot(p.v[0] - c.camPos[0], p.v[1] - c.camPos[1]), p.v[2] - c.camPos[2]));
    EXPECT_LE(best, 6000.0f) << "line 0 point " << i;
  }
}

// The race cuts to a trackside camera when the bike's point on line 0 comes strictly
// nearer to it than to the camera before, and a fixed camera never turns. Each fixed
// camera must then frame the bike (a bike's middle, 1 m over the ground) at the cut and
// over the next 8 m: inside the picture of the trackside view (1400 to the view plane,
// 640 x 448, 0.9 vertical aspect).
TEST_P(TrackWorld, FixedCamerasFrameTheBikeTheRaceCutsTo) {
  const uint32_t n = session_->world.numCameras;
  ASSERT_GE(n, 2u);
  std::vector<CAM_INFO> cams(n);
  std::memcpy(cams.data(), session_->world.cameras, n * sizeof(CAM_INFO));
  const int points = line0().m_curNumPoints;
  auto where = [&](int i) {
    const V4D& p = line0().m_pPointArray[((i % points) + points) % points];
    return std::array<double, 3>{p.v[0], session_->worldModel->getHeightAt(p.v[0], p.v[2]) - 100.0, p.v[2]};
  };
  auto distance = [](const std::array<double, 3>& p, const CAM_INFO& c) {
    return std::hypot(std::hypot(p[0] - c.camPos[0], p[1] - c.camPos[1]), p[2] - c.camPos[2]);
  };
  auto nearestPoint = [&](const CAM_INFO& c) {
    int best = 0;
    for (int i = 1; i < points; ++i)
      if (distance(where(i), c) < distance(where(best), c)) best = i;
    return best;
  };
  for (uint32_t k = 0; k < n; ++k) {
    const CAM_INFO& cam = cams[k];
    if (cam.camType != 1) continue;
    const CAM_INFO& before = cams[(k + n - 1) % n];
    // Forward along line 0 from the point nearest the camera before to the first point nearer this one.
    int cut = nearestPoint(before);
    const int end = cut + points;
    while (cut < end && distance(where(cut), cam) >= distance(where(cut), before)) ++cut;
    ASSERT_LT(cut, end) << "camera " << k << " is never the nearer";
    const double fx = cam.camDir[0], fy = cam.camDir[1], fz = cam.camDir[2];
    // The view's right and up as the camera builds them: up (0, 1, 0) crossed with forward.
    double rx = fz, ry = 0.0, rz = -fx;
    const double rl = std::hypot(rx, rz);
    rx /= rl, rz /= rl;
    const double ux = fy * rz - fz * ry, uy = fz * rx - fx * rz, uz = fx * ry - fy * rx;
    double along = 0.0;
    for (int i = cut; along <= 800.0; ++i) {
      const std::array<double, 3> p = where(i);
      const double dx = p[0] - cam.camPos[0], dy = p[1] - cam.camPos[1], dz = p[2] - cam.camPos[2];
      const double depth = dx * fx + dy * fy + dz * fz;
      ASSERT_GT(depth, 0.0) << "camera " << k << ": the bike is behind it " << along / 100.0 << " m after the cut";
      const double sx = 1400.0 * (dx * rx + dy * ry + dz * rz) / depth;
      const double sy = 0.9 * 1400.0 * (dx * ux + dy * uy + dz * uz) / depth;
      EXPECT_LE(std::fabs(sx), 320.0) << "camera " << k << ", " << along / 100.0 << " m after the cut: x " << sx;
      EXPECT_LE(std::fabs(sy), 224.0) << "camera " << k << ", " << along / 100.0 << " m after the cut: y " << sy;
      const std::array<double, 3> q = where(i + 1);
      along += std::hypot(q[0] - p[0], q[2] - p[2]);
    }
  }
}

TEST_P(TrackWorld, GeometryAndLowDetailBlocksPassTheirChecks) {
  const WorldSession& s = *session_;
  for (auto [label, index] : {std::pair<unsigned, int>{world_file::kLabelShared, 1}, {world_file::kLabelArena, 0}}) {
    int32_t length;
    const uint8_t* block = s.subFile(label, index, length);
    if (label == world_file::kLabelArena && kind().type != TRACKTYPE_INDOOR) {
      EXPECT_EQ(block, nullptr);
      continue;
    }
    ASSERT_NE(block, nullptr) << "label " << label;
    std::string why;
    EXPECT_TRUE(geoCheckBlock(std::vector<uint8_t>(block, block + length), &why)) << why;
  }
  for (int n = 0; n < s.subFileCount(world_file::kLabelLowDetail); ++n) {
    int32_t length;
    const uint8_t* block = s.subFile(world_file::kLabelLowDetail, n, length);
    EXPECT_EQ(lowDetailFault(block, uint64_t(length), hasRightNeighbour(n, kind().tilesASide)), nullptr)
        << "subtile " << n;
  }
}

// The track's objects through the loader: L = 8 + 2 x numObjects; K + 1
// gate slots, gate n on checkpoint strip n and the finish gate last at the
// lap line; every kind the track carries present as the game makes it
// (model objects for barriers, the loudspeaker, cones, pickups and target
// areas; listed records for posts and decorations); the pickups the award
// set counts; the sounds by kind; each type drawn by 1-3 checked levels with
// a box, with mass and a collision mesh unless a gate; every object on the
// ground, barriers, posts and decorations off the track.
TEST_P(TrackWorld, ObjectsLoadWithTheirGatesKindsAndSounds) {
  const WorldSession& s = *session_;
  const TrackObjects& objects = s.world.objects;
  ASSERT_EQ(objects.fault, nullptr);
  std::vector<TrackObjectType> types;
  std::string error;
  ASSERT_TRUE(trackObjectTypes(plan(), types, &error)) << error;
  ASSERT_EQ(s.world.numObjects, int(types.size()));
  EXPECT_EQ(s.labelCount(), 8 + 2 * s.world.numObjects);
  const auto& descriptions = CResourceStorage<CObjectDescription>::instance;
  auto infoOf = [&](int32_t descriptionId) -> const _Info* {
    const CObjectDescription* d = descriptions.get(descriptionId);
    return d == nullptr ? nullptr : d->typeInfo;
  };

  // Gates.
  const int k = kind().checkpoints;
  EXPECT_EQ(objects.numGates, k);
  const std::vector<CModelObject>& gates = s.worldModel->gateObjects;
  ASSERT_EQ(gates.size(), size_t(k + 1));
  for (int g = 0; g <= k; ++g) {
    const _Info* info = infoOf(gates[size_t(g)].descriptionId);
    ASSERT_NE(info, nullptr) << "gate " << g;
    EXPECT_EQ(info->objType, g == k ? 3 : 2) << "gate " << g;
    if (g < k) {
      EXPECT_EQ(CTerrainType::getInstance()->getCheckPoint(gates[size_t(g)].position.x, gates[size_t(g)].position.z),
                g);
    }
  }
  const V4D& lapPoint = line0().m_pPointArray[2];
  EXPECT_LT(std::hypot(gates.back().position.x - lapPoint.v[0], gates.back().position.z - lapPoint.v[2]), 50.0f)
      << "the finish gate at the lap line";

  // Kinds: model objects by class and type, listed records by type.
  std::map<int, int> made, listed;
  std::map<std::string, int> byClass;
  for (const CModelObject* o : s.model->objects) {
    const _Info* info = o == nullptr || o == s.worldModel ? nullptr : infoOf(o->descriptionId);
    if (info == nullptr) continue;
    ++made[info->objType];
    ++byClass[typeid(*o).name()];
    // On the ground (a cone starts 10 units above its record).
    const float y = o->position.y + (info->objType == 6 ? 10.0f : 0.0f);
    EXPECT_NEAR(y, s.worldModel->getHeightAt(o->position.x, o->position.z), 20.0f) << "objType " << int(info->objType);
  }
  for (CSubtileModel* sub : s.worldModel->stmList) {
    ASSERT_EQ(sub->objectList.size(), types.size());
    for (size_t t = 0; t < types.size(); ++t) {
      const auto* first = static_cast<const uint8_t*>(sub->objectList[t]);
      if (first == nullptr) continue;
      uint32_t count;
      std::memcpy(&count, first - 16, 4);
      listed[types[t].info.objType] += int(count);
      for (uint32_t r = 0; r < count; ++r) {
        _obj_layout rec;
        std::memcpy(&rec, first + 32 * r, sizeof rec);
        EXPECT_NEAR(rec.position[1], s.worldModel->getHeightAt(rec.position[0], rec.position[2]), 20.0f);
        if (types[t].info.objType == kObjPost || types[t].info.objType == kObjDecoration) {
          double ps, po;
          plan().line.project(rec.position[0], rec.position[2], ps, po);
          EXPECT_GE(std::fabs(po), plan().halfWidthAt(ps) + 150.0) << types[t].name << " off the track";
        }
      }
    }
  }
  std::map<int, int> want;  // objType -> objects or records the plan places
  for (const TrackObjectType& t : types) want[t.info.objType] += int(t.records.size());
  const bool freestyle = kind().type == TRACKTYPE_FREESTYLE;
  EXPECT_EQ(made[kObjBarrier], want[kObjBarrier]);
  EXPECT_GE(want[kObjBarrier], 5) << "barriers and the loudspeaker stack";
  EXPECT_EQ(byClass[typeid(CPhysStaticRigidObject).name()], want[kObjBarrier]);
  EXPECT_GE(made[kObjCone], 4);
  EXPECT_EQ(byClass[typeid(CPhysDynamicRigidObject).name()], made[kObjCone]);
  EXPECT_EQ(made[kObjPickup], trackPickupCount(kind().type)) << "the award set's count";
  EXPECT_EQ(made[kObjPickup], 2) << "no award set counts pickups";
  EXPECT_EQ(byClass[typeid(CPhysPickupObject).name()], made[kObjPickup]);
  EXPECT_EQ(made[kObjJumpArea], freestyle ? 1 : 0);
  EXPECT_EQ(made[kObjLandingArea], freestyle ? 1 : 0);
  EXPECT_EQ(byClass[typeid(CPhysJumpObject).name()] + byClass[typeid(CPhysLandObject).name()], freestyle ? 2 : 0);
  EXPECT_EQ(objects.objectsCreated,
            made[kObjBarrier] + made[kObjCone] + made[kObjPickup] + made[kObjJumpArea] + made[kObjLandingArea]);
  EXPECT_EQ(listed[kObjGate], k);
  EXPECT_EQ(listed[kObjFinishGate], 1);
  EXPECT_EQ(listed[kObjPost], 2 * (k + 1)) << "two posts a gate";
  EXPECT_GE(listed[kObjDecoration], kDecorationsPerLap / 2);
  EXPECT_EQ(want[kObjDecoration], listed[kObjDecoration]);

  // Barriers off the track: beyond the border.
  for (const TrackObjectType& t : types) {
    if (t.info.objType != kObjBarrier) continue;
    for (const _obj_layout& rec : t.records) {
      double ps, po;
      plan().line.project(rec.position[0], rec.position[2], ps, po);
      EXPECT_GE(std::fabs(po), plan().halfWidthAt(ps) + kBorderWidth + 100.0) << t.name;
    }
  }

  // Per type: sounds, mass, collision, levels.
  int speakers = 0;
  for (int t = 0; t < int(types.size()); ++t) {
    SCOPED_TRACE(types[size_t(t)].name);
    const CObjectDescription* d = descriptions.get(objects.firstObjectId + t);
    ASSERT_NE(d, nullptr);
    const _Info& info = *d->typeInfo;
    const bool gate = info.objType == kObjGate || info.objType == kObjFinishGate;
    if (info.ambSoundId != 0) {
      ++speakers;
      EXPECT_EQ(info.objType, kObjBarrier);
      EXPECT_EQ(info.ambSoundId, 4);
      EXPECT_EQ(info.hitSoundId, 3);
      ASSERT_EQ(types[size_t(t)].records.size(), 1u);
      double ps, po;
      const _obj_layout& rec = types[size_t(t)].records[0];
      plan().line.project(rec.position[0], rec.position[2], ps, po);
      EXPECT_TRUE(plan().within(ps, plan().startStraight0, plan().startStraight1)) << "by the start straight";
    } else {
      const std::map<int, int> hits = {{kObjBarrier, 2},    {kObjCone, 4}, {kObjGate, 3},
                                       {kObjFinishGate, 3}, {kObjPost, 3}, {kObjDecoration, 3}};
      EXPECT_EQ(info.hitSoundId, hits.count(info.objType) != 0 ? hits.at(info.objType) : 0);
    }
    EXPECT_EQ(info.objNum, gate && info.objType == kObjGate ? objects.gateObject + 1 : t + 1);
    EXPECT_EQ(info.massInKg > 0, !gate);
    EXPECT_EQ(d->collisionIdList.size(), gate ? 0u : 1u);
    const int levels = s.subFileCount(world_file::kLabelCount + 2u * unsigned(t));
    EXPECT_GE(levels, 1);
    EXPECT_LE(levels, 3);
    ASSERT_EQ(size_t(levels), types[size_t(t)].levels.size());
    for (int l = 0; l < levels; ++l) {
      // The block as written (loading fixes the image's copy up in place).
      std::string why;
      EXPECT_TRUE(geoCheckBlock(types[size_t(t)].levels[size_t(l)], &why)) << why;
      ASSERT_GE(d->geometryIdList[size_t(l)], 0) << "level " << l;
      const _BBOX* box =
          ovEngineGetGeoBoundingBox(CResourceStorage<CGeometry>::instance.get(d->geometryIdList[size_t(l)])->geo);
      for (int axis = 0; axis < 3; ++axis) {
        float lo = 1e30f, hi = -1e30f;
        for (const auto& c : box->corner) {
          lo = std::min(lo, c[axis]);
          hi = std::max(hi, c[axis]);
        }
        EXPECT_GT(hi, lo) << "level " << l << " axis " << axis;
      }
    }
  }
  EXPECT_EQ(speakers, 1) << "one loudspeaker stack";
}

// The barriers' bodies lie as their records turn them: a ray cast down
// through the ray-test solver 1.5 m along the track from a barrier's middle
// lands on its top (1 m up), 1.5 m across it finds nothing (the session has
// no terrain body).
TEST_P(TrackWorld, BarriersLieAlongTheTrack) {
  std::vector<TrackObjectType> types;
  std::string error;
  ASSERT_TRUE(trackObjectTypes(plan(), types, &error)) << error;
  auto castDown = [](double x, double fromY, double z) {
    const Phys::Vector3 from(float(x * 0.01), float(fromY * 0.01), float(z * 0.01));
    Phys::ClosestHitSegmentTest test(Phys::Segment(from, from + Phys::Vector3(0.0f, 6.0f, 0.0f)));
    return CIntersection::getIntersectionPtr()->m_raycaster.solveSingleTest(test) ? test.m_hit.m_distance : -1.0f;
  };
  int barriers = 0;
  for (const _obj_layout& rec : types[0].records) {
    ASSERT_EQ(types[0].info.objType, kObjBarrier);
    double s, offset, x0, z0, x1, z1;
    plan().line.project(rec.position[0], rec.position[2], s, offset);
    plan().line.at(s - 50.0, 0.0, x0, z0);
    plan().line.at(s + 50.0, 0.0, x1, z1);
    const double d = std::hypot(x1 - x0, z1 - z0), hx = (x1 - x0) / d, hz = (z1 - z0) / d;
    const double above = rec.position[1] - 300.0;
    EXPECT_NEAR(castDown(rec.position[0] + 150 * hx, above, rec.position[2] + 150 * hz), 2.0f, 0.05f) << "along";
    EXPECT_EQ(castDown(rec.position[0] - 150 * hz, above, rec.position[2] + 150 * hx), -1.0f) << "across";
    ++barriers;
  }
  EXPECT_GE(barriers, 4);
}

// A grown stadium's 180s, read from line 0 as the world file holds it: the
// line's turns (runs of samples a metre apart whose heading swings more than
// 3 degrees over 4 m), those of the same hand less than 40 m of straight
// apart taken as one (as a rider takes two square corners), each turn of 150
// degrees or more a hairpin of radius 12 m or less (half the way across
// between its legs) turning 170-190 degrees; at least one of each hand.
TEST_P(TrackWorld, GrownStadiumHairpinsAreTight) {
  if (kind().type != TRACKTYPE_INDOOR || kind().seed == 0) return;  // a grown stadium's rule
  std::vector<qmVector3d> at;
  qmVector3d p, d;
  for (float t = 0.1f; t < lapEnd() && splines()->getPoint(t, WayPoint, p, d); t += 100.0f) at.push_back(p);
  ASSERT_GT(at.size(), 400u);
  const size_t n = at.size();
  constexpr double kDegree = 180.0 / 3.14159265358979;
  std::vector<double> heading(n);
  for (size_t i = 0; i < n; ++i) {
    const qmVector3d& b = at[(i + 1) % n];
    heading[i] = std::atan2(b.z - at[i].z, b.x - at[i].x);
  }
  const auto swing = [&](size_t from, size_t to) {  // the signed turn from sample `from` to `to`, degrees
    double total = 0;
    for (size_t i = from; i % n != to % n; ++i) {
      double step = heading[(i + 1) % n] - heading[i % n];
      step -= 2 * 3.14159265358979 * std::round(step / (2 * 3.14159265358979));
      total += step;
    }
    return total * kDegree;
  };
  // Start on a straight: the grid's.
  std::vector<bool> bending(n);
  for (size_t i = 0; i < n; ++i) bending[i] = std::fabs(swing(i + n - 2, i + 2)) > 3.0;
  ASSERT_FALSE(bending[0]);
  struct Turn {
    size_t first, last;  // samples
    double degrees;
  };
  std::vector<Turn> turns;
  for (size_t i = 0; i < n; ++i) {
    if (!bending[i] || (i > 0 && bending[i - 1])) continue;
    size_t last = i;
    while (last + 1 < n && bending[last + 1]) ++last;
    const double degrees = swing(i, last + 1);
    if (!turns.empty() && i - turns.back().last < 40 && (turns.back().degrees > 0) == (degrees > 0)) {
      turns.back().degrees += swing(turns.back().last + 1, i) + degrees;
      turns.back().last = last;
    } else {
      turns.push_back({i, last, degrees});
    }
  }
  int left = 0, right = 0;
  for (const Turn& t : turns) {
    if (std::fabs(t.degrees) < 150) continue;
    // Half the way across between the legs, measured square to the way in.
    const qmVector3d &a = at[t.first > 0 ? t.first - 1 : 0], &b = at[(t.last + 1) % n];
    const double hx = std::cos(heading[t.first > 0 ? t.first - 1 : 0]),
                 hz = std::sin(heading[t.first > 0 ? t.first - 1 : 0]);
    const double radius = std::fabs((b.x - a.x) * hz - (b.z - a.z) * hx) / 2;
    std::printf("%s: a %s 180 at way time %.0f, turning %.1f degrees, radius %.1f m\n", kind().code,
                t.degrees > 0 ? "left" : "right", double(t.first) * 100, t.degrees, radius / 100);
    EXPECT_LE(radius, 1220.0) << "the 180 at way time " << t.first * 100 << " is no hairpin";
    EXPECT_NEAR(std::fabs(t.degrees), 180.0, 10.0) << "the 180 at way time " << t.first * 100;
    (t.degrees > 0 ? left : right) += 1;
  }
  EXPECT_GE(left, 1) << "a left-handed hairpin";
  EXPECT_GE(right, 1) << "a right-handed hairpin";
}

INSTANTIATE_TEST_SUITE_P(Tracks, TrackWorld, ::testing::Range(0, int(trackKinds().size())), kindName);

// Every park's rider starts on a drop-in, read from its world file: the grid
// on a deck 3 m or more above the park's ground, level from 10 m behind it
// to 50 m after it, and a roll-in that falls from the deck's edge to the
// ground by the start straight's narrowing's end, at 50 in 100 or steeper at
// its steepest; the lap climbs back onto the deck at no more than 20 in 100.
// A rider who came off the deck at speed and down on a jump's face crashed.
TEST(ParkDropIn, TheGridStandsOnADeckAboveARollIn) {
  warmUp();
  int parks = 0;
  for (const TrackKind& park : trackKinds()) {
    if (park.type != TRACKTYPE_FREESTYLE) continue;
    SCOPED_TRACE(park.code);
    ++parks;
    const TrackPlan& plan = trackPlan(park);
    const std::vector<uint8_t>& bytes = worldBytes(park);
    HeapGuard guard;
    const WorldSession session(bytes);
    ASSERT_TRUE(session.loaded()) << session.world.fault;
    CWorldModel* world = session.worldModel;
    const auto heightAt = [&](double along) {  // upward: the world's y runs down
      double x, z;
      plan.line.at(plan.wrap(along), 0.0, x, z);
      return -double(world->getHeightAt(float(x), float(z)));
    };
    const double ground = baseHeight(park);  // the park's ground away from its jumps and hills
    const double deck = heightAt(0.0) - ground;
    for (double along = -kWideBehind; along <= kWideAhead; along += 100.0)
      EXPECT_NEAR(heightAt(along), ground + deck, 5.0) << "the deck at " << along;
    double steepest = 0.0, foot = -1.0;
    for (double along = kWideAhead; along <= kWideAhead + kNarrowing && foot < 0.0; along += 50.0) {
      steepest = std::max(steepest, (heightAt(along) - heightAt(along + 50.0)) / 50.0);
      if (heightAt(along) <= ground + 5.0) foot = along;
    }
    double climb = 0.0;
    for (double along = -kWideBehind - 6000.0; along < -kWideBehind; along += 100.0)
      climb = std::max(climb, (heightAt(along + 100.0) - heightAt(along)) / 100.0);
    std::printf("%s: deck %.2f m, roll-in %.1f m falling %.2f at its steepest, lap's climb %.2f\n", park.code,
                deck / 100.0, (foot - kWideAhead) / 100.0, steepest, climb);
    EXPECT_GE(deck, 300.0 - 5.0) << "the grid above the park's ground";
    EXPECT_GT(foot, kWideAhead) << "no roll-in's foot by the narrowing's end";
    EXPECT_GE(steepest, 0.5) << "the roll-in";
    EXPECT_LE(climb, 0.2) << "the climb back onto the deck";
    // A rider off the deck's edge at 28 m/s (as fast as computer riders come) comes down on plain ground,
    // 5 m short of any jump's face.
    constexpr double kG = 1510.74, kSpeed = 2800.0;
    double touchdown = kWideAhead;
    for (int tick = 1; tick < 120; ++tick) {
      const double t = tick / 60.0;
      touchdown = kWideAhead + kSpeed * t;
      if (ground + deck - kG * t * t / 2 <= heightAt(touchdown)) break;
    }
    for (const JumpPlan& j : plan.jumps)
      EXPECT_FALSE(j.face0 >= kWideAhead && j.face0 < touchdown + 500.0)
          << "a face at " << j.face0 << ", the rider down at " << touchdown;
  }
  EXPECT_EQ(parks, 4) << "f01-f04";
}

// The stadium's arena: four walls at least 10 m beyond the track's border,
// their collision block read by the game's collision reader as four meshes.
TEST(StadiumArena, WallsStandClearOfTheTrackAndLoadAsCollision) {
  warmUp();
  const TrackKind& stadium = *trackKindOf("i04");
  const TrackPlan& plan = trackPlan(stadium);
  const std::vector<ArenaWall> walls = arenaWalls(plan);
  ASSERT_EQ(walls.size(), 4u);
  for (double s = 0; s < plan.length; s += 100) {
    double x, z;
    plan.line.at(s, 0, x, z);
    for (const ArenaWall& w : walls) {
      const double dx = std::max({w.x0 - x, 0.0, x - w.x1}), dz = std::max({w.z0 - z, 0.0, z - w.z1});
      EXPECT_GE(std::hypot(dx, dz), plan.halfWidthAt(s) + kBorderWidth + 1000.0 - 1e-6) << "s " << s;
    }
  }
  const std::vector<uint8_t>& bytes = worldBytes(stadium);
  HeapGuard guard;
  const WorldSession session(bytes);
  int32_t length;
  const uint8_t* block = session.subFile(world_file::kLabelArena, 1, length);
  ASSERT_NE(block, nullptr);
  CPhysCollide collide(reinterpret_cast<unsigned int*>(const_cast<uint8_t*>(block)), length);
  EXPECT_EQ(collide.geometry.size(), 4u);
  EXPECT_GT(collide.radius, 0.0f);
}

// A computer rider at level 2 on i04 who came into the first turn off the
// start straight at 30 m/s and ran 10 m wide out of it (positions a picture
// apart, as a race gave them) once passed outside checkpoint 0's strip, never
// crossed it, and turned back for it, losing 8 s. The same line crosses it.
TEST(StadiumStrips, ARiderWideOutOfTheFirstTurnCrossesItsStrip) {
  warmUp();
  const TrackKind& stadium = *trackKindOf("i04");
  const std::vector<uint8_t>& bytes = worldBytes(stadium);
  HeapGuard guard;
  const WorldSession session(bytes);
  ASSERT_TRUE(session.loaded());
  const float path[][2] = {{21529, 5383}, {21663, 5526}, {21771, 5675}, {21858, 5826}, {21924, 5976},
                           {21973, 6122}, {22007, 6264}, {22030, 6401}, {22041, 6533}, {22041, 6659}};
  CTerrainType* types = CTerrainType::getInstance();
  bool crossed = false;
  for (size_t k = 0; k + 1 < std::size(path); ++k)
    for (int step = 0; step < 16; ++step) {
      const float u = float(step) / 16.0f;
      const float x = path[k][0] + u * (path[k + 1][0] - path[k][0]),
                  z = path[k][1] + u * (path[k + 1][1] - path[k][1]);
      crossed = crossed || types->getCheckPoint(x, z) == 0;
    }
  EXPECT_TRUE(crossed);
}

// The validator on worlds that break a rule: the rule named.
TEST(TrackValidator, NamesTheRuleADamagedWorldBreaks) {
  warmUp();
  const TrackKind& stadium = *trackKindOf("i04");
  {
    // A point of weight 0, which the game's loader skips.
    std::vector<uint8_t> bytes = worldBytes(stadium);
    const WorldTerrain where = worldSplineBlock(bytes.data(), bytes.size());
    ASSERT_EQ(where.fault, nullptr);
    const size_t w = size_t(where.splines - bytes.data()) + 8 + 16 * 5 + 12;
    std::memset(&bytes[w], 0, 4);
    HeapGuard guard;
    const WorldSession session(bytes);
    EXPECT_EQ(worldRuleFault(stadium, session).rfind("line 0: ", 0), 0u) << worldRuleFault(stadium, session);
    EXPECT_NE(worldRuleFault(stadium, session).find("points accepted"), std::string::npos);
  }
  {
    // Checkpoints 0 and 1 painted in each other's places.
    TrackPlan swapped = trackPlan(stadium);
    std::swap(swapped.checkpoints[0], swapped.checkpoints[1]);
    WorldBuilder b(2, 64, 1.0f);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(trackWorldBuilder(swapped, b, &error) && b.build(bytes, &error)) << error;
    HeapGuard guard;
    const WorldSession session(bytes);
    EXPECT_EQ(worldRuleFault(stadium, session), "checkpoints: strip 1 comes where 0 should (they must come in order)");
  }
  // Gate records the loader would cut or skip: the byte changed, the rule named.
  struct GateCase {
    const char* name;
    int byte;
    uint8_t value;
    const char* rule;
  } gateCases[] = {
      {"30 gates: the finish gate's slot would be 30", 14, 30,
       "gates: the gate record counts 30 gates, so the finish gate's slot 30 is over 24"},
      {"the first gate numbered 20: gate type 6 would take slot -13", 0, 20,
       "gates: object type 6 takes gate slot -13, not 0-24"},
  };
  for (const GateCase& c : gateCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = worldBytes(stadium);
    CFileManager files;
    const auto index = unsigned(files.getLabelIndex(bytes.data(), 0) + 1);
    auto* records = static_cast<uint8_t*>(files.loadSubFile(bytes.data(), index));
    const int32_t length = files.getSubFileLength(bytes.data(), index);
    int patched = 0;
    for (int32_t r = 0; r + 16 <= length; r += 16) {
      if (records[r + 1] != kObjGate) continue;
      records[r + c.byte] = c.value;
      ++patched;
    }
    ASSERT_EQ(patched, 1);
    HeapGuard guard;
    const WorldSession session(bytes);
    ASSERT_TRUE(session.loaded());
    EXPECT_EQ(worldRuleFault(stadium, session), c.rule);
  }
  {
    // The computer riders' marks missing: no marked jump; no nitro stretch.
    TrackPlan plain = trackPlan(stadium);
    for (JumpPlan& j : plain.jumps) {
      if (!j.aiMarked) continue;
      j.preloadCode = preload2, j.faceCode = jump_skill2, j.landingCode = landing2;
    }
    TrackPlan noNitro = trackPlan(stadium);
    noNitro.nitro0 = noNitro.nitro1 = 0.0;
    const std::pair<const TrackPlan*, const char*> cases[] = {
        {&plain, "AI marks: jump 0 is not marked for the computer riders (ramp kinds 5 and 9)"},
        {&noNitro, "AI marks: line 0 meets 0 nitroOK stretches, not 1"},
    };
    for (const auto& [damaged, rule] : cases) {
      SCOPED_TRACE(rule);
      WorldBuilder b(2, 64, 1.0f);
      std::vector<uint8_t> bytes;
      std::string error;
      ASSERT_TRUE(trackWorldBuilder(*damaged, b, &error) && b.build(bytes, &error)) << error;
      HeapGuard guard;
      const WorldSession session(bytes);
      EXPECT_EQ(worldRuleFault(stadium, session), rule);
    }
  }
  {
    // A world of another kind.
    const std::vector<uint8_t>& freestyle = worldBytes(*trackKindOf("f01"));
    HeapGuard guard;
    const WorldSession session(freestyle);
    EXPECT_NE(worldRuleFault(stadium, session), "");
  }
}

// Every code the menus, the career and the demo loop name is a world of its
// own: its own file, listed once in the manifest, no two alike, each loading.
TEST(TrackCodes, EveryCodeHasAWorldOfItsOwn) {
  warmUp();
  const ScratchFolder scratch("track_codes");
  ASSERT_FALSE(scratch.path().empty()) << "no scratch folder";
  const std::string root = scratch.path() + "/data";
  DataFolder folder(root);
  ASSERT_TRUE(writeTrackWorlds(folder));
  ASSERT_TRUE(folder.finish());
  std::ifstream m(DataFolder::hostPath(root, "MANIFEST.TXT"));
  const std::string manifest((std::istreambuf_iterator<char>(m)), std::istreambuf_iterator<char>());
  const std::vector<std::string> codes = {"b01", "b02", "b03", "b04", "b05", "i02", "i03", "i04", "i05",
                                          "i06", "i07", "i08", "i09", "i10", "o01", "o03", "o04", "o05",
                                          "o06", "o07", "o08", "o09", "o10", "f01", "f02", "f03", "f04"};
  ASSERT_EQ(trackKinds().size(), codes.size());
  ASSERT_EQ(trackCodes().size(), codes.size());
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_STREQ(trackCodes()[i], trackKinds()[i].code);
  // Each world by a 64-bit FNV-1a of its bytes, the bytes compared where two match: copies of every
  // world kept here would fill the engine heap the test's allocations come from.
  const auto hashOf = [](const std::vector<uint8_t>& b) {
    uint64_t h = 14695981039346656037ull;
    for (const uint8_t c : b) h = (h ^ c) * 1099511628211ull;
    return h;
  };
  std::map<uint64_t, std::string> seen;
  for (const std::string& code : codes) {
    SCOPED_TRACE(code);
    const TrackKind* track = trackKindOf(code);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->code, code);
    const std::string name = worldFileName(code);
    const size_t line = manifest.find(name + "\t");
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(manifest.find(name + "\t", line + 1), std::string::npos) << "listed once";
    std::ifstream in(DataFolder::hostPath(root, name), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, worldBytes(*track));
    const auto [other, fresh] = seen.emplace(hashOf(bytes), code);
    EXPECT_TRUE(fresh || bytes != worldBytes(*trackKindOf(other->second))) << "the same bytes as " << other->second;
    EXPECT_EQ(std::filesystem::hard_link_count(DataFolder::hostPath(root, name)), 1u) << "not a link";
    HeapGuard guard;
    const WorldSession session(bytes);
    EXPECT_TRUE(session.loaded());
  }
  EXPECT_EQ(trackKindOf("I07"), trackKindOf("i07"));
  EXPECT_EQ(trackKindOf("x99"), nullptr);
}

// A world file the engine heap has no block for is refused with its fault
// named, nothing loaded, and the session goes without touching the heap.
TEST(TrackCodes, AWorldTheEngineHeapHasNoRoomForIsRefused) {
  warmUp();
  const std::vector<uint8_t>& bytes = worldBytes(*trackKindOf("f01"));
  HeapGuard guard;
  // Fill the heap: the largest blocks it still gives, down to a quarter of the world's size.
  std::vector<void*> taken;
  for (int size = 64 << 20; size >= int(bytes.size() / 4); size /= 2)
    while (void* p = heapAlloc(x_HeapState(), 0, size, 6)) taken.push_back(p);
  {
    const WorldSession session(bytes);
    EXPECT_FALSE(session.loaded());
    EXPECT_STREQ(session.world.fault, "no room on the engine heap for the world file");
    EXPECT_EQ(session.labelCount(), 0);
  }
  for (void* p : taken) x_free(p);
}

// The heading's signed change across an arc of the line, in degrees (left positive).
double arcTurn(const TrackPlan& plan, const TrackLine::Span& span) {
  double ax, az, bx, bz, cx, cz, dx, dz;
  plan.line.at(span.s0 - 1, 0, ax, az);
  plan.line.at(span.s0, 0, bx, bz);
  plan.line.at(span.s0 + span.length, 0, cx, cz);
  plan.line.at(span.s0 + span.length + 1, 0, dx, dz);
  const double hx = bx - ax, hz = bz - az, kx = dx - cx, kz = dz - cz;
  return std::atan2(hx * kz - hz * kx, hx * kx + hz * kz) * 180.0 / 3.14159265358979;
}

// A corner's turn at each arc of the line, in degrees (left positive).
std::vector<double> turnsOf(const TrackPlan& plan) {
  std::vector<double> out;
  for (const TrackLine::Span& span : plan.line.spans()) {
    if (span.straight || span.length <= 0) continue;
    out.push_back(arcTurn(plan, span));
  }
  return out;
}

// The grown tracks: each its own layout, laps spread over the kind's
// window, turns both ways (esses), hairpins, banked and off-camber turns
// and rolling ground where the kind has them; and the same plan every time.
TEST(TrackLayouts, GrownTracksVaryWithinTheirKinds) {
  std::map<TrackType, std::vector<double>> laps;
  std::map<TrackType, int> hairpins, banked, offCamber, rightHanded, grown;
  for (const TrackKind& track : trackKinds()) {
    SCOPED_TRACE(track.code);
    const TrackPlan& plan = trackPlan(track);
    ASSERT_GT(plan.length, 0) << "the plan failed";
    laps[track.type].push_back(plan.length);
    if (track.seed == 0) {
      EXPECT_TRUE(plan.turns.empty() && plan.hills.empty()) << "the hand-laid tracks keep their level ground";
      continue;
    }
    const std::vector<double> turns = turnsOf(plan);
    EXPECT_GE(turns.size(), 4u);
    const bool rightHander = std::any_of(turns.begin(), turns.end(), [](double t) { return t < -10; });
    rightHanded[track.type] += rightHander ? 1 : 0;
    grown[track.type] += 1;
    if (track.type == TRACKTYPE_BAJA || track.type == TRACKTYPE_OUTDOOR) {
      EXPECT_GE(turns.size(), 6u);
      EXPECT_TRUE(rightHander) << "a right-hander";
    }
    for (double t : turns) hairpins[track.type] += std::fabs(t) >= 120 ? 1 : 0;
    TrackPlan level = plan;  // the same ground without the turns' lean
    level.turns.clear();
    const auto lean = [&](double x, double z) { return groundHeight(plan, x, z) - groundHeight(level, x, z); };
    for (const TrackPlan::Turn& t : plan.turns) {
      // Through the turn's middle: the ground's height either side of the line, inside and outside.
      const double mid = (t.s0 + t.s1) / 2;
      double ax, az, bx, bz, cx, cz, lx, lz, rx, rz;
      plan.line.at(t.s0, 0, ax, az);
      plan.line.at(mid, 0, bx, bz);
      plan.line.at(t.s1, 0, cx, cz);
      const bool left = (bx - ax) * (cz - bz) - (bz - az) * (cx - bx) > 0;
      plan.line.at(mid, 500, lx, lz);
      plan.line.at(mid, -500, rx, rz);
      const double inside = left ? lean(lx, lz) : lean(rx, rz);
      const double outside = left ? lean(rx, rz) : lean(lx, lz);
      EXPECT_GT(std::fabs(outside - inside), 30.0) << "a leaning turn leans";
      (outside > inside ? banked : offCamber)[track.type] += 1;
    }
    std::string skills;
    for (const JumpPlan& j : plan.jumps) skills += std::to_string(j.skill);
    std::printf(
        "%s: lap %.0f m, %zu corners (%ld right-handers, %ld of 120 degrees or more), jumps %s, %zu leaning turns\n",
        track.code, plan.length / 100, turns.size(),
        long(std::count_if(turns.begin(), turns.end(), [](double t) { return t < -10; })),
        long(std::count_if(turns.begin(), turns.end(), [](double t) { return std::fabs(t) >= 120; })), skills.c_str(),
        plan.turns.size());
    EXPECT_EQ(track.type == TRACKTYPE_INDOOR, plan.hills.empty()) << "rolling ground outside the stadium";
    TrackPlan again;
    std::string error;
    ASSERT_TRUE(makeTrackPlan(track, again, &error)) << error;
    EXPECT_EQ(again.length, plan.length);
    EXPECT_EQ(again.jumps.size(), plan.jumps.size());
  }
  EXPECT_GE(hairpins[TRACKTYPE_BAJA] + hairpins[TRACKTYPE_OUTDOOR], 1) << "a hairpin on the big worlds";
  for (const auto& [type, lengths] : laps) {
    SCOPED_TRACE(int(type));
    const auto [low, high] = std::minmax_element(lengths.begin(), lengths.end());
    const TrackKind& first = *std::find_if(trackKinds().begin(), trackKinds().end(),
                                           [type = type](const TrackKind& k) { return k.type == type; });
    // Over the kind's window, as far as twelve cameras can cover; but a stadium's floor is as long as its
    // outline makes it.
    if (type == TRACKTYPE_INDOOR) {
      EXPECT_EQ(rightHanded[type], grown[type]) << "every grown stadium turns right (its hairpins)";
    } else {
      EXPECT_GT(*high - *low, 0.25 * (std::min(first.lapMax, kLongestCameraLap) - first.lapMin)) << "laps spread";
    }
    if (type == TRACKTYPE_BAJA || type == TRACKTYPE_OUTDOOR) {
      EXPECT_GE(banked[type], 2) << "banked turns";
      EXPECT_GE(offCamber[type], 1) << "off-camber turns";
    }
  }
}

// The line's turns as a rider takes them: arcs of the same hand with less than
// 10 m of straight between them make one turn (a hairpin's two corners; on a
// stadium floor, whose corners of a hand but a hairpin's keep 40 m of
// straight between them, less than 40 m), each the heading's signed change
// in degrees (left positive), in lap order.
std::vector<double> ridersTurnsOf(const TrackPlan& plan) {
  const double within = plan.kind != nullptr && plan.kind->type == TRACKTYPE_INDOOR ? 4000 : 1000;
  std::vector<double> out;
  double gap = 1e30;  // straight since the last arc
  for (const TrackLine::Span& span : plan.line.spans()) {
    if (span.length <= 0) continue;
    if (span.straight) {
      gap = (gap > 1e29 ? 0 : gap) + span.length;
      continue;
    }
    const double turn = arcTurn(plan, span);
    if (!out.empty() && gap < within && (out.back() > 0) == (turn > 0))
      out.back() += turn;
    else
      out.push_back(turn);
    gap = 0;
  }
  return out;
}

// A grown stadium's floor is a supercross one: legs joined by hairpins of
// 120 degrees and more, both left- and right-handed (esses of hairpins), not
// a rounded box with a dent or two.
TEST(TrackLayouts, GrownStadiumsTurnThroughHairpinsOfBothHands) {
  for (const TrackKind& track : trackKinds()) {
    if (track.type != TRACKTYPE_INDOOR || track.seed == 0) continue;
    SCOPED_TRACE(track.code);
    const TrackPlan& plan = trackPlan(track);
    ASSERT_GT(plan.length, 0) << "the plan failed";
    const std::vector<double> turns = ridersTurnsOf(plan);
    const auto count = [&](auto test) { return long(std::count_if(turns.begin(), turns.end(), test)); };
    const long left = count([](double t) { return t >= 120; }), right = count([](double t) { return t <= -120; });
    std::printf("%s: lap %.0f m, %zu turns (%ld hairpins left, %ld right)\n", track.code, plan.length / 100,
                turns.size(), left, right);
    EXPECT_GE(left, 1) << "a left-handed hairpin";
    EXPECT_GE(right, 1) << "a right-handed hairpin";
    for (double t : turns) EXPECT_LE(std::fabs(t), 181.0) << "no turn past a hairpin's";
  }
}

// A grown stadium's floor holds three jumps and a row of whoops, and its
// nitro stretch is the big jump's run-up: on the big jump's straight, ending
// at most 5 m before its pre-load zone (fired at the stretch's start, the
// boost still pushes at the lip).
TEST(TrackLayouts, GrownStadiumsBoostIntoTheBigJumpAndHaveWhoops) {
  for (const TrackKind& track : trackKinds()) {
    if (track.type != TRACKTYPE_INDOOR || track.seed == 0) continue;
    SCOPED_TRACE(track.code);
    const TrackPlan& plan = trackPlan(track);
    ASSERT_GT(plan.length, 0) << "the plan failed";
    EXPECT_EQ(plan.jumps.size(), 3u);
    const auto big = std::find_if(plan.jumps.begin(), plan.jumps.end(), [](const JumpPlan& j) { return j.skill == 4; });
    ASSERT_NE(big, plan.jumps.end());
    const auto straightOf = [&](double s) {
      for (const TrackLine::Span& span : plan.line.spans())
        if (span.straight && s >= span.s0 && s < span.s0 + span.length) return span.s0;
      return -1.0;
    };
    EXPECT_EQ(straightOf(plan.nitro0), straightOf(big->face0)) << "the nitro stretch off the big jump's straight";
    EXPECT_LE(plan.nitro1, big->preload0) << "the nitro stretch past the big jump's take-off";
    EXPECT_GE(plan.nitro1, big->preload0 - 500) << "the boost spent before the big jump's take-off";
    EXPECT_TRUE(std::any_of(plan.rollers.begin(), plan.rollers.end(), [](const RollerRun& r) { return r.whoops; }))
        << "no whoops";
  }
}

// Each grown Baja and outdoor world's own layout has a hairpin (a turn of
// 120 degrees or more) and esses (a left and a right in a row, each of 20
// degrees or more).
TEST(TrackLayouts, GrownBajaAndOutdoorWorldsHaveAHairpinAndEsses) {
  int worlds = 0;
  for (const TrackKind& track : trackKinds()) {
    if (track.seed == 0 || (track.type != TRACKTYPE_BAJA && track.type != TRACKTYPE_OUTDOOR)) continue;
    SCOPED_TRACE(track.code);
    ++worlds;
    const std::vector<double> turns = turnsOf(trackPlan(track));
    ASSERT_FALSE(turns.empty()) << "the plan failed";
    EXPECT_TRUE(std::any_of(turns.begin(), turns.end(), [](double t) { return std::fabs(t) >= 120; })) << "no hairpin";
    bool esses = false;
    for (size_t i = 0; i < turns.size(); ++i) {
      const double a = turns[i], b = turns[(i + 1) % turns.size()];
      esses = esses || (a * b < 0 && std::min(std::fabs(a), std::fabs(b)) >= 20);
    }
    EXPECT_TRUE(esses) << "no esses";
  }
  EXPECT_EQ(worlds, 12) << "b02-b05 and o03-o10";
}

// A track's jumps (grown or hand-laid: all sized the same way) as a rider thrown off each face flies them: from the
// lip at the face's angle and the speed a computer rider takes off at (26.5
// m/s in the stadium, 26 outdoor, 25.5 on Baja, 23.5 in the freestyle park),
// the point where the throw comes back down to the table's height. A jump
// whose landing reaches its throw (where its straight has room; on every
// track but the stadium's one at least), a short straight's cut table too,
// is cleared onto its landing, never past its foot; a jump whose table got
// its full length is not short on the table either (on every track but the
// stadium's one at least). Every track has a jump whose throw stays up
// 1.2 s; faces curve up from their foot and leave the lip no steeper than 36
// degrees in the stadium and 30 outdoor and in the park, on Baja no steeper
// than the 5 m face; landings no steeper than 19 in 100.
TEST(TrackLayouts, GrownJumpsThrowRidersOntoTheirLandings) {
  constexpr double kG = 1510.74, kDegree = 3.14159265358979 / 180.0;
  for (const TrackKind& track : trackKinds()) {
    SCOPED_TRACE(track.code);
    const double kSpeed = track.type == TRACKTYPE_INDOOR    ? 2650.0
                          : track.type == TRACKTYPE_OUTDOOR ? 2600.0
                          : track.type == TRACKTYPE_BAJA    ? 2550.0
                                                            : 2350.0;
    const double steepest = track.type == TRACKTYPE_INDOOR ? 36.0 : 30.0;
    const TrackPlan& plan = trackPlan(track);
    ASSERT_FALSE(plan.jumps.empty());
    double longestAir = 0;
    int full = 0, reachingLandings = 0, kickers = 0;
    for (const JumpPlan& j : plan.jumps) {
      // The lip's angle: the face curves up from its foot over its first kFaceCurve.
      const double face = j.table0 - j.face0, angle = std::atan(j.height / (face * (1.0 - kFaceCurve / 2.0)));
      EXPECT_NEAR(faceRaise(j.height, 1.0), j.height, 1e-9);
      EXPECT_NEAR(faceRaise(j.height, 1.0) - faceRaise(j.height, 0.99), std::tan(angle) * face * 0.01, 1e-6)
          << "the lip's slope";
      EXPECT_NEAR(faceRaise(j.height, 0.01), 0.0, 0.001 * j.height) << "the face's foot";
      if (j.shape == JumpShape::knoll) {
        // A park's big kicker (its throw: TheParkKickerLandsRidersAlongItsKnoll): its own lip and length;
        // its knoll falls from the lip to the pit's bottom, no steeper than kKnollSteepest, and climbs out.
        ++kickers;
        EXPECT_NEAR(angle, kKickerLipDegrees * kDegree, 1e-9) << "the kicker's lip";
        EXPECT_NEAR(j.end - j.preload0, kickerLength(), 1e-6) << "the kicker's length";
        double lowest = knollRaise(j, j.table0), lowestAt = j.table0, steepestFall = 0.0;
        for (double s = j.table0; s + 10.0 <= j.end; s += 10.0) {
          const double a = knollRaise(j, s), b = knollRaise(j, s + 10.0);
          steepestFall = std::max(steepestFall, std::fabs(b - a) / 10.0);
          if (b < lowest) lowest = b, lowestAt = s + 10.0;
        }
        EXPECT_NEAR(knollRaise(j, j.table0), j.height, 1e-6) << "the knoll starts at the lip";
        EXPECT_LE(steepestFall, kKnollSteepest) << "the knoll's steepest ground";
        EXPECT_NEAR(lowest, -j.drop, 1.0) << "the pit's bottom";
        EXPECT_GT(lowestAt, j.landing0);
        EXPECT_LT(lowestAt, j.landing1 + 1.0);
        EXPECT_NEAR(knollRaise(j, j.end), 0.0, 1.0) << "the climb out ends at the ground";
        // Level there: a climb ending in a kink throws riders coming out of the pit fast into the air.
        EXPECT_LE(std::fabs(knollRaise(j, j.end - 1.0) - knollRaise(j, j.end - 101.0)) / 100.0, 0.05)
            << "the climb out's top";
        continue;
      }
      if (track.type == TRACKTYPE_BAJA) {
        EXPECT_NEAR(face * (1.0 - kFaceCurve / 2.0), kFaceLength, 1e-6);
      } else {
        EXPECT_LE(angle, steepest * kDegree + 1e-9);
      }
      if (j.shape != JumpShape::spine) {  // a park's spine: a crest of kSpineCrest (freestyle_park_test.cpp)
        EXPECT_GE(j.landing0 - j.table0, kTableLength - 1e-6);
      }
      EXPECT_LE((j.landingTop + j.drop) / (j.landing1 - j.landing0), 0.19 + 1e-9) << "a landing steeper than 19 in 100";
      const double table = j.landing0 - j.table0, length = j.end - j.preload0;
      const bool drop = j.drop > 0.0;
      // A marked open-country jump may have the long landing (open_country.h).
      const bool longLanding = !drop && openCountryLongLanding(track, int(&j - plan.jumps.data())) &&
                               std::fabs(length - jumpLength(track, j.skill, table, true, false, true)) < 1e-6;
      const bool reaching = std::fabs(length - jumpLength(track, j.skill, table, true, drop, longLanding)) < 1e-6;
      if (!reaching) {
        EXPECT_NEAR(length, jumpLength(track, j.skill, table, false, drop), 1e-6) << "the jump's length";
      }
      const double air = 2 * kSpeed * std::sin(angle) / kG;
      const double reach = j.table0 + kSpeed * std::cos(angle) * air;
      longestAir = std::max(longestAir, air);
      reachingLandings += reaching ? 1 : 0;
      if (reaching) {
        EXPECT_LT(reach, j.landing1) << "past the landing's foot, jump at " << j.face0;
      }
      if (j.landing0 - j.table0 >= wantedTable(track, j.skill) - 1.0) {
        ++full;
        EXPECT_GT(reach, j.landing0 - 100.0) << "short of the landing, jump at " << j.face0;
      }
    }
    EXPECT_EQ(kickers, track.type == TRACKTYPE_FREESTYLE ? 1 : 0) << "a park is laid round its big kicker";
    EXPECT_GE(longestAir, 1.2 - 1e-9);
    if (track.type != TRACKTYPE_INDOOR) {  // a dented stadium's short straights may hold neither
      EXPECT_GE(full, 1) << "no jump has its full table";
      EXPECT_GE(reachingLandings, 1) << "no landing reaches its throw";
    }
  }
}

// A drop: on every Baja world and half the outdoor ones at least, one
// jump's landing (the highest skill's that fits) falls on below the ground,
// 19 in 100 at most, and the plain track climbs back to it at kClimbGrade;
// on a stadium, the big jump's pit, on most of them. A rider thrown
// off the face over the ground the plan lays (sampled along the line) comes
// down on the drop's landing at the kind's take-off speed (the big jump's
// own in the stadium), and 15% faster (20% in the stadium: as computer
// riders leave many faces) on it or its foot; that stays up 0.1 s longer
// than over the plain landing, and 2 s off a skill-4 face.
TEST(TrackLayouts, DropsKeepRidersUpTwoSeconds) {
  constexpr double kG = 1510.74;
  std::map<TrackType, int> grown, dropping;
  for (const TrackKind& track : trackKinds()) {
    SCOPED_TRACE(track.code);
    ++grown[track.type];
    const TrackPlan& plan = trackPlan(track);
    const double speed = stadiumTrack(track) ? kBigJumpTakeOff : track.type == TRACKTYPE_OUTDOOR ? 2600.0 : 2550.0;
    int drops = 0;
    for (const JumpPlan& j : plan.jumps) {
      EXPECT_GE(j.end, j.landing1);
      if (j.shape == JumpShape::knoll) {
        // A park's big kicker is no drop: its pit is the knoll's (GrownJumpsThrowRidersOntoTheirLandings), as
        // deep as the park's height range has room for above its floor.
        EXPECT_EQ(track.type, TRACKTYPE_FREESTYLE);
        EXPECT_EQ(j.drop, kKnollDepth);
        EXPECT_GE(baseHeight(track) - j.drop, 100.0) << "the pit reaches the height range's floor";
        continue;
      }
      if (j.drop <= 0.0) {
        EXPECT_EQ(j.end, j.landing1);
        continue;
      }
      ++drops;
      EXPECT_EQ(j.drop, dropDepth(track));
      EXPECT_NEAR(j.drop / (j.end - j.landing1), kClimbGrade, 1e-9);
      const auto groundAt = [&](double s) {
        double x, z;
        plan.line.at(s, 0.0, x, z);
        return groundHeight(plan, x, z);
      };
      const double base = groundAt(j.preload0);  // the level the jump stands on: a grown Baja's bench
      EXPECT_NEAR(groundAt(j.table0 + 1.0), base + j.height, 1.0);
      EXPECT_NEAR(groundAt(j.landing1), base - j.drop, 1.0) << "the pit's foot";
      EXPECT_NEAR(groundAt((j.landing1 + j.end) / 2), base - j.drop / 2, 1.0) << "the climb out";
      EXPECT_NEAR(groundAt(j.end + 100.0), base, 1.0);
      double mid = (j.landing1 + j.end) / 2, x, z;
      plan.line.at(mid, 0.0, x, z);
      const uint8_t code = trackCodeAt(plan, x, z);
      EXPECT_TRUE(code == track.surface || code == track.startSurface) << "the climb out is plain track: " << int(code);
      // The throw, in steps of a sixtieth of a second.
      const double face = j.table0 - j.face0, angle = std::atan(j.height / (face * (1.0 - kFaceCurve / 2.0)));
      // The plain landing: the steepest, but the stadium's big jump's long one falling to the ground only.
      const double plainSlope = stadiumTrack(track) ? j.height / (j.landing1 - j.landing0) : 0.19;
      for (const double faster : {1.0, stadiumTrack(track) ? 1.2 : 1.15}) {
        SCOPED_TRACE(faster);
        const double vx = faster * speed * std::cos(angle), vy = faster * speed * std::sin(angle),
                     lip = base + j.height;
        // Against the same jump's landing of the plain height onto level ground.
        const auto airOver = [&](const auto& ground) {
          for (int tick = 1; tick < 600; ++tick) {
            const double t = tick / 60.0;
            if (lip + vy * t - kG * t * t / 2 <= ground(j.table0 + vx * t)) return t;
          }
          return 10.0;
        };
        const double t = airOver(groundAt),
                     plain = airOver([&](double s) {
                       return s < j.landing0 ? lip : base + std::max(0.0, j.height - plainSlope * (s - j.landing0));
                     });
        EXPECT_GE(t, faster > 1.0 ? plain + 0.1 : plain - 1e-9) << "the drop's air";
        if (faster > 1.0 && j.skill == 4) {
          EXPECT_GE(t, 2.0) << "the drop's air";
        }
        EXPECT_GE(j.table0 + vx * t, j.landing0) << "short of the landing";
        // The faster throw may reach the pit's foot, no farther.
        EXPECT_LT(j.table0 + vx * t, j.landing1 + (faster > 1.0 ? 300.0 : 0.0)) << "comes down past the landing";
      }
    }
    EXPECT_LE(drops, 1);
    if (track.type == TRACKTYPE_FREESTYLE) {
      EXPECT_EQ(drops, 0);
    }
    if (stadiumTrack(track))
      for (const JumpPlan& j : plan.jumps) {
        if (j.drop > 0.0) {
          EXPECT_EQ(j.skill, 4) << "a pit off the big jump";
        }
      }
    dropping[track.type] += drops;
  }
  EXPECT_EQ(dropping[TRACKTYPE_BAJA], grown[TRACKTYPE_BAJA]) << "a drop on every Baja world";
  EXPECT_GE(2 * dropping[TRACKTYPE_OUTDOOR], grown[TRACKTYPE_OUTDOOR]) << "a drop on half the outdoor worlds";
  EXPECT_GE(4 * dropping[TRACKTYPE_INDOOR], 3 * grown[TRACKTYPE_INDOOR]) << "a pit on most stadium worlds";
  std::printf("pits on %d of %d stadium worlds\n", dropping[TRACKTYPE_INDOOR], grown[TRACKTYPE_INDOOR]);
}

// A Baja or outdoor world's computer riders weigh the stunt they pick
// against the way from the lip to the landing's end: its marks lie on the
// jumps of its own plan with the longest ways (within the 1 m a tie allows),
// not on ones that had them in a plan laid on another of the seed's attempts.
// A 1.5 m face throws riders too low for a stunt, however long the way after
// it (o09's drop off one lifted them 0.6-0.8 s): where a plan has two jumps
// of skill 3 or more its marks move onto the longest ways of those where they
// settle (o09's do; o03's and o10's, tried, do not and stay).
TEST(TrackLayouts, OpenCountryMarksLieOnTheLongestWays) {
  int worlds = 0;
  for (const TrackKind& track : trackKinds()) {
    if (!openCountry(track)) continue;
    SCOPED_TRACE(track.code);
    ++worlds;
    const TrackPlan& plan = trackPlan(track);
    ASSERT_FALSE(plan.jumps.empty()) << "the plan failed";
    const auto way = [](const JumpPlan& j) { return j.landing1 - j.table0; };
    const auto big = [](const JumpPlan& j) { return j.skill >= 3; };
    bool bigMarks = std::count_if(plan.jumps.begin(), plan.jumps.end(), big) >= 2;
    for (const JumpPlan& j : plan.jumps) bigMarks = bigMarks && (!j.aiMarked || big(j));
    if (std::string(track.code) == "o09") {
      EXPECT_TRUE(bigMarks) << "a mark on a 1.5 m jump";
    }
    for (size_t m = 0; m < plan.jumps.size(); ++m) {
      if (!plan.jumps[m].aiMarked) continue;
      for (size_t k = 0; k < plan.jumps.size(); ++k) {
        if (!plan.jumps[k].aiMarked && (!bigMarks || big(plan.jumps[k]))) {
          EXPECT_GE(way(plan.jumps[m]), way(plan.jumps[k]) - 100.0)
              << "marked jump " << m << " has a shorter way than unmarked jump " << k;
        }
      }
    }
  }
  EXPECT_EQ(worlds, 14) << "b01-b05, o01 and o03-o10";
}

// A Baja or outdoor world, hand-laid or grown, marks two jumps for the
// computer riders; a marked jump that is not the drop takes a landing as
// long as a drop's, falling to the ground only, where that leaves its full
// table (so the way from its lip to its landing's end, what a computer rider
// weighs a stunt against, matches the drop's); and the drop, where a world
// has one, lies on a marked jump on most worlds. The hand-laid ones keep
// their lap and their jumps' skills, and give each marked jump its full
// table and a drop's or a long landing. Elsewhere no jump takes a long landing.
TEST(TrackLayouts, OpenCountryMarksTwoJumpsWithLongLandings) {
  int drops = 0, markedDrops = 0, longOnes = 0, handLaid = 0;
  // The hand-laid tracks' laps (cm) and jump skills in lap order.
  const std::map<std::string, std::pair<double, std::vector<int>>> handLaidTracks = {
      {"b01", {132160.0, {3, 4}}}, {"o01", {127080.0, {3, 2, 4, 3}}}};
  for (const TrackKind& track : trackKinds()) {
    SCOPED_TRACE(track.code);
    const TrackPlan& plan = trackPlan(track);
    int marked = 0;
    const bool handLaidOpen = openCountry(track) && track.seed == 0;
    if (handLaidOpen) {
      ++handLaid;
      ASSERT_EQ(handLaidTracks.count(track.code), 1u);
      const auto& [lap, skills] = handLaidTracks.at(track.code);
      EXPECT_NEAR(plan.length, lap, 100.0) << "the hand-laid lap";
      std::vector<int> planned;
      for (const JumpPlan& j : plan.jumps) planned.push_back(j.skill);
      EXPECT_EQ(planned, skills);
    }
    for (size_t k = 0; k < plan.jumps.size(); ++k) {
      const JumpPlan& j = plan.jumps[k];
      EXPECT_EQ(openCountryLongLanding(track, int(k)), openCountry(track) && j.aiMarked);
      if (!j.aiMarked) continue;
      ++marked;
      if (!openCountry(track)) continue;
      if (j.drop > 0.0) ++markedDrops;
      if (handLaidOpen) {
        EXPECT_GE(j.landing0 - j.table0, wantedTable(track, j.skill) - 1.0) << "a marked jump's table cut";
        EXPECT_GE(j.landing1 - j.landing0, (j.landingTop + dropDepth(track)) / 0.19 - 1e-6) << "a short landing";
      }
      // The long landing: as long as a drop's from the same table, falling to the ground only, and
      // only where the jump keeps its full table.
      EXPECT_LE((j.landingTop + j.drop) / (j.landing1 - j.landing0), 0.19 + 1e-9);
      if (j.drop <= 0.0 && j.landing1 - j.landing0 >= (j.landingTop + dropDepth(track)) / 0.19 - 1e-6) {
        ++longOnes;
        EXPECT_GE(j.landing0 - j.table0, wantedTable(track, j.skill) - 1.0) << "a long landing cut jump " << k;
      }
    }
    for (const JumpPlan& j : plan.jumps) drops += openCountry(track) && j.drop > 0.0 ? 1 : 0;
    if (openCountry(track)) {
      EXPECT_EQ(marked, 2) << "two marked jumps";
      EXPECT_EQ(track.aiJumps.size(), 2u);
    } else {
      EXPECT_LE(marked, 2);
      EXPECT_FALSE(openCountryLongLanding(track, 0));
    }
  }
  EXPECT_GE(4 * markedDrops, 3 * drops) << "the drop lies on a marked jump on most open-country worlds";
  EXPECT_GE(longOnes, 3) << "long landings on the marked jumps that are not drops";
  EXPECT_EQ(handLaid, 2) << "b01 and o01";
}

// A stadium's jumps and mound runs (the grown ones' and the hand-laid
// i04's, which keeps its lap), thrown over the ground the plan
// lays (sampled along the line, in steps of a sixtieth of a second): the big
// jump is the computer riders' marked one, has its full table alone on its
// straight on every stadium world (dented layouts too), a table top (a rider
// who comes up short lands on it) with the full way from its lip to its
// landing's foot; a rider who clears a jump at the stadium's take-off speed
// (the big jump: at the speed riders leave its face at, or 20% faster, the
// fastest measured, who stay up 2 s) or 5% faster comes down on its landing's down slope;
// each rhythm double is cleared at that speed onto its landing mound's far
// side; whoops stay low enough to ride. Over the stadium worlds every shape
// turns up.
TEST(TrackLayouts, StadiumShapesAreClearedAtRacingSpeed) {
  constexpr double kG = 1510.74, kSpeed = 2650.0;
  std::map<JumpShape, int> shapes;
  int rhythms = 0, whoops = 0, stadiums = 0, fullBigJumps = 0;
  for (const TrackKind& track : trackKinds()) {
    if (track.type != TRACKTYPE_INDOOR) continue;
    SCOPED_TRACE(track.code);
    ++stadiums;
    const TrackPlan& plan = trackPlan(track);
    if (track.seed == 0) {
      EXPECT_NEAR(plan.length, 62850.0, 100.0) << "the hand-laid stadium keeps its lap";
    }
    const double base = baseHeight(track);
    const auto groundAt = [&](double s) {
      double x, z;
      plan.line.at(s, 0.0, x, z);
      return groundHeight(plan, x, z) - base;
    };
    // Where a throw from s0 at height y0 comes down: its s and its time.
    const auto land = [&](double s0, double y0, double speed, double angle, double& t) {
      const double vx = speed * std::cos(angle), vy = speed * std::sin(angle);
      for (int tick = 1; tick < 600; ++tick) {
        t = tick / 60.0;
        if (y0 + vy * t - kG * t * t / 2 <= groundAt(s0 + vx * t)) return s0 + vx * t;
      }
      return 1e30;
    };
    int bigJumps = 0;
    std::string shapeNames;
    for (const JumpPlan& j : plan.jumps) shapeNames += " TDXUV"[size_t(j.shape) + 1];
    for (const RollerRun& run : plan.rollers)
      std::printf("%s: %s %d at s %.0f m, %.1f m long\n", track.code, run.whoops ? "whoops" : "rhythm doubles",
                  run.count, run.s0 / 100, (run.s1 - run.s0) / 100);
    std::printf("%s: jump shapes %s (T table, D double, X triple, U step-up, V step-down)\n", track.code,
                shapeNames.c_str());
    for (size_t n = 0; n < plan.jumps.size(); ++n) {
      const JumpPlan& j = plan.jumps[n];
      SCOPED_TRACE("jump " + std::to_string(n));
      ++shapes[j.shape];
      EXPECT_NEAR(groundAt(j.table0), j.height, 1.0) << "the lip";
      EXPECT_NEAR(groundAt(j.landing0), j.landingTop, 1.0) << "the landing's top";
      if (j.shape == JumpShape::stepUp) {
        EXPECT_GT(j.landingTop, j.height);
      } else if (j.shape == JumpShape::stepDown) {
        EXPECT_LT(j.landingTop, j.height);
      } else {
        EXPECT_EQ(j.landingTop, j.height);
      }
      if (j.shape != JumpShape::tableTop) {
        const double bottom = groundAt(j.table0 + (j.height + kSectionSlope * (j.landing0 - j.table0) - j.landingTop) /
                                                      (2 * kSectionSlope));
        EXPECT_LT(bottom, std::min(j.height, j.landingTop) - 1.0) << "a gap below the lip and the landing";
      }
      const double face = j.table0 - j.face0, angle = std::atan(j.height / (face * (1.0 - kFaceCurve / 2.0)));
      const bool full = j.landing0 - j.table0 >= wantedTable(track, j.skill) - 1.0;
      if (j.skill == 4) {
        ++bigJumps;
        fullBigJumps += full ? 1 : 0;
        EXPECT_TRUE(j.aiMarked) << "the big jump carries the computer riders' marks";
        if (full) {
          EXPECT_EQ(j.shape, JumpShape::tableTop);
        }
        EXPECT_NEAR(j.landing1 - j.table0, kBigJumpWay, 1.0) << "the way a computer rider weighs its stunts against";
        // Alone on its straight: no other jump between the corners round it.
        for (const TrackLine::Span& span : plan.line.spans()) {
          if (!span.straight || j.face0 < span.s0 || j.face0 >= span.s0 + span.length) continue;
          for (const JumpPlan& other : plan.jumps)
            if (&other != &j) {
              EXPECT_FALSE(other.end > span.s0 && other.preload0 < span.s0 + span.length)
                  << "another jump shares the big jump's straight";
            }
        }
      }
      if (!full) continue;  // a dented stadium's short straights: the steep landing of old
      const double speed = j.skill == 4 ? kBigJumpTakeOff : kSpeed;
      for (const double faster : {1.0, j.skill == 4 ? 1.2 : 1.05}) {
        SCOPED_TRACE(faster);
        double t = 0;
        const double at = land(j.table0, j.height, faster * speed, angle, t);
        EXPECT_GE(at, j.landing0) << "short of the landing";
        EXPECT_LT(at, j.landing1) << "past the landing's foot";
        if (j.skill == 4) {
          std::printf("%s: big jump at %.1f m/s: %.2f s, %.1f m down its landing (pit %.1f m)\n", track.code,
                      faster * speed / 100, t, (at - j.landing0) / 100, j.drop / 100);
          if (faster > 1.0) {
            EXPECT_GE(t, 2.0) << "the big jump's air for its fastest riders";
          }
        }
      }
    }
    EXPECT_EQ(bigJumps, 1);
    for (const RollerRun& run : plan.rollers) {
      SCOPED_TRACE(run.s0);
      EXPECT_FALSE(plan.jumpAt(run.s0) != nullptr || plan.jumpAt(run.s1) != nullptr) << "on a jump";
      double steepest = 0, highest = 0;
      for (double s = run.s0; s < run.s1; s += 10.0) {
        steepest = std::max(steepest, std::fabs(groundAt(s + 10.0) - groundAt(s)) / 10.0);
        highest = std::max(highest, groundAt(s));
      }
      EXPECT_LE(steepest, kSectionSlope + 0.005);
      EXPECT_NEAR(highest, run.height, 2.0);
      if (run.whoops) {
        ++whoops;
        EXPECT_GE(run.count, 5);
        if (track.seed != 0) {
          EXPECT_GE(run.height, 60.0) << "whoops of supercross height";
        }
        continue;
      }
      ++rhythms;
      EXPECT_GE(run.count, 3) << "a rhythm lane of three doubles or more";
      // Each double: off the take-off mound's top onto the landing mound's far side.
      const double side = run.height / kSectionSlope, each = (run.s1 - run.s0 + 200.0) / run.count;
      for (int d = 0; d < run.count; ++d) {
        const double top0 = run.s0 + d * each + side, top1 = top0 + run.pitch;
        ASSERT_NEAR(groundAt(top0), run.height, 1.0) << "double " << d;
        ASSERT_NEAR(groundAt(top1), run.height, 1.0) << "double " << d;
        double t = 0;
        const double at = land(top0, run.height, kSpeed, std::atan(kSectionSlope), t);
        EXPECT_GT(at, top1) << "double " << d << " cased";
        EXPECT_LT(at, top1 + run.height / kRhythmLandingSlope) << "double " << d << " overshot";
      }
    }
  }
  // Every stadium has one jump besides its big one (a table top): a triple where its table has room for
  // one, else the seed's shape. Whoops lie on i04 and on every grown floor's middle leg; no world has a
  // rhythm section (its doubles are checked above wherever one lies).
  for (JumpShape s : {JumpShape::tableTop, JumpShape::tripleGap, JumpShape::stepDown})
    EXPECT_GE(shapes[s], 1) << "shape " << int(s) << " on no stadium world";
  EXPECT_GE(whoops, 1);
  std::printf("%d rhythm sections, %d rows of whoops\n", rhythms, whoops);
  EXPECT_EQ(fullBigJumps, stadiums) << "a stadium world whose big jump lacks its full table";
  std::printf("the big jump has its full table on %d of %d stadium worlds\n", fullBigJumps, stadiums);
}

// The map: one pixel per grid cell, x right and z up; line 0 white,
// checkpoint strips yellow and take-off rectangles red where the plan put them.
TEST(TrackMap, DrawsTheTrackWhereItLies) {
  warmUp();
  const TrackKind& stadium = *trackKindOf("i04");
  const TrackPlan& plan = trackPlan(stadium);
  std::vector<uint8_t> rgba;
  uint32_t side = 0;
  std::string error;
  ASSERT_TRUE(trackWorldBytes(stadium, rgba, &error)) << error;  // built once, before the guard
  {
    HeapGuard guard;
    ASSERT_TRUE(trackMapPixels("I04", rgba, side, &error)) << error;
  }
  ASSERT_EQ(side, 448u);
  auto colourAt = [&](double x, double z) {
    const uint32_t gx = uint32_t(x / 64), row = side - 1 - uint32_t(z / 64);
    const uint8_t* p = &rgba[(size_t(row) * side + gx) * 4];
    return std::array<uint8_t, 3>{p[0], p[1], p[2]};
  };
  const std::array<uint8_t, 3> white{255, 255, 255}, yellow{255, 255, 0}, red{255, 0, 0};
  for (double s = 0; s < plan.length; s += 2000) {
    double x, z;
    plan.line.at(s, 0, x, z);
    bool found = false;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dz = -1; dz <= 1; ++dz) found = found || colourAt(x + 64.0 * dx, z + 64.0 * dz) == white;
    EXPECT_TRUE(found) << "line 0 near s " << s;
  }
  for (double cp : plan.checkpoints) {
    double x, z;
    plan.line.at(cp + kStripThickness / 2, stadium.halfWidth / 2, x, z);
    EXPECT_EQ(colourAt(x, z), yellow) << "checkpoint at " << cp;
  }
  for (const JumpPlan& j : plan.jumps) {
    double x, z;
    plan.line.at((j.face0 + j.table0) / 2, -stadium.halfWidth / 2, x, z);
    EXPECT_EQ(colourAt(x, z), red) << "jump at " << j.face0;
  }
  // The file holds the same picture.
  const std::string png = ::testing::TempDir() + "i04.png";
  ASSERT_TRUE(writeTrackMap("i04", png, &error)) << error;
  std::vector<uint8_t> read(rgba.size());
  ASSERT_TRUE(gsReadPng(png.c_str(), read.data(), side, side));
  EXPECT_EQ(read, rgba);
  EXPECT_FALSE(trackMapPixels("x99", rgba, side, &error));
  EXPECT_NE(error.find("unknown track code 'x99'"), std::string::npos) << error;
}

// The edge walk's checks on blocks that break them.
TEST(LowDetailBlock, EdgeChecksRefuseShortAndOverlongEdges) {
  std::vector<uint16_t> raw(224 * 224, 1000);
  const std::vector<uint8_t> good = lowDetailBlock(raw, 224, 0, 0, 64, 20.0f);
  EXPECT_EQ(lowDetailFault(good.data(), good.size(), true), nullptr);
  EXPECT_EQ(lowDetailFault(good.data(), good.size(), false), nullptr);
  // Cut anywhere: refused, never read past the end.
  for (size_t keep = 0; keep < good.size(); keep += 37) {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + long(keep));
    EXPECT_NE(lowDetailFault(cut.empty() ? nullptr : cut.data(), cut.size(), true), nullptr) << keep;
  }
  // The last sample column moved in from 55: the top and bottom edges stop short of the corner.
  std::vector<uint8_t> shortEdge = good;
  const uint32_t batches = good[0xA8];
  size_t pos = 0xB0;
  for (uint32_t b = 0; b < batches; ++b) {
    pos = (pos + 4 + 15) & ~size_t{15};
    const uint32_t g = shortEdge[pos + 16];
    size_t v = pos + 32 + 16 * g;
    for (uint32_t t = 0; t < g; ++t) {
      const uint32_t count = shortEdge[pos + 32 + 16 * t];
      for (uint32_t i = 0; i < count; ++i, v += 4)
        if (shortEdge[v] == 55 && shortEdge[v + 2] == 0) shortEdge[v] = 54;
    }
    pos = v;
  }
  EXPECT_STREQ(lowDetailFault(shortEdge.data(), shortEdge.size(), false),
               "a low-detail top or bottom edge stops short of the corner");
  // A strip of 101 vertices.
  std::vector<uint8_t> tooMany = good;
  tooMany[0xC0 + 32] = 101;
  EXPECT_STREQ(lowDetailFault(tooMany.data(), tooMany.size(), true), "a low-detail strip has more than 100 vertices");
  // A vertex at column 56 would lengthen an edge list past 57 with the neighbour's.
  std::vector<uint8_t> wide = good;
  wide[0xC0 + 32 + 16 * wide[0xC0 + 16]] = 56;
  EXPECT_STREQ(lowDetailFault(wide.data(), wide.size(), true), "a low-detail vertex lies past column or row 55");
}

}  // namespace
