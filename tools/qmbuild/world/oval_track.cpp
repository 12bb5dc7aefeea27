/*
 * Describes a closed test track as a line, a paint and a height function, combines them into a
 * world builder, and writes and checks the resulting file. The line is the shared base: ramps,
 * terrain codes and splines are all placed by arc length along it, so moving it moves everything
 * together. The check loads the terrain first, then the splines, then pairs the ramps and walks
 * the way-point line across the checkpoint strips, each stage relying on the ones before it.
 */
#include "tools/qmbuild/world/oval_track.h"

#include <cstdio>

#include "engine/base/device_table.h"
#include "engine/base/disc_device.h"
#include "engine/base/heap.h"
#include "game/model/model.h"
#include "game/model/timer.h"
#include "game/world/ramps.h"
#include "game/world/spline_manager.h"
#include "game/world/terrain_loader.h"
#include "game/world/terrain_type.h"
#include "game/world/world_model.h"
#include "platform/cdvd/cdvd.h"

namespace {

constexpr double kGroundRaw = 16000.0;
constexpr float kScaleY = 20.0f;

const TrackLine& line() {
  static const TrackLine l = ovalLine();
  return l;
}

// ovalHeight receives only x and z, so it takes the track's shape from this fixed paint, whatever
// surface and border ovalBuilder was given.
const TrackPaint& shapePaint() {
  static const TrackPaint p = ovalPaint(loam, offLoam);
  return p;
}

}  // namespace

TrackLine ovalLine() {
  TrackLine l(10336, 10336, 0, 1);
  // Each half circle is 4000 x pi, about 12566 long, and shifts x by 8000. The back straight
  // therefore starts near s 22566, and the final 2000 runs from z 8336 back to the start at 10336,
  // closing the line at about 49133.
  l.straight(10000).arc(4000, -180).straight(12000).arc(4000, -180).straight(2000);
  return l;
}

TrackPaint ovalPaint(uint8_t surface, uint8_t border) {
  using namespace oval;
  TrackPaint p;
  p.surface = surface;
  p.border = border;
  p.stretches = {{kHoleShot0, kHoleShot1, holeShot, false},
                 {kTakeOff0, kTakeOff1, jump_skill2, false},
                 {kLanding0, kLanding1, landing2, false},
                 {kCrash0, kCrashMid, crash_begin, false},
                 {kCrashMid, kCrash1, crash_end, false}};
  for (int n = 0; n < 3; ++n)
    p.stretches.push_back({kStrips[n], kStrips[n] + kStripThickness, uint8_t(checkpoint0 + n), true});
  return p;
}

double ovalHeight(double x, double z) {
  using namespace oval;
  // The take-off climbs 150 over 600 units, a gradient of 1 in 4, and the landing gives the 150
  // back over 1000.
  static const std::vector<RampShape> ramps = {{kTakeOff0, kTakeOff1, 0, 150}, {kLanding0, kLanding1, 150, 0}};
  return kGroundRaw * kScaleY / 655.35 + rampHeight(line(), shapePaint(), ramps, x, z);
}

WorldBuilder ovalBuilder(uint8_t surface, uint8_t border) {
  WorldBuilder b(2, 64, kScaleY, 0);
  b.ground(ovalHeight);
  const TrackPaint paint = ovalPaint(surface, border);
  b.fill(grass).codes([paint](double x, double z) { return trackCode(line(), paint, x, z); });
  std::vector<uint8_t> block;
  std::string error;
  if (!trackSplineBlock(line(), ovalHeight, 2, true, 100.0f, 70.0f, 64.0f, 4, block, &error))
    std::fprintf(stderr, "qmbuild: %s: %s\n", kOvalName, error.c_str());
  b.splines(block);
  return b;
}

bool writeOval(DataFolder& folder) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ovalBuilder().build(bytes, &error)) {
    std::fprintf(stderr, "qmbuild: %s: %s\n", kOvalName, error.c_str());
    return false;
  }
  return folder.addFile(kOvalName, bytes);
}

bool verifyOval(const std::string& root) {
  cdvdSetHostFolder(root.c_str());
  sceCdInit(0);
  PS2CD_Init();
  int length = 0;
  void* file = x_LoadFileLength(kOvalName, &length);
  if (file == nullptr) {
    std::fprintf(stderr, "qmbuild: %s does not load\n", kOvalName);
    return false;
  }
  CModel* model = CModel::getModelPtr();
  auto* world = new CWorldModel();
  model->worldId = model->addObject(world);
  // Holds the first fault found: later checks run only while it is empty, and the cleanup at the
  // end runs either way.
  std::string fault;
  const WorldTerrain loaded = loadWorldTerrain(file, static_cast<uint64_t>(length), world);
  if (loaded.fault != nullptr) fault = loaded.fault;
  CSplineManager* splines = CSplineManager::getSplineManager();
  if (fault.empty()) {
    // 64 and 4 must match the grid step and tile count ovalBuilder wrote the block with, since
    // stored x and z are scaled by them.
    if (const char* f = splines->loadSplines(loaded.splines, loaded.splineLength, 64.0f, 4)) fault = f;
  }
  if (fault.empty() && !splines->arraySpline[WayPoint].m_bSplineValid) fault = "the way-point line does not load";
  if (fault.empty()) {
    CRamps* ramps = getRamps();
    ramps->preProcessJumpRamps();
    ramps->preProcessCrashRamps();
    if (ramps->jumpRampPairSets.size() != 1 || ramps->crashRampPairSets.size() != 1)
      fault = "not one jump and one crash pair";
    delete ramps;
  }
  if (fault.empty()) {
    // The strips along line 0, each seen once and in order.
    CTerrainType* types = CTerrainType::getInstance();
    int next = 0;
    qmVector3d p, d;
    for (float t = 1.0f; splines->getPoint(t, WayPoint, p, d); t += 16.0f) {
      const int cp = types->getCheckPoint(p.x, p.z);
      // 255 is skipped as ground without a strip, and next - 1 is the strip already counted, which
      // several steps in a row can hit. Readings of 255, 0, 0, 255, 1 thus take next from 0 to 2.
      if (cp == 255 || cp == next - 1) continue;
      if (cp != next) {
        fault = "checkpoint strip " + std::to_string(cp) + " comes out of order";
        break;
      }
      ++next;
    }
    if (fault.empty() && next != 3) fault = "the line crosses " + std::to_string(next) + " checkpoint strips, not 3";
  }
  CSplineManager::cleanUp();
  delete model;
  delete CTerrainType::terrainTypeInstance;
  delete CTimer::timerPtr;
  x_free(file);
  if (!fault.empty()) std::fprintf(stderr, "qmbuild: %s: %s\n", kOvalName, fault.c_str());
  return fault.empty();
}
