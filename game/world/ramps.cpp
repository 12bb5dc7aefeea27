/*
 * Builds the ramp tables in two stages and then answers position queries from them. A detect
 * function turns the way-point line into records in walk order, and a pair function matches each
 * start with a later end, so the record order matters. Both detectors run on walkWayPointLine,
 * which passes the position and the running terrain type by reference to let a scan resume where
 * the last one stopped. The terrain scans themselves belong to CSplineManager, whose lines must be
 * loaded first.
 */
#include "game/world/ramps.h"

#include <cmath>

#include "game/model/model.h"
#include "game/world/spline_manager.h"
#include "game/world/world_model.h"

CRamps* CRamps::instance = nullptr;

namespace {

constexpr float kSegment = 2000.0f;  // way time per walk segment
constexpr float kWiden = 1500.0f;    // the jump rectangle's margin

struct SubType {
  TypeList type;
  uint32_t rampType;
  int32_t subType;
};

// Maps a terrain type to its record: rampType 0 for take-offs, 1 for landings. The subType numbers
// must keep their order, because matchingLanding computes with them: jump_skill3 is kind 6 and
// lands on 8 + 6 % 4 = 10, which is landing3.
constexpr SubType kJumpKinds[] = {
    {aiPreLoad, 0, 0},    {preload2, 0, 1},    {preload3, 0, 2},    {preload4, 0, 3},
    {jumpLand, 0, 4},     {jump_skill2, 0, 5}, {jump_skill3, 0, 6}, {jump_skill4, 0, 7},
    {landingStrip, 1, 8}, {landing2, 1, 9},    {landing3, 1, 10},   {landing4, 1, 11},
};

// Take-off kinds 0-3 and 4-7 land on kinds 8-11 in the same order.
int32_t matchingLanding(int32_t takeoffKind) { return 8 + takeoffKind % 4; }

float groundHeight(float x, float z) {
  CModel* model = CModel::modelPtr;
  if (model == nullptr) return 0.0f;
  CWorldModel* world = static_cast<CWorldModel*>(model->getObject(model->worldId));
  return world != nullptr ? world->getHeightAt(x, z) : 0.0f;
}

// Walks the way-point line in 2000-long segments (the last one back to the
// line's start), calling `detect` from each segment's start to its end until
// it reports nothing more.
template <typename Detect>
void walkWayPointLine(Detect detect) {
  // If getPoint fails past time 5000, the segments start at 1, 2001 and 4001; the third has no end
  // point and closes on the first sample, and the start at 6001 ends the walk.
  CSplineManager* splines = CSplineManager::getSplineManager();
  // Kept across segments, so a stretch that begins in one segment and ends in the next is still
  // reported.
  TypeList running = obsolete;
  bool haveFirst = false;
  qmVector3d first(0, 0, 0), dir;
  // The cap ends the walk of a damaged line whose times run past where
  // adding a segment still moves the float.
  constexpr int kMaxSegments = 65536;
  float t = 1.0f;
  for (int segment = 0; segment < kMaxSegments; ++segment, t += kSegment) {
    qmVector3d p, q;
    if (!splines->getPoint(t, WayPoint, p, dir)) return;
    if (!haveFirst) first = p, haveFirst = true;
    if (!splines->getPoint(t + kSegment, WayPoint, q, dir)) q = first;
    // detect moves p forward to where a stretch ended, so each repeat covers only the rest of the
    // segment and the loop comes to an end.
    while (detect(p, q, t, running)) {
    }
  }
}

Ramp recordAt(const qmVector3d& p, float t) {
  Ramp r;
  r.pos = qmVector3d(p.x, groundHeight(p.x, p.z), p.z);
  r.wayTime = t;
  return r;
}

}  // namespace

CRamps::~CRamps() {
  jumpRampPairSets.clear();
  crashRampPairSets.clear();
  if (instance == this) instance = nullptr;
}

std::vector<RampPair> pairJumpRamps(const std::vector<Ramp>& records) {
  std::vector<RampPair> pairs;
  for (size_t i = 0; i < records.size(); ++i) {
    const Ramp& takeoff = records[i];
    if (takeoff.rampType != 0) continue;
    for (size_t j = i + 1; j < records.size(); ++j) {
      const Ramp& landing = records[j];
      // A landing is not used up by a match: take-offs of kinds 1 and 5 followed by one landing of
      // kind 9 give two pairs with the same landing.
      if (landing.rampType != 1 || landing.rampSubType != matchingLanding(takeoff.rampSubType)) continue;
      RampPair pair;
      pair.takeoff = takeoff.pos;
      pair.landing = landing.pos;
      pair.wayTime = takeoff.wayTime;
      for (int c = 0; c < 4; ++c) pair.cornerX[c] = takeoff.cornerX[c], pair.cornerZ[c] = takeoff.cornerZ[c];
      pairs.push_back(pair);
      break;
    }
  }
  return pairs;
}

std::vector<RampPair> pairCrashRamps(const std::vector<Ramp>& records) {
  std::vector<RampPair> pairs;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].rampType != 0) continue;
    for (size_t j = i + 1; j < records.size(); ++j) {
      // Crash ends carry no kind, so two begins in a row both pair with the same next end.
      if (records[j].rampType != 1) continue;
      RampPair pair;
      pair.takeoff = records[i].pos;
      pair.landing = records[j].pos;
      pair.wayTime = records[i].wayTime;
      pair.dir = records[j].dir;
      pairs.push_back(pair);
      break;
    }
  }
  return pairs;
}

std::vector<Ramp> detectJumpRamps() {
  std::vector<Ramp> records;
  walkWayPointLine([&](qmVector3d& p, const qmVector3d& q, float t, TypeList& running) {
    float cornerX[4] = {}, cornerZ[4] = {};
    const TypeList found = CSplineManager::findJumpRamps(p.x, p.z, q.x, q.z, running, cornerX, cornerZ);
    if (found == obsolete) return false;
    for (const SubType& kind : kJumpKinds) {
      // A reported type that is not in the table adds no record, but the lambda still returns true
      // so that the rest of the segment is scanned.
      if (kind.type != found) continue;
      Ramp r = recordAt(p, t);
      r.rampType = kind.rampType;
      r.rampSubType = kind.subType;
      if (kind.rampType == 0)
        for (int c = 0; c < 4; ++c) r.cornerX[c] = cornerX[c], r.cornerZ[c] = cornerZ[c];
      records.push_back(r);
    }
    return true;
  });
  return records;
}

std::vector<Ramp> detectCrashRamps() {
  std::vector<Ramp> records;
  walkWayPointLine([&](qmVector3d& p, const qmVector3d& q, float t, TypeList& running) {
    const TypeList found = CSplineManager::findCrashRamps(p.x, p.z, q.x, q.z, running);
    if (found == obsolete) return false;
    // findCrashRamps has already moved p, so this is the direction over what remains of the
    // segment; with nothing left the length is 0 and the division is skipped.
    qmVector3d d(q.x - p.x, 0.0f, q.z - p.z);
    const float len = std::sqrt(d.x * d.x + d.z * d.z);
    if (len > 0.0f) d = qmVector3d(d.x / len, 0.0f, d.z / len);
    if (found == crash_begin || found == crash_end) {
      Ramp r = recordAt(p, t);
      r.rampType = found == crash_end ? 1 : 0;
      if (found == crash_end) r.dir = d;
      records.push_back(r);
    }
    return true;
  });
  return records;
}

void CRamps::preProcessJumpRamps() {
  jumpRampPairSets.clear();
  jumpRampPairSets = pairJumpRamps(detectJumpRamps());
}

void CRamps::preProcessCrashRamps() {
  crashRampPairSets.clear();
  crashRampPairSets = pairCrashRamps(detectCrashRamps());
}

namespace {

// Compares squared x-z distances to the take-off point, which orders pairs as true distances would
// without a square root. Height is ignored, the earlier pair wins a tie, and an empty table gives
// null.
RampPair* nearest(std::vector<RampPair>& pairs, const qmVector3d& pos) {
  RampPair* best = nullptr;
  float bestDistance = 0.0f;
  for (RampPair& pair : pairs) {
    const float dx = pos.x - pair.takeoff.x, dz = pos.z - pair.takeoff.z;
    const float d = dx * dx + dz * dz;
    if (best == nullptr || d < bestDistance) best = &pair, bestDistance = d;
  }
  return best;
}

}  // namespace

RampPair* CRamps::getJumpRampPair(qmVector3d pos) {
  RampPair* pair = nearest(jumpRampPairSets, pos);
  if (pair == nullptr) return nullptr;
  // The four corners follow the line's heading and need not be axis-aligned, so the test uses
  // their bounding box. Corner x values from 1000 to 1400 accept positions between -500 and 2900.
  float minX = pair->cornerX[0], maxX = minX, minZ = pair->cornerZ[0], maxZ = minZ;
  for (int c = 1; c < 4; ++c) {
    minX = std::fmin(minX, pair->cornerX[c]), maxX = std::fmax(maxX, pair->cornerX[c]);
    minZ = std::fmin(minZ, pair->cornerZ[c]), maxZ = std::fmax(maxZ, pair->cornerZ[c]);
  }
  const bool inside = minX - kWiden < pos.x && pos.x < maxX + kWiden && minZ - kWiden < pos.z && pos.z < maxZ + kWiden;
  return inside ? pair : nullptr;
}

RampPair* CRamps::getCrashRampPair(qmVector3d pos) { return nearest(crashRampPairSets, pos); }
