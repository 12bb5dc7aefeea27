/*
 * Loads the track worlds of a data folder through the game's own loader and reports the first rule
 * each one breaks, then has the common master file checked. validateDataFolder reads a file's
 * bytes, wraps them in a WorldSession and passes that to worldRuleFault, which runs the checks. A
 * check returns an empty string when its rules hold and the text of the refusal otherwise. Besides
 * the session, the checks read process-wide state such as the spline manager, the terrain types
 * and the ramps, so they need a session that is loaded and still alive. Lengths are in
 * centimetres, and y grows downwards.
 */
#include "tools/qmbuild/validate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "game/model/file_manager.h"
#include "game/model/intersection.h"
#include "game/model/master_file_layout.h"
#include "game/model/model.h"
#include "game/model/model_object.h"
#include "game/model/resource_storage.h"
#include "game/model/timer.h"
#include "game/world/ramps.h"
#include "game/world/spline_manager.h"
#include "game/world/subtile_model.h"
#include "game/world/terrain_loader.h"
#include "game/world/terrain_type.h"
#include "game/world/world_file.h"
#include "game/world/world_model.h"
#include "platform/host/input_file.h"
#include "tools/qmbuild/common_master.h"
#include "tools/qmbuild/data_folder.h"
#include "tools/qmbuild/geo_writer.h"
#include "tools/qmbuild/records/bonus_block_writer.h"
#include "tools/qmbuild/tracks/centre_line.h"
#include "tools/qmbuild/tracks/objects.h"
#include "tools/qmbuild/tracks/terrain_lod.h"

using namespace world_file;
using namespace master_file;

namespace {
void printNothing(const char*) {}
}  // namespace

WorldSession::WorldSession(const std::vector<uint8_t>& bytes) : size(bytes.size()) {
  // An empty file still asks for one byte, so a null block means the heap gave no room and not
  // that the input was empty.
  image = heapAlloc(x_HeapState(), 0, int(bytes.empty() ? 1 : bytes.size()), 6);
  if (image == nullptr) {
    // No block on the engine heap for the file: refused, with nothing loaded.
    size = 0;
    // Returning here leaves both model pointers null, and the fault makes loaded() false, so
    // worldRuleFault stops at its first test.
    world.fault = "no room on the engine heap for the world file";
    return;
  }
  if (!bytes.empty()) std::memcpy(image, bytes.data(), bytes.size());
  // The game's loading lines are not the validator's to print.
  void (*const saved)(const char*) = x_DeviceTable()->FnPrint;
  // The print hook sits in the shared device table, so it is swapped for the load alone. A return
  // added before the hook is put back would leave printing silenced after the session.
  x_DeviceTable()->FnPrint = printNothing;
  model = CModel::getModelPtr();
  worldModel = new CWorldModel();
  // The world model is handed to the model here; the destructor deletes the model and has no
  // separate delete for the world model.
  model->worldId = model->addObject(worldModel);
  world = loadWorld(bytes.empty() ? nullptr : image, size, worldModel, kTrackOptionCollision);
  addObjectsToWorld(model, world);
  // jumpFault reads the jump pairs from these ramp tables, so they have to exist before the checks
  // run; a world that failed to load gets none.
  if (loaded()) getRamps()->preProcessJumpRamps();
  x_DeviceTable()->FnPrint = saved;
}

// The ramps, splines, ray test, terrain types and timer are singletons, not members, which is why
// a second session must not begin before this one is destroyed. The file image is freed after
// everything else.
WorldSession::~WorldSession() {
  delete CRamps::instance;
  CSplineManager::cleanUp();
  delete model;
  delete CIntersection::intersectionPtr;
  releaseWorldObjects(world);
  delete CTerrainType::terrainTypeInstance;
  delete CTimer::timerPtr;
  x_free(image);
}

const uint8_t* WorldSession::subFile(unsigned label, int index, int32_t& length) const {
  CFileManager files;
  length = 0;
  // The label is tested against the table first, so the file manager is not asked about a label
  // outside it. A refused request returns null with the length already set to 0.
  if (int(label) >= labelCount() || index < 0 || index >= files.getSubfileCountForLabel(image, label)) return nullptr;
  // The label table gives the file-wide number of a label's first sub-file; adding the index turns
  // a position within the label into a position within the file.
  const auto i = static_cast<unsigned>(files.getLabelIndex(image, label) + index);
  length = files.getSubFileLength(image, i);
  return static_cast<const uint8_t*>(files.loadSubFile(image, i));
}

int WorldSession::subFileCount(unsigned label) const {
  return int(label) < labelCount() ? CFileManager().getSubfileCountForLabel(image, label) : 0;
}

// Finds how many labels the file has, as no count is read from it. The scan is bounded by both the
// first sub-file's offset and the file size, and gives 0 when no entry equals the sub-file count.
int WorldSession::labelCount() const {
  if (image == nullptr) return 0;
  // The label table runs from after the entries to the first sub-file; its last entry is N.
  const auto* p = static_cast<const uint8_t*>(image);
  uint32_t n, first;
  std::memcpy(&n, p, 4);
  std::memcpy(&first, p + entryAt(0), 4);
  int labels = 0;
  uint64_t k = 0;
  for (uint64_t at = labelTableAt(n); at + 4 <= entryOffset(first) && at + 4 <= size; at += 4, ++k) {
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    // The last match wins because empty labels at the end repeat the closing value. With 3
    // sub-files and the table 0, 3, 3 the result is 2 labels, the second one empty; stopping at
    // the first match would give 1.
    if (v == n) labels = int(k);
  }
  return labels;
}

namespace {

using tracks::TrackKind;

// The arguments reach snprintf as doubles, so the format may use only %g-style conversions, three
// at most; integers are converted on the way in. Text beyond 199 characters is cut off.
std::string fmt(const char* f, double a, double b = 0, double c = 0) {
  char line[200];
  std::snprintf(line, sizeof line, f, a, b, c);
  return line;
}

// Line 0 sampled every `step` of way time up to its last point: positions and times.
struct Sample {
  float t;
  qmVector3d p;
};
std::vector<Sample> lineSamples(float step, float end) {
  std::vector<Sample> out;
  CSplineManager* splines = CSplineManager::getSplineManager();
  qmVector3d p, d;
  // Sampling also ends at the first time getPoint refuses, so a broken line gives a shorter list
  // and not an error. The direction it returns is not kept.
  for (float t = 0.1f; t < end && splines->getPoint(t, WayPoint, p, d); t += step) out.push_back({t, p});
  return out;
}

std::string linesFault(const WorldSession& s) {
  // The stored counts against what loaded.
  const WorldTerrain where = worldSplineBlock(s.image, s.size);
  const uint8_t* at = where.splines;
  CSplineManager* splines = CSplineManager::getSplineManager();
  // Walks the stored lines in step with the loaded ones, because a line's place in the file is
  // known only from the point counts of those before it.
  for (int line = 0; line < lastEntry; ++line) {
    int16_t n;
    std::memcpy(&n, at, 2);
    const CQMSpline& spline = splines->arraySpline[line];
    if (n < 2 || !spline.m_bSplineValid || spline.m_curNumPoints != n)
      return "line " + std::to_string(line) + ": " + std::to_string(spline.m_curNumPoints) + " of " +
             std::to_string(n) + " points accepted (every point must load)";
    // A stored line is 8 bytes plus 28 a point, so one of 10 points moves the cursor by 288. The
    // count was found to be at least 2 above, so the step is forward.
    at += 8 + 28 * size_t(n);
  }
  return "";
}

std::string gridFault(const WorldSession& s) {
  qmVector3d p, d;
  if (!CSplineManager::getSplineManager()->getPoint(0.1f, WayPoint, p, d))
    return "the grid: line 0 has no way time 0.1";
  const float len = std::sqrt(d.x * d.x + d.z * d.z);
  // The direction turned a quarter in the ground plane gives the sideways unit vector: heading (0,
  // 1) in x and z gives (-1, 0), so offset 300 lies 300 towards negative x.
  const float lx = -d.z / len, lz = d.x / len;
  const float centre = s.worldModel->getHeightAt(p.x, p.z);
  for (float o : {0.0f, 300.0f, -300.0f, -600.0f, 600.0f, 900.0f, -900.0f, -1200.0f}) {
    const float x = p.x + lx * o, z = p.z + lz * o;
    const int code = CTerrainType::getInstance()->getTypeAtPoint(x, z);
    if (code >= offtrack) return fmt("the grid: offset %g stands on code %g, not plain ground", o, code);
    if (std::fabs(s.worldModel->getHeightAt(x, z) - centre) > 5.0f)
      return fmt("the grid: offset %g lies %g from the centre's height (5 at most)", o,
                 std::fabs(s.worldModel->getHeightAt(x, z) - centre));
  }
  return "";
}

std::string checkpointFault(const TrackKind& kind) {
  CTerrainType* types = CTerrainType::getInstance();
  CSplineManager* splines = CSplineManager::getSplineManager();
  const CQMSpline& line = splines->arraySpline[WayPoint];
  int next = 0;
  for (const Sample& sample : lineSamples(32.0f, line.GetPointTime(line.m_curNumPoints - 2))) {
    const int cp = types->getCheckPoint(sample.p.x, sample.p.z);
    // 255 is passed over, and next - 1 is the strip just counted, which several samples may hit.
    // The run 255, 0, 0, 255, 1 thus takes next from 0 to 1, leaves it there, then takes it to 2.
    if (cp == 255 || cp == next - 1) continue;
    if (cp != next) return fmt("checkpoints: strip %g comes where %g should (they must come in order)", cp, next);
    ++next;
  }
  if (next != kind.checkpoints) return fmt("checkpoints: line 0 meets %g strips, not %g", next, kind.checkpoints);
  return "";
}

std::string jumpFault(const TrackKind& kind) {
  const std::vector<Ramp> records = detectJumpRamps();
  CRamps* ramps = getRamps();
  if (int(ramps->jumpRampPairSets.size()) != kind.jumps)
    return fmt("jumps: the ramp tables pair %g jumps, not %g", double(ramps->jumpRampPairSets.size()), kind.jumps);
  // The exact count also makes the pairwise loop below valid: even records are take-offs, and the
  // record after each one exists.
  if (records.size() != 2 * size_t(kind.jumps))
    return fmt("jumps: the walk finds %g stretch ends, not %g (one take-off and one landing a jump)",
               double(records.size()), 2.0 * kind.jumps);
  for (size_t i = 0; i < records.size(); i += 2) {
    // The landing's subtype follows from the take-off's: subtype 4 needs landing 8, and subtype 5
    // needs landing 9.
    if (records[i].rampType != 0 || records[i + 1].rampType != 1 ||
        records[i + 1].rampSubType != 8 + records[i].rampSubType % 4)
      return fmt("jumps: jump %g's take-off and landing do not match", double(i / 2));
    if (i > 0 && records[i].wayTime < records[i - 2].wayTime) return "jumps: not in lap order";
  }
  for (size_t j = 0; j < ramps->jumpRampPairSets.size(); ++j) {
    const RampPair& pair = ramps->jumpRampPairSets[j];
    float cx = 0, cz = 0;
    for (int c = 0; c < 4; ++c) {
      cx += pair.cornerX[c] / 4;
      cz += pair.cornerZ[c] / 4;
    }
    // Looks the pair up from the middle of its four corners at take-off height. The result is
    // compared by address, so another pair answering for the same spot is refused even if its
    // values are equal; pair must therefore stay a reference.
    if (ramps->getJumpRampPair(qmVector3d(cx, pair.takeoff.y, cz)) != &pair)
      return fmt("jumps: jump %g's face does not give its own pair", double(j));
  }
  return "";
}

// The computer riders' marks: the kind's AI jumps (and only they) take off
// from a jumpLand face (ramp kind 4) onto a landingStrip (8), each face met
// by line 0 straight after its aiPreLoad zone; one nitroOK stretch of 30 m
// on a straight.
std::string aiMarkFault(const TrackKind& kind) {
  const std::vector<Ramp> records = detectJumpRamps();
  // The i + 1 bound matters because this check also runs when jumpFault has found a wrong record
  // count, and an odd last record must not be read as a pair.
  for (size_t i = 0; i + 1 < records.size(); i += 2) {
    const int jump = int(i / 2);
    const bool marked = std::find(kind.aiJumps.begin(), kind.aiJumps.end(), jump) != kind.aiJumps.end();
    const bool ai = records[i].rampSubType == 4 && records[i + 1].rampSubType == 8;
    // The comparison refuses both directions: a jump listed in aiJumps without ramp kinds 4 and 8,
    // and an unlisted jump that has them.
    if (marked != ai)
      return fmt(marked ? "AI marks: jump %g is not marked for the computer riders (ramp kinds %g and %g)"
                        : "AI marks: jump %g carries the computer riders' marks (ramp kinds %g and %g) unasked",
                 jump, records[i].rampSubType, records[i + 1].rampSubType);
  }
  CTerrainType* types = CTerrainType::getInstance();
  CSplineManager* splines = CSplineManager::getSplineManager();
  const CQMSpline& line = splines->arraySpline[WayPoint];
  int previous = -1, faces = 0, nitroRuns = 0;
  float nitroLength = 0.0f;
  qmVector3d last(0, 0, 0), nitroStart(0, 0, 0), nitroEnd(0, 0, 0);
  for (const Sample& sample : lineSamples(32.0f, line.GetPointTime(line.m_curNumPoints - 2))) {
    const int code = types->getTypeAtPoint(sample.p.x, sample.p.z);
    if (code == jumpLand && previous != jumpLand) {
      // Only the sample directly before the face counts, so a single sample of other ground
      // between the zone and the face is enough to refuse it.
      if (previous != aiPreLoad) return "AI marks: a jumpLand face without an aiPreLoad zone before it";
      ++faces;
    }
    if (code == nitroOK) {
      if (previous != nitroOK) {
        ++nitroRuns;
        nitroStart = sample.p;
      } else {
        const qmVector3d step = sample.p - last;
        // Only steps between two samples inside the stretch are added. The parts before the first
        // and after the last such sample are left out, so the sum falls somewhat short of the real
        // length.
        nitroLength += std::sqrt(step.x * step.x + step.z * step.z);
      }
      nitroEnd = sample.p;
    }
    previous = code;
    last = sample.p;
  }
  if (faces != int(kind.aiJumps.size()))
    return fmt("AI marks: line 0 meets %g marked faces, not %g", faces, double(kind.aiJumps.size()));
  // This has to come before the length and chord tests: with two stretches nitroLength would be
  // the sum of both, while nitroStart would belong to the second.
  if (nitroRuns != 1) return fmt("AI marks: line 0 meets %g nitroOK stretches, not 1", nitroRuns);
  if (nitroLength < 2800.0f || nitroLength > 3100.0f)
    return fmt("AI marks: the nitroOK stretch is %g long along line 0, not 30 m", nitroLength);
  // On a straight: the stretch's chord is as long as the way along it.
  const qmVector3d chord = nitroEnd - nitroStart;
  // For a measured length of 3000 the ends must be at least 2970 apart, which leaves room for a
  // slight bend.
  if (std::sqrt(chord.x * chord.x + chord.z * chord.z) < 0.99f * nitroLength)
    return "AI marks: the nitroOK stretch is not on a straight";
  return "";
}

std::string cameraFault(const TrackKind& kind, const WorldSession& s) {
  const uint32_t n = s.world.numCameras;
  if (n < 6 || n > 12) return fmt("cameras: %g of them, not 6-12", n);
  const CQMSpline& line = CSplineManager::getSplineManager()->arraySpline[WayPoint];
  const std::vector<Sample> samples = lineSamples(100.0f, line.GetPointTime(line.m_curNumPoints - 2));
  std::vector<CAM_INFO> cams(n);
  std::memcpy(cams.data(), s.world.cameras, n * sizeof(CAM_INFO));
  float previous = -1.0f;
  for (uint32_t i = 0; i < n; ++i) {
    const CAM_INFO& c = cams[i];
    if (c.camType != 1 && c.camType != 2) return fmt("cameras: camera %g has type %g, not 1 or 2", i, c.camType);
    // The nearest sample is sought in the ground plane, and its way time stands for the camera's
    // place on the lap.
    float best = 1e30f, at = 0;
    for (const Sample& p : samples) {
      const float d = std::hypot(p.p.x - c.camPos[0], p.p.z - c.camPos[2]);
      if (d < best) {
        best = d;
        at = p.t;
      }
    }
    // The distance is measured from the centre line, so the half width comes off first: with a
    // half width of 600, a camera 1600 from the line stands 1000 off the track.
    const double off = best - kind.halfWidth;
    if (off < 800.0 || off > 1500.0) return fmt("cameras: camera %g stands %g off the track, not 8-15 m", i, off);
    // Ground height minus camera height is positive for a camera above ground, as y grows
    // downwards: ground at 0 and a camera at -700 give 700.
    const float up = s.worldModel->getHeightAt(c.camPos[0], c.camPos[2]) - c.camPos[1];
    if (up < 500.0f || up > 1000.0f) return fmt("cameras: camera %g is %g above the ground, not 5-10 m", i, up);
    // Equality is refused too, so two cameras may not share the same nearest sample.
    if (at <= previous) return fmt("cameras: camera %g comes before the one listed ahead of it", i);
    previous = at;
  }
  for (const Sample& p : samples) {
    float best = 1e30f;
    for (const CAM_INFO& c : cams)
      best = std::min(best, std::sqrt((p.p.x - c.camPos[0]) * (p.p.x - c.camPos[0]) +
                                      (p.p.y - c.camPos[1]) * (p.p.y - c.camPos[1]) +
                                      (p.p.z - c.camPos[2]) * (p.p.z - c.camPos[2])));
    // Unlike the search above, this distance includes the height difference.
    if (best > 6000.0f)
      return fmt("cameras: line 0 at way time %g is %g from the nearest camera (60 m at most)", p.t, best);
  }
  return "";
}

// The track's objects as loaded: the gate slots, K + 1 gates at their
// checkpoints with the finish gate last at the lap line, every kind of
// object the kind carries, the pickups the award set counts, and every type
// drawable (a level-0 geometry), with mass and a collision mesh unless a gate.
std::string objectFault(const TrackKind& kind, const WorldSession& s) {
  const TrackObjects& objects = s.world.objects;
  if (objects.fault != nullptr) return std::string("objects: the track objects do not load: ") + objects.fault;
  const auto& descriptions = CResourceStorage<CObjectDescription>::instance;
  std::vector<const _Info*> infos;
  for (int k = 0; k < s.world.numObjects; ++k) {
    const CObjectDescription* d = descriptions.get(objects.firstObjectId + k);
    if (d == nullptr || d->typeInfo == nullptr) return fmt("objects: object type %g has no description", k);
    // infos keeps the order of the object types, so index k here, firstObjectId + k in the storage
    // and objectList[k] in a subtile mean the same type.
    infos.push_back(d->typeInfo);
  }
  // Gate slots: ordinary gates 0 .. numberOf - 1 from the gate record's type, the finish gate after them.
  for (int k = 0; k < int(infos.size()); ++k) {
    if (infos[size_t(k)]->objType != tracks::kObjGate) continue;
    // objNum counts from 1. A gate type at k = 5 with objNum 3 has first = 2 and takes slot 3.
    const int gates = infos[size_t(k)]->numberOf, first = infos[size_t(k)]->objNum - 1;
    if (gates > kGateSlots - 1)
      return fmt("gates: the gate record counts %g gates, so the finish gate's slot %g is over 24", gates, gates);
    if (k - first < 0 || k - first > kGateSlots - 1)
      return fmt("gates: object type %g takes gate slot %g, not 0-24", k, k - first);
  }
  const std::vector<CModelObject>& gates = s.worldModel->gateObjects;
  // The exact size makes the indexing below valid and leaves at least one gate for gates.back().
  if (int(gates.size()) != kind.checkpoints + 1)
    return fmt("gates: %g gate slots, not %g gates and the finish gate", double(gates.size()), kind.checkpoints);
  for (int g = 0; g <= kind.checkpoints; ++g) {
    const CModelObject& gate = gates[size_t(g)];
    const CObjectDescription* d = descriptions.get(gate.descriptionId);
    const uint8_t want = g == kind.checkpoints ? tracks::kObjFinishGate : tracks::kObjGate;
    if (d == nullptr || d->typeInfo == nullptr || d->typeInfo->objType != want)
      return fmt(g == kind.checkpoints ? "gates: slot %g is not the finish gate" : "gates: slot %g is not a gate", g);
    if (g < kind.checkpoints) {
      const int cp = CTerrainType::getInstance()->getCheckPoint(gate.position.x, gate.position.z);
      if (cp != g) return fmt("gates: gate %g stands on checkpoint %g, not its own", g, cp);
    }
  }
  qmVector3d lap, dir;
  const CQMSpline& line = CSplineManager::getSplineManager()->arraySpline[WayPoint];
  if (line.m_curNumPoints > 2) {
    const V4D& p = line.m_pPointArray[2];
    const CModelObject& finish = gates.back();
    const float off = std::hypot(finish.position.x - p.v[0], finish.position.z - p.v[2]);
    if (off > 300.0f) return fmt("gates: the finish gate stands %g from the lap line's point (3 m at most)", off);
  }

  // Every kind: model objects (barriers, cones, pickups, target areas) and listed records (gates, posts, decorations).
  std::map<int, int> placed;  // objType -> records
  for (CSubtileModel* subtile : s.worldModel->stmList) {
    for (size_t k = 0; k < subtile->objectList.size() && k < infos.size(); ++k) {
      const auto* first = static_cast<const uint8_t*>(subtile->objectList[k]);
      if (first == nullptr) continue;
      uint32_t count;
      // The pointer leads to the first placement record; the record count is stored at the start
      // of the header just before it.
      std::memcpy(&count, first - kPlacementBlockHeaderBytes, 4);
      // Counts are added by objType, so several object types of one kind share a total.
      placed[infos[k]->objType] += int(count);
    }
  }
  for (const CModelObject* o : s.model->objects) {
    // The model holds other objects as well, so ids outside the track's own range are skipped;
    // they would index past infos.
    if (o == nullptr || o->descriptionId < objects.firstObjectId ||
        o->descriptionId >= objects.firstObjectId + s.world.numObjects)
      continue;
    ++placed[infos[size_t(o->descriptionId - objects.firstObjectId)]->objType];
  }
  struct Want {
    uint8_t type;
    const char* name;
  };
  std::vector<Want> kinds = {{tracks::kObjBarrier, "barriers"},
                             {tracks::kObjCone, "cones"},
                             {tracks::kObjPickup, "pickups"},
                             {tracks::kObjPost, "posts"},
                             {tracks::kObjDecoration, "decorations"}};
  if (kind.type == TRACKTYPE_FREESTYLE) {
    kinds.push_back({tracks::kObjJumpArea, "jump target areas"});
    kinds.push_back({tracks::kObjLandingArea, "landing target areas"});
  }
  for (const Want& w : kinds)
    if (placed[w.type] == 0) return std::string("objects: the track has no ") + w.name;
  const int pickups = tracks::trackPickupCount(kind.type);
  if (placed[tracks::kObjPickup] != pickups)
    return fmt("objects: %g pickups, but the award set counts %g", placed[tracks::kObjPickup], pickups);

  for (int k = 0; k < int(infos.size()); ++k) {
    const CObjectDescription* d = descriptions.get(objects.firstObjectId + k);
    // The description needs no null test here, since the first loop returned if one was missing.
    if (d->geometryIdList.empty() || d->geometryIdList[0] < 0)
      return fmt("objects: object type %g has no geometry at level 0", k);
    const uint8_t type = infos[size_t(k)]->objType;
    if (type == tracks::kObjGate || type == tracks::kObjFinishGate) continue;
    if (infos[size_t(k)]->massInKg == 0) return fmt("objects: object type %g has no mass", k);
    if (d->collisionIdList.empty()) return fmt("objects: object type %g has no collision mesh", k);
  }
  return "";
}

}  // namespace

// Order matters: the load is tested first because the rest reads the loaded world, and the tile,
// label and sub-file counts are settled before the per-subtile walk relies on them.
std::string worldRuleFault(const TrackKind& kind, const WorldSession& s) {
  if (!s.loaded()) return std::string("the world does not load: ") + s.world.fault;
  if (s.world.numTiles != kind.tilesASide * kind.tilesASide) return "the tile count is not the kind's";
  // Each object type adds two labels to the fixed ones, so 30 types need 8 + 60 = 68.
  if (s.labelCount() != int(kLabelCount) + 2 * s.world.numObjects)
    return fmt("%g labels, not 8 + 2 x %g object types", s.labelCount(), s.world.numObjects);
  const int subtiles = s.world.numTiles * kSubtilesPerTile;
  if (s.subFileCount(kLabelBitmaps) != subtiles || s.subFileCount(kLabelLowDetail) != subtiles)
    return "labels 3 and 5 do not hold a sub-file per subtile";
  if (const std::string f = objectFault(kind, s); !f.empty()) return f;
  for (int n = 0; n < subtiles; ++n) {
    int32_t length;
    const uint8_t* block = s.subFile(kLabelLowDetail, n, length);
    if (const char* f = tracks::lowDetailFault(block, uint64_t(length), tracks::hasRightNeighbour(n, kind.tilesASide)))
      return "low-detail subtile " + std::to_string(n) + ": " + f;
  }
  for (auto [label, index] : {std::pair<unsigned, int>{kLabelShared, 1}, {kLabelArena, 0}}) {
    int32_t length;
    const uint8_t* block = s.subFile(label, index, length);
    // An absent or empty geometry block is accepted; only one with content is checked.
    if (block == nullptr || length == 0) continue;
    std::string why;
    if (!geoCheckBlock(std::vector<uint8_t>(block, block + length), &why))
      return "the geometry of label " + std::to_string(label) + ": " + why;
  }
  {
    int32_t length;
    const uint8_t* bonus = s.subFile(kLabelHeader, 2, length);
    std::string why;
    if (bonus == nullptr ||
        !qmbuild::bonusBlockCheck(std::vector<uint8_t>(bonus, bonus + length), qmbuild::trackAwardSet(kind.type), &why))
      return "the track bonuses are not the kind's award set: " + why;
  }
  if (const std::string f = linesFault(s); !f.empty()) return f;
  const CQMSpline& line = CSplineManager::getSplineManager()->arraySpline[WayPoint];
  const float lap = line.GetPointTime(line.m_curNumPoints - 2);
  if (lap < kind.lapMin || lap > kind.lapMax)
    return fmt("the lap is %g long, outside %g-%g", lap, kind.lapMin, kind.lapMax);
  // The list is built in full before the loop starts, so all five checks run even when the first
  // one fails, and none may assume that an earlier one passed. The first non-empty text in list
  // order is reported.
  for (const std::string& f :
       {gridFault(s), checkpointFault(kind), jumpFault(kind), aiMarkFault(kind), cameraFault(kind, s)})
    if (!f.empty()) return f;
  return "";
}

namespace {

// A folder, a device or an oversized file in the data folder is not read.
bool readHost(const std::string& path, std::vector<uint8_t>& out) {
  char why[256];
  return readInputFile(path.c_str(), 64u << 20, &out, why, sizeof why);
}

}  // namespace

// Goes on after a refusal, so one run lists every failing file, each with the first rule it
// breaks. The result reflects the whole vector, so problems must be empty on entry for true to be
// possible.
bool validateDataFolder(const std::string& root, std::vector<std::string>& problems) {
  for (const TrackKind& kind : tracks::trackKinds()) {
    const std::string name = tracks::worldFileName(kind.code);
    std::vector<uint8_t> bytes;
    if (!readHost(DataFolder::hostPath(root, name), bytes)) {
      problems.push_back("qmbuild: " + name + ": the file is missing");
      continue;
    }
    std::string fault;
    {
      // The inner scope destroys the session before the next file is loaded; the fault is a string
      // of its own and outlives it.
      const WorldSession session(bytes);
      fault = worldRuleFault(kind, session);
    }
    if (!fault.empty()) problems.push_back("qmbuild: " + name + ": " + fault);
  }
  if (!verifyCommonMaster(root))
    problems.push_back("qmbuild: COMMON\\qm02dat.bin: does not load through the game's readers");
  return problems.empty();
}
