#include "tools/qmbuild/tracks/objects.h"

#include <algorithm>
#include <cmath>

#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/collision_writer.h"
#include "tools/qmbuild/geo_writer.h"
#include "tools/qmbuild/records/bonus_block_writer.h"
#include "tools/qmbuild/tracks/heights.h"
#include "tools/qmbuild/tracks/trackside.h"
#include "tools/qmbuild/world/body_frame_mesh.h"
#include "tools/qmbuild/world/placement_writer.h"

namespace tracks {

namespace {

constexpr double kPostOut = 200;         // posts: beyond the track's edge
constexpr double kBarrierOut = 150;      // barriers: beyond the border
constexpr double kConeOut = 60;          // cones: beyond the track's edge
constexpr double kDecorationOut = 500;   // decorations: beyond the border
constexpr double kSpeakerOut = 400;      // the loudspeaker stack: beyond the start straight's border
constexpr double kSpeakerAt = 2500;      // ... this far after the grid
constexpr double kBarrierSpacing = 500;  // between barrier segments round a corner
constexpr float kGateHeight = 500;       // a gate's banner runs below this (world units, upward)

// A box in the model frame (world units, y down): x along the track, z to the left.
struct Box {
  float x0, y0, z0, x1, y1, z1;
  uint8_t r, g, b;
};

// A box standing on the origin: half sizes along x and z, height h.
Box standing(float hx, float h, float hz, uint8_t r, uint8_t g, uint8_t b) {
  return {-hx, -h, -hz, hx, 0, hz, r, g, b};
}

void addBox(GeoRun& run, const Box& box) {
  const float xs[2] = {box.x0, box.x1}, ys[2] = {box.y0, box.y1}, zs[2] = {box.z0, box.z1};
  auto corner = [&](int i, int j, int k) {
    GeoVertex v{};
    v.pos[0] = xs[i];
    v.pos[1] = ys[j];
    v.pos[2] = zs[k];
    // Darker toward the ground (y1 is the lower face).
    const float shade = j == 0 ? 1.0f : 0.7f;
    v.rgba[0] = uint8_t(float(box.r) * shade);
    v.rgba[1] = uint8_t(float(box.g) * shade);
    v.rgba[2] = uint8_t(float(box.b) * shade);
    v.rgba[3] = 128;
    return v;
  };
  const int faces[6][4][3] = {
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}},
      {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}},
      {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}}, {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}};
  for (const auto& f : faces)
    for (int idx : {0, 1, 2, 0, 2, 3}) run.vertices.push_back(corner(f[idx][0], f[idx][1], f[idx][2]));
}

// One level of geometry per list of boxes, pre-lit plain blocks.
bool levels(const std::vector<std::vector<Box>>& perLevel, std::vector<std::vector<uint8_t>>& out, std::string* error) {
  out.clear();
  for (const std::vector<Box>& boxes : perLevel) {
    GeoMesh mesh;
    GeoMaterial m;
    GeoRun run;
    for (const Box& b : boxes) addBox(run, b);
    m.runs.push_back(run);
    mesh.materials.push_back(m);
    std::vector<uint8_t> block;
    if (!geoWriteBlock(mesh, GeoBlockKind::kPlain, block, error)) return false;
    out.push_back(std::move(block));
  }
  return true;
}

bool collision(const std::vector<CollisionMesh>& meshes, std::vector<uint8_t>& out, std::string* error) {
  return collisionWriteBlock(meshes, out, error);
}

CollisionMesh boxMesh(const Box& b) { return bodyframe::collisionBoxMesh({b.x0, b.y0, b.z0}, {b.x1, b.y1, b.z1}); }
// An upright post of `sides` sides standing on the origin.
CollisionMesh postMesh(int sides, float radius, float height) {
  return bodyframe::collisionPrismMesh(sides, radius, {0, 0, 0}, {0, -height, 0});
}

}  // namespace

_Info objectInfo(int k, uint8_t objType, uint8_t hit, uint16_t mass, float friction, float elasticity, uint8_t amb) {
  _Info i{};
  i.objNum = uint8_t(k + 1);
  i.objType = objType;
  i.hitSoundId = hit;
  i.ambSoundId = amb;
  i.friction = friction;
  i.elasticity = elasticity;
  i.massInKg = mass;
  i.numberOf = 1;
  return i;
}

// The unit heading of the line at s.
void headingAt(const TrackPlan& plan, double s, double& hx, double& hz) {
  double x0, z0, x1, z1;
  plan.line.at(s - 50.0, 0.0, x0, z0);
  plan.line.at(s + 50.0, 0.0, x1, z1);
  const double d = std::hypot(x1 - x0, z1 - z0);
  hx = (x1 - x0) / d;
  hz = (z1 - z0) / d;
}

// The record of an object at (s, offset), standing on the ground, its x axis along the track.
_obj_layout placeAt(const TrackPlan& plan, double s, double offset) {
  double x, z, hx, hz;
  plan.line.at(s, offset, x, z);
  headingAt(plan, s, hx, hz);
  // A turn by phi about y takes x to (cos phi, -sin phi) in (x, z): phi = atan2(-hz, hx).
  const double phi = std::atan2(-hz, hx);
  return placementRecord(float(x), float(-groundHeight(plan, x, z)), float(z),
                         {float(std::cos(phi / 2)), 0.0f, float(std::sin(phi / 2)), 0.0f});
}

// The record of an object at world (x, z), standing on the ground, its x axis turned `phi` about y.
_obj_layout placeTurned(const TrackPlan& plan, double x, double z, double phi) {
  return placementRecord(float(x), float(-groundHeight(plan, x, z)), float(z),
                         {float(std::cos(phi / 2)), 0.0f, float(std::sin(phi / 2)), 0.0f});
}

// Whether (s, offset) lies at least `clear` beyond the track's edge of every stretch of track.
bool clearOfTrack(const TrackPlan& plan, double s, double offset, double clear) {
  double x, z, ps, po;
  plan.line.at(s, offset, x, z);
  plan.line.project(x, z, ps, po);
  return std::fabs(po) >= plan.halfWidthAt(ps) + clear;
}

// Whether s lies on a jump's stretches or within `margin` of them.
bool nearJump(const TrackPlan& plan, double s, double margin) {
  for (const JumpPlan& j : plan.jumps)
    if (plan.within(s, j.preload0 - margin, j.end + margin)) return true;
  return false;
}

namespace {

// The corners: each arc's start, length and the side its outside lies on (+1 left, -1 right).
struct Corner {
  double s0, length;
  double outside;
};
std::vector<Corner> corners(const TrackPlan& plan) {
  std::vector<Corner> out;
  for (const TrackLine::Span& span : plan.line.spans()) {
    if (span.straight) continue;
    double h0x, h0z, h1x, h1z;
    headingAt(plan, span.s0 + 60.0, h0x, h0z);
    headingAt(plan, span.s0 + span.length * 0.25 + 60.0, h1x, h1z);
    // The heading turning toward the left vector (-hz, hx) is a left-hand corner: its outside is on the right.
    const double turn = -h1x * h0z + h1z * h0x;
    out.push_back({span.s0, span.length, turn > 0 ? -1.0 : 1.0});
  }
  return out;
}

bool barrierType(const TrackPlan& plan, int k, TrackObjectType& t, std::string* error) {
  t.name = "barrier";
  t.info = objectInfo(k, kObjBarrier, kHitTyre, 500, 0.8f, 0.3f);
  const Box tyres = standing(200, 80, 30, 40, 40, 44), band = {-200, -100, -30, 200, -80, 30, 200, 200, 200};
  const Box whole = standing(200, 100, 30, 60, 60, 64);
  if (!levels({{tyres, band}, {whole}}, t.levels, error) || !collision({boxMesh(whole)}, t.collision, error))
    return false;
  for (const Corner& c : corners(plan)) {
    const int n = std::clamp(int(c.length * 0.6 / kBarrierSpacing) + 1, 1, 4);
    for (int i = 0; i < n; ++i) {
      const double s = c.s0 + c.length * 0.5 + (double(i) - double(n - 1) / 2.0) * kBarrierSpacing;
      const double offset = c.outside * (plan.halfWidthAt(s) + kBorderWidth + kBarrierOut);
      if (clearOfTrack(plan, s, offset, kBorderWidth + kBarrierOut - 10.0))
        t.records.push_back(placeAt(plan, s, offset));
    }
  }
  return true;
}

bool speakerType(const TrackPlan& plan, int k, TrackObjectType& t, std::string* error) {
  t.name = "loudspeaker stack";
  t.info = objectInfo(k, kObjBarrier, kHitMetal, 300, 0.6f, 0.2f, kAmbience);
  const Box stand = standing(50, 100, 40, 90, 90, 90), cabinets = {-60, -250, -40, 60, -100, 40, 30, 30, 34};
  const Box whole = standing(60, 250, 40, 40, 40, 44);
  if (!levels({{stand, cabinets}, {whole}}, t.levels, error) || !collision({boxMesh(whole)}, t.collision, error))
    return false;
  t.records.push_back(placeAt(plan, kSpeakerAt, -(plan.halfWidthAt(kSpeakerAt) + kBorderWidth + kSpeakerOut)));
  return true;
}

bool coneType(const TrackPlan& plan, int k, TrackObjectType& t, std::string* error) {
  t.name = "cone";
  t.info = objectInfo(k, kObjCone, kHitPlastic, 2, 0.7f, 0.4f);
  const Box base = standing(16, 4, 16, 230, 110, 20), body = {-8, -45, -8, 8, -4, 8, 240, 120, 30};
  if (!levels({{base, body}}, t.levels, error) || !collision({postMesh(8, 12.0f, 45.0f)}, t.collision, error))
    return false;
  for (const Corner& c : corners(plan)) {
    const double s = c.s0 + c.length * 0.5, offset = -c.outside * (plan.halfWidthAt(s) + kConeOut);
    if (clearOfTrack(plan, s, offset, kConeOut - 10.0)) t.records.push_back(placeAt(plan, s, offset));
  }
  return true;
}

bool pickupType(const TrackPlan& plan, int k, TrackObjectType& t, std::string* error) {
  t.name = "pickup";
  t.info = objectInfo(k, kObjPickup, 0, 1, 0.5f, 0.0f);
  const Box icon = {-30, -130, -30, 30, -70, 30, 250, 220, 40};
  if (!levels({{icon}}, t.levels, error) || !collision({boxMesh(standing(60, 160, 60, 0, 0, 0))}, t.collision, error))
    return false;
  const int n = trackPickupCount(plan.kind->type);
  const double startEnd = kWideAhead + kNarrowing;
  for (int i = 0; i < n; ++i) {
    double s = startEnd + (plan.length - startEnd - kWideBehind) * (double(i) + 0.5) / double(n);
    for (int tries = 0; tries < int(plan.length / 100.0) && nearJump(plan, s, 500.0); ++tries) s += 100.0;
    const double offset = (i % 2 == 0 ? 0.4 : -0.4) * plan.halfWidthAt(s);
    t.records.push_back(placeAt(plan, s, offset));
  }
  return true;
}

// Where the gates stand: gate n at checkpoint strip n, the finish gate at the lap line.
std::vector<double> gatePlaces(const TrackPlan& plan) {
  std::vector<double> out;
  for (double cp : plan.checkpoints) out.push_back(cp + kStripThickness / 2);
  out.push_back(2 * plan.spacing);  // line 0's lap point
  return out;
}

bool postType(const TrackPlan& plan, int k, TrackObjectType& t, std::string* error) {
  t.name = "post";
  t.info = objectInfo(k, kObjPost, kHitMetal, 50, 0.6f, 0.2f);
  if (!levels({{standing(15, kGateHeight, 15, 200, 200, 200)}}, t.levels, error) ||
      !collision({postMesh(8, 15.0f, kGateHeight)}, t.collision, error))
    return false;
  for (double s : gatePlaces(plan))
    for (double side : {1.0, -1.0}) t.records.push_back(placeAt(plan, s, side * (plan.halfWidthAt(s) + kPostOut)));
  return true;
}

bool decorationType(const TrackPlan& plan, int k, TrackObjectType& t, std::string* error) {
  t.info = objectInfo(k, kObjDecoration, kHitMetal, 200, 0.7f, 0.2f);
  static const char* const names[] = {"cactus", "hay bale", "tree", "tyre stack"};
  t.name = names[std::clamp(int(plan.kind->type), 0, 3)];
  float hx = 0, h = 0, hz = 0;
  const std::vector<ModelKit> model = decorationModel(plan.kind->type, hx, h, hz);
  if (!modelLevels(model, t.levels, error) || !collision({boxMesh(standing(hx, h, hz, 0, 0, 0))}, t.collision, error))
    return false;
  for (int i = 0; i < kDecorationsPerLap; ++i) {
    const double s = plan.length * (double(i) + 0.5) / kDecorationsPerLap;
    for (double side : {i % 2 == 0 ? 1.0 : -1.0, i % 2 == 0 ? -1.0 : 1.0}) {
      const double offset = side * (plan.halfWidthAt(s) + kBorderWidth + kDecorationOut);
      if (!clearOfTrack(plan, s, offset, kBorderWidth + kDecorationOut - 10.0)) continue;
      t.records.push_back(placeAt(plan, s, offset));
      break;
    }
  }
  return true;
}

// A gate across the track: two uprights and a banner between them, `half` either side of its origin.
bool gateType(int k, double half, bool finish, TrackObjectType& t, std::string* error) {
  t.name = finish ? "finish gate" : "gate";
  t.info = objectInfo(k, finish ? kObjFinishGate : kObjGate, kHitMetal, 0, 0.6f, 0.2f);
  const float w = float(half), h = kGateHeight;
  const uint8_t r = finish ? 240 : 40, g = finish ? 240 : 90, b = finish ? 240 : 200;
  const Box left = {-15, -h, w - 15, 15, 0, w + 15, 200, 200, 200},
            right = {-15, -h, -w - 15, 15, 0, -w + 15, 200, 200, 200};
  const Box banner = {-5, -h, -w, 5, -h + 80, w, r, g, b};
  std::vector<std::vector<Box>> shape = {{left, right, banner}};
  if (finish) shape[0].push_back({-6, -h + 30, -w, 6, -h + 50, w, 20, 20, 20});  // the black band
  shape.push_back({banner});
  return levels(shape, t.levels, error);
}

// The target areas of a freestyle jump: over its lip (7) and over its landing (8). The first jump's in lap
// order but the big kicker's, whose landing falls into its pit, away from a box laid on the ground.
bool targetTypes(const TrackPlan& plan, int k, std::vector<TrackObjectType>& out, std::string* error) {
  const auto first = std::find_if(plan.jumps.begin(), plan.jumps.end(),
                                  [](const JumpPlan& jump) { return jump.shape != JumpShape::knoll; });
  if (first == plan.jumps.end()) return qmbuild::fail(error, "the freestyle track has no jump for its target areas");
  const JumpPlan& j = *first;
  const double half = plan.halfWidthAt(j.table0);
  struct Area {
    const char* name;
    uint8_t kind;
    double s, depth;
  } areas[] = {{"jump target area", kObjJumpArea, j.table0, 300.0},
               {"landing target area", kObjLandingArea, (j.landing0 + j.landing1) / 2, (j.landing1 - j.landing0) / 2}};
  for (const Area& a : areas) {
    TrackObjectType t;
    t.name = a.name;
    t.info = objectInfo(k++, a.kind, 0, 1, 0.5f, 0.0f);
    const float hx = float(a.depth), hz = float(half);
    if (!levels({{{-hx, -4, -hz, hx, 0, hz, 250, 60, 60}}}, t.levels, error) ||
        !collision({boxMesh(standing(hx, 300, hz, 0, 0, 0))}, t.collision, error))
      return false;
    t.records.push_back(placeAt(plan, a.s, 0.0));
    out.push_back(std::move(t));
  }
  return true;
}

}  // namespace

int trackPickupCount(TrackType kind) {
  for (const qmbuild::TrackAward& a : qmbuild::trackAwardSet(kind))
    if (a.type == PICKUP_ICON) return int(a.value);
  return 2;
}

bool trackObjectTypes(const TrackPlan& plan, std::vector<TrackObjectType>& out, std::string* error) {
  out.clear();
  if (plan.kind == nullptr) return qmbuild::fail(error, "the track's plan failed");
  using Maker = bool (*)(const TrackPlan&, int, TrackObjectType&, std::string*);
  for (Maker make : {Maker(barrierType), Maker(speakerType), Maker(coneType), Maker(pickupType), Maker(postType),
                     Maker(decorationType)}) {
    TrackObjectType t;
    if (!make(plan, int(out.size()), t, error)) return false;
    out.push_back(std::move(t));
  }
  const std::vector<double> gates = gatePlaces(plan);
  const int firstGate = int(out.size());
  for (size_t g = 0; g < gates.size(); ++g) {
    const bool finish = g + 1 == gates.size();
    TrackObjectType t;
    if (!gateType(int(out.size()), plan.halfWidthAt(gates[g]) + kPostOut, finish, t, error)) return false;
    t.records.push_back(placeAt(plan, gates[g], 0.0));
    if (!finish && g > 0) t.ownRecord = false;
    out.push_back(std::move(t));
  }
  out[size_t(firstGate)].info.numberOf = uint8_t(gates.size() - 1);
  if (plan.kind->type == TRACKTYPE_FREESTYLE && !targetTypes(plan, int(out.size()), out, error)) return false;
  return tracksideTypes(plan, int(out.size()), out, error);
}

}  // namespace tracks
