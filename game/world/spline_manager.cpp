/*
 * Loads the track lines from a binary block, evaluates them by time, and scans the terrain-type
 * map along straight moves. Loading is all or nothing: splineBlockFault checks the whole block
 * before loadSplines reads it, and both step through the records by the same sizes, so a format
 * change must be made in both. The checkpoint test and the two ramp scans share planWalk for their
 * steps and move the caller's start point as they go, which lets a caller see where a scan stopped
 * or continue from there.
 */
#include "game/world/spline_manager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/base/device_table.h"
#include "game/world/subtile_model.h"

CSplineManager* CSplineManager::splineManager = nullptr;

namespace {

constexpr int kHeaderBytes = 8;  // numPoints, loopConnect, lap way point, start lapped
constexpr int kPointBytes = 16;  // x, y, z, w
constexpr int kTweakBytes = 12;  // dx, dy, dz

// Copies the bytes because a record field need not be aligned for its type; the value is taken in
// the machine's own byte order.
int16_t readS16(const uint8_t* at) {
  int16_t v;
  std::memcpy(&v, at, 2);
  return v;
}

float readF32(const uint8_t* at) {
  float v;
  std::memcpy(&v, at, 4);
  return v;
}

// These tests compare enum values as ranges, so reordering or inserting entries in TypeList
// changes what counts as plain, jump or take-off ground.
bool isPlain(int type) { return type < offtrack; }

bool isJump(int type) { return (type >= jump_skill4 && type <= landingStrip) || type == aiPreLoad || type == jumpLand; }

bool isTakeOff(int type) { return isJump(type) && !(type >= landing4 && type <= landingStrip); }

int typeAt(float x, float z) { return CTerrainType::getInstance()->getTypeAtPoint(x, z); }

// The walk shared by the checkpoint and ramp tests: half a grid cell per
// step along the longer axis. False for a move of at most half a cell.
struct Walk {
  float stepX, stepZ;
  unsigned count;
};

// With half a cell as H, a move of (5.7H, 2.85H) becomes 5 steps of (H, 0.5H): the fraction is
// dropped, so a walk stops short of its target and never passes it.
bool planWalk(float fromX, float fromZ, float toX, float toZ, Walk& walk) {
  const float half = float(CSubtileModel::gridSize) / 2.0f;
  const float dx = toX - fromX, dz = toZ - fromZ;
  // Written as a negated comparison so that a NaN position is refused too; passing it also
  // guarantees that major is above zero for the divisions below.
  if (!(dx * dx + dz * dz > half * half)) return false;
  const float major = std::fabs(dx) > std::fabs(dz) ? std::fabs(dx) : std::fabs(dz);
  walk.stepX = dx * half / major;
  walk.stepZ = dz * half / major;
  // A walk never needs more steps than cross the map twice (1792 half cells
  // a side); the cap keeps a wild position from stalling the game.
  const float steps = major / half;
  walk.count = steps < 4096.0f ? static_cast<unsigned>(steps) : 4096u;
  return true;
}

// One buffer shared by all calls: a returned fault text is overwritten by the next formatted
// fault, so copy it to keep it.
char faultText[128];

}  // namespace

const char* splineBlockFault(const void* block, int64_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(block);
  if (bytes == nullptr) return "there is no spline block";
  int64_t at = 0;
  for (int s = 0; s < lastEntry; ++s) {
    // Four bytes are enough to read the point count and loop connect, which is all that a record
    // with a negative count holds.
    if (length - at < 4) {
      std::snprintf(faultText, sizeof faultText, "spline record %d starts past the block's end", s);
      return faultText;
    }
    const int n = readS16(bytes + at);
    const int loop = readS16(bytes + at + 2);
    if (n < 0) {
      at += 4;
      continue;
    }
    // Three points take 8 + 28 x 3 = 92 bytes; a record with zero points is still 8 bytes long.
    const int64_t size = kHeaderBytes + int64_t(kPointBytes + kTweakBytes) * n;
    if (length - at < size) {
      std::snprintf(faultText, sizeof faultText, "spline record %d (%d points) runs past the block's end", s, n);
      return faultText;
    }
    if (n >= 1 && (loop < 0 || loop >= n)) {
      std::snprintf(faultText, sizeof faultText, "spline record %d: loop connect %d is not one of its %d points", s,
                    loop, n);
      return faultText;
    }
    // Reading the lap field is within bounds only because the size check above has passed. It is
    // enforced for record 0 alone, the only one whose lap value is stored.
    const int lap = readS16(bytes + at + 4);
    if (s == WayPoint && n >= 1 && (lap < 0 || lap >= n)) {
      std::snprintf(faultText, sizeof faultText, "spline record 0: lap way point %d is not one of its %d points", lap,
                    n);
      return faultText;
    }
    at += size;
  }
  return nullptr;
}

CSplineManager* CSplineManager::getSplineManager() {
  if (splineManager == nullptr) splineManager = new CSplineManager();
  return splineManager;
}

void CSplineManager::cleanUp() {
  delete splineManager;
  splineManager = nullptr;
}

void CSplineManager::clearLines() {
  for (CQMSpline& line : arraySpline) {
    line.MakeNewArray();
    line.m_LoopConnect = 0;
    line.m_bind_interval = 10.0f;
  }
  lapWayPoint = 0;
  bStartLapped = 0;
}

const char* CSplineManager::loadSplines(const void* data, int64_t length, float scale, int numTiles) {
  // Clearing comes before the check so that a refused block cannot leave the previous track's
  // lines in use.
  clearLines();
  gameScale = scale;
  if (const char* fault = splineBlockFault(data, length)) {
    x_printf("loadSplines: the spline block is refused: %s\n", fault);
    return fault;
  }
  // The widths are 3, 2 and 4 times 224; a count other than 9 or 4 gets the widest.
  const float extent = numTiles == 9 ? 672.0f : numTiles == 4 ? 448.0f : 896.0f;
  const uint8_t* at = static_cast<const uint8_t*>(data);
  for (int s = 0; s < lastEntry; ++s) {
    CQMSpline& line = arraySpline[s];
    const int n = readS16(at);
    const int loop = readS16(at + 2);
    if (n < 0) {
      at += 4;
      line.MakeCurrentPointsIntoSpline();
      line.m_LoopConnect = loop;
      continue;
    }
    const int lap = readS16(at + 4);
    const int lapped = readS16(at + 6);
    line.SetMaxNumPoints(n);
    const uint8_t* points = at + kHeaderBytes;
    // Refused points (w <= 0, too near the last) are skipped; the stored
    // indices of loop connect and tweaks still count them.
    for (int i = 0; i < n; ++i) {
      const uint8_t* p = points + kPointBytes * i;
      // With scale 20 and extent 896, a stored y of 3 becomes -300 and a stored z of 100 becomes
      // 20 x 796 = 15920, so z runs the opposite way in the world.
      line.AddPoint(readF32(p) * scale, -100.0f * readF32(p + 4), scale * (extent - readF32(p + 8)), readF32(p + 12));
    }
    line.MakeCurrentPointsIntoSpline();
    line.m_LoopConnect = loop;
    if (n >= 2) {
      if (s > 0) {
        line.Bind(&arraySpline[WayPoint]);
      } else {
        lapWayPoint = static_cast<uint32_t>(lap);
        bStartLapped = lapped != 0 ? 1 : 0;
      }
    }
    const uint8_t* tweaks = points + kPointBytes * n;
    for (int i = 0; i < n; ++i) {
      const uint8_t* d = tweaks + kTweakBytes * i;
      const float dx = readF32(d), dy = readF32(d + 4), dz = readF32(d + 8);
      // Offsets no longer than 0.5 are dropped: (0.2, 0.3, 0) is about 0.36 long and ignored,
      // while (0, 0.6, 0) is applied.
      if (std::sqrt(dx * dx + dy * dy + dz * dz) > 0.5f) line.TweakPoint(i, dx, dy, dz);
    }
    at += kHeaderBytes + (kPointBytes + kTweakBytes) * n;
  }
  return nullptr;
}

bool CSplineManager::getPoint(float t, SplineType type, qmVector3d& pos, qmVector3d& dir) {
  // The type indexes arraySpline directly, so a value outside the nine lines has to be turned away
  // here.
  if (type < WayPoint || type >= lastEntry) return false;
  return arraySpline[type].GetVControlledPointNDir(t, 1.0f, pos.x, pos.y, pos.z, dir.x, dir.y, dir.z);
}

bool CSplineManager::getControlledPoint(float controlTime, float offset, SplineType type, qmVector3d& pos,
                                        qmVector3d& dir) {
  if (type < WayPoint || type >= lastEntry) return false;
  CQMSpline& line = arraySpline[type];
  const bool bound = type >= BegOne && type <= AdvTwo;
  // The offset is added after this conversion, so it counts in the line's own time and not in way
  // time.
  const float own = bound ? line.GetMyTimeFromControl(controlTime) : controlTime;
  if (line.GetVControlledPointNDir(own + offset, 1.0f, pos.x, pos.y, pos.z, dir.x, dir.y, dir.z)) return true;
  if (type > AdvTwo) return false;
  const float loopTime = line.m_bSplineValid ? line.GetPointTime(line.m_LoopConnect) : 0.1f;
  return line.GetVControlledPointNDir(loopTime, 1.0f, pos.x, pos.y, pos.z, dir.x, dir.y, dir.z);
}

float CSplineManager::advanceControlTime(float t, qmVector3d pos, uint8_t nextCheckPoint) {
  CQMSpline& way = arraySpline[WayPoint];
  float px, py, pz, dx, dy, dz;
  // A time the line cannot evaluate has no point to test; matching decides.
  if (way.GetVControlledPointNDir(t, 1.0f, px, py, pz, dx, dy, dz)) {
    const int cp = CTerrainType::getInstance()->getCheckPoint(px, pz);
    // With nextCheckPoint 3, a line point on checkpoint 3 or 5 holds the time at t, while 2 or 255
    // lets matching go on. The time stays held until the caller passes a higher nextCheckPoint.
    if (cp < 255 && cp >= nextCheckPoint) return t;
  }
  return way.GetNewMatchTimeXZ(t, 15.0f, pos.x, pos.z, checkPointCheck, nextCheckPoint);
}

bool CSplineManager::isPastLap(float t) { return t >= arraySpline[WayPoint].GetPointTime(int(lapWayPoint)); }

// Returns a fraction, not a percentage: time 1500 on a line ending at 6000 gives 0.25. A line
// whose end time is not positive gives -1.
float CSplineManager::wayTimeToPercent(float t) {
  const CQMSpline& way = arraySpline[WayPoint];
  const float end = way.GetPointTime(way.m_curNumPoints - 1);
  return end > 0.0f ? t / end : -1.0f;
}

bool CSplineManager::checkPointCheck(float& fromX, float& fromZ, float toX, float toZ, int nextCheckPoint) {
  Walk walk;
  // A move of at most half a cell is accepted without looking at the map.
  if (!planWalk(fromX, fromZ, toX, toZ, walk)) return true;
  CTerrainType* types = CTerrainType::getInstance();
  for (unsigned k = 0; k < walk.count; ++k) {
    // Stepping comes before the test, so the starting position itself is not checked; on refusal
    // from is left on the sample that caused it.
    fromX += walk.stepX;
    fromZ += walk.stepZ;
    const int cp = types->getCheckPoint(fromX, fromZ);
    if (cp < 255 && cp >= nextCheckPoint) return false;
  }
  return true;
}

TypeList CSplineManager::findCrashRamps(float& fromX, float& fromZ, float toX, float toZ, TypeList& type) {
  Walk walk;
  if (!planWalk(fromX, fromZ, toX, toZ, walk)) return obsolete;
  for (unsigned k = 0; k < walk.count; ++k) {
    fromX += walk.stepX;
    fromZ += walk.stepZ;
    const TypeList s = static_cast<TypeList>(typeAt(fromX, fromZ));
    const TypeList running = type;
    // The new type is stored before returning, so the next call does not report the same stretch
    // again. A crash_begin running straight into a crash_end is reported at the change, and the
    // crash_end when it ends in turn.
    type = s;
    if (s != running && (running == crash_end || running == crash_begin)) return running;
  }
  return obsolete;
}

TypeList CSplineManager::findJumpRamps(float& fromX, float& fromZ, float toX, float toZ, TypeList& type,
                                       float cornerX[4], float cornerZ[4]) {
  Walk walk;
  if (!planWalk(fromX, fromZ, toX, toZ, walk)) return obsolete;
  const float norm = std::sqrt(walk.stepX * walk.stepX + walk.stepZ * walk.stepZ);
  const float dirX = walk.stepX / norm, dirZ = walk.stepZ / norm;
  // The step direction turned a quarter: heading (1, 0) gives left as (0, 1).
  const float leftX = -dirZ, leftZ = dirX;
  for (unsigned k = 0; k < walk.count; ++k) {
    fromX += walk.stepX;
    fromZ += walk.stepZ;
    const float cx = fromX, cz = fromZ;
    const int s = typeAt(cx, cz);
    // A jump stretch ends only on plain ground; if another marked type follows directly, that type
    // replaces the running one and the first is not reported.
    if (isPlain(s) && isJump(type)) {
      const TypeList ended = type;
      if (isTakeOff(ended)) {
        // Measure the marked area: back along the line, then out to both
        // sides from the middle of the stretch's last step.
        float bx = cx - walk.stepX, bz = cz - walk.stepZ;
        while (isJump(typeAt(bx, bz))) bx -= walk.stepX, bz -= walk.stepZ;
        // Both ends lie just outside the marked ground. Heading along +x in steps of 10 with marks
        // at 70, 80 and 90, cx is 100, bx is 60 and the middle is 80.
        const float mx = (cx + bx) / 2.0f, mz = (cz + bz) / 2.0f;
        float lx = mx + 10.0f * leftX, lz = mz + 10.0f * leftZ;
        while (isJump(typeAt(lx, lz))) lx += 10.0f * leftX, lz += 10.0f * leftZ;
        float rx = mx - 10.0f * leftX, rz = mz - 10.0f * leftZ;
        while (isJump(typeAt(rx, rz))) rx -= 10.0f * leftX, rz -= 10.0f * leftZ;
        // The sideways reach measured at the middle is applied at both ends, giving a rectangle
        // aligned with the walk. If the probes leave the marks 40 to the left and 30 to the right,
        // the front corners lie at those offsets from cx, cz and the back ones at the same offsets
        // from bx, bz.
        cornerX[0] = cx + (rx - mx), cornerZ[0] = cz + (rz - mz);
        cornerX[1] = cx + (lx - mx), cornerZ[1] = cz + (lz - mz);
        cornerX[2] = bx + (rx - mx), cornerZ[2] = bz + (rz - mz);
        cornerX[3] = bx + (lx - mx), cornerZ[3] = bz + (lz - mz);
      }
      type = static_cast<TypeList>(s);
      return ended;
    }
    if (!isPlain(s)) {
      type = static_cast<TypeList>(s);
      continue;
    }
    // On plain ground: look sideways for marked ground the line passes by.
    int found = s;
    for (float side : {1.0f, -1.0f}) {
      // Probes every 10 units out to 810, left side first; the right side is tried only when all
      // the left probes were plain.
      for (int i = 1; i <= 81; ++i) {
        found = typeAt(cx + side * 10.0f * i * leftX, cz + side * 10.0f * i * leftZ);
        if (!isPlain(found)) break;
      }
      if (!isPlain(found)) break;
    }
    // Marked ground found beside the line becomes the running type just as if the walk had stepped
    // on it.
    type = static_cast<TypeList>(found);
  }
  return obsolete;
}
