#include "tools/qmbuild/tracks/trackside.h"

#include <algorithm>
#include <cmath>

#include "tools/qmbuild/collision_writer.h"
#include "tools/qmbuild/tracks/layout.h"
#include "tools/qmbuild/tracks/sky_arena.h"
#include "tools/qmbuild/world/body_frame_mesh.h"

namespace tracks {

namespace {

constexpr double kLining = 60;         // tuff blocks and fences: beyond the border
constexpr double kWorldMargin = 1000;  // scattered objects: inside the world by this

// Colours (pre-lit, before the world colour).
constexpr Rgb kBark{90, 64, 40}, kNeedles{40, 92, 44}, kNeedlesDark{30, 74, 36}, kCactus{70, 130, 62},
    kCactusDark{56, 108, 50}, kRock{128, 116, 100}, kRockDark{104, 94, 82}, kBrush{128, 116, 70},
    kBrushDark{100, 86, 52}, kTuffWhite{220, 220, 220}, kTuffBlue{40, 80, 180}, kPost{180, 180, 180},
    kTapeRed{220, 40, 40}, kTapeWhite{235, 235, 235}, kCanvas{225, 225, 215}, kRoof{200, 50, 40},
    kPlywood{168, 132, 88}, kSteelRust{150, 70, 44}, kSteelDark{110, 50, 34}, kHay{210, 190, 110}, kTyre{35, 35, 38};

bool boxCollision(float hx, float h, float hz, std::vector<uint8_t>& out, std::string* error) {
  return collisionWriteBlock({bodyframe::collisionBoxMesh({-hx, -h, -hz}, {hx, 0, hz})}, out, error);
}

// A decoration type of the given models, its collision a box of the given half sizes and height.
bool decorationType(const char* name, int k, const std::vector<ModelKit>& model, float hx, float h, float hz,
                    TrackObjectType& t, std::string* error) {
  t.name = name;
  t.info = objectInfo(k, kObjDecoration, kHitMetal, 200, 0.7f, 0.2f);
  return modelLevels(model, t.levels, error) && boxCollision(hx, h, hz, t.collision, error);
}

// Records along both sides of the track every `step`, `out` beyond the
// border, turned along it; off the jumps' stretches and wherever another
// stretch of track comes nearer.
void lineBothSides(const TrackPlan& plan, double step, double out, TrackObjectType& t) {
  for (double s = step / 2; s < plan.length; s += step) {
    if (nearJump(plan, s, 300.0)) continue;
    for (double side : {1.0, -1.0}) {
      const double offset = side * (plan.halfWidthAt(s) + kBorderWidth + out);
      if (clearOfTrack(plan, s, offset, kBorderWidth + out - 10.0)) t.records.push_back(placeAt(plan, s, offset));
    }
  }
}

// `count` records scattered beside the track, `near` to `far` beyond its
// border, each turned at random; a place too near another stretch of track
// or outside the world is drawn again (at most 20 times).
void scatter(const TrackPlan& plan, uint64_t salt, int count, double near, double far, TrackObjectType& t) {
  LayoutRandom random(uint64_t(plan.kind->seed) * 0x9E3779B97F4A7C15ull + uint64_t(plan.kind->type) * 977 + salt);
  const double side = worldSide(*plan.kind);
  for (int i = 0; i < count; ++i) {
    for (int tries = 0; tries < 20; ++tries) {
      const double s = random.range(0.0, plan.length), d = random.range(near, far), phi = random.range(0.0, 6.2831853);
      const double offset = (random.unit() < 0.5 ? -1.0 : 1.0) * (plan.halfWidthAt(s) + kBorderWidth + d);
      double x, z;
      plan.line.at(s, offset, x, z);
      if (x < kWorldMargin || z < kWorldMargin || x > side - kWorldMargin || z > side - kWorldMargin) continue;
      if (!clearOfTrack(plan, s, offset, kBorderWidth + near - 10.0)) continue;
      t.records.push_back(placeTurned(plan, x, z, phi));
      break;
    }
  }
}

// A conifer: a trunk under three stacked cones; fewer sides and cones further off.
std::vector<ModelKit> treeModel() {
  ModelKit near, mid, far;
  near.prism(6, 0, 0, 0, -260, 28, 20, kBark);
  near.prism(8, 0, 0, -160, -430, 230, 0, kNeedlesDark, 0.3f);
  near.prism(8, 0, 0, -340, -590, 180, 0, kNeedles, 0.1f);
  near.prism(7, 0, 0, -500, -760, 120, 0, kNeedles, 0.5f);
  mid.prism(4, 0, 0, 0, -240, 26, 26, kBark);
  mid.prism(6, 0, 0, -160, -560, 220, 0, kNeedlesDark, 0.3f);
  mid.prism(5, 0, 0, -420, -760, 150, 0, kNeedles);
  far.prism(4, 0, 0, 0, -760, 220, 0, kNeedlesDark);
  return {near, mid, far};
}

// A saguaro: a ribbed trunk and two arms turning up.
std::vector<ModelKit> cactusModel() {
  ModelKit near, far;
  near.prism(7, 0, 0, 0, -380, 26, 22, kCactus, 0.2f);
  near.beam({0, -170, 0}, {-85, -190, 0}, 13, kCactusDark).prism(6, -90, 0, -180, -290, 16, 13, kCactus);
  near.beam({0, -220, 0}, {80, -235, 0}, 13, kCactusDark).prism(6, 85, 0, -225, -320, 15, 12, kCactus);
  far.prism(5, 0, 0, 0, -380, 26, 22, kCactus).box(-100, -290, -12, 100, -180, 12, kCactusDark);
  return {near, far};
}

std::vector<ModelKit> rockModel() {
  ModelKit near, far;
  near.prism(7, 0, 0, 10, -80, 120, 70, kRock, 0.4f).prism(5, 110, 60, 10, -45, 60, 30, kRockDark, 1.1f);
  far.prism(5, 0, 0, 10, -80, 120, 60, kRock);
  return {near, far};
}

// Dry brush: thin blades fanned out from its root, drawn from both sides.
std::vector<ModelKit> brushModel() {
  ModelKit near, far;
  for (int i = 0; i < 6; ++i) {
    const float a = 6.2831853f * float(i) / 6.0f, c = std::cos(a), s = std::sin(a);
    const Rgb colour = i % 2 == 0 ? kBrush : kBrushDark;
    near.panel({-12 * s, 0, 12 * c}, {12 * s, 0, -12 * c}, {95 * c + 10 * s, -90, 95 * s - 10 * c},
               {95 * c - 10 * s, -95, 95 * s + 10 * c}, colour);
  }
  far.prism(5, 0, 0, 0, -80, 90, 30, kBrushDark);
  return {near, far};
}

// Three tuff blocks in a row along the track, white, blue, white.
std::vector<ModelKit> tuffModel() {
  ModelKit near, far;
  for (int i = 0; i < 3; ++i) {
    const float x0 = -300 + 200 * float(i);
    near.box(x0 + 5, -70, -35, x0 + 195, 0, 35, i == 1 ? kTuffBlue : kTuffWhite);
  }
  far.box(-295, -70, -35, 295, 0, 35, kTuffWhite);
  return {near, far};
}

// A fence post with two strands of tape to the next post, 10 m along.
std::vector<ModelKit> fenceModel() {
  ModelKit near, far;
  near.box(-504, -110, -4, -496, 0, 4, kPost);
  near.box(-496, -102, -1, 504, -94, 1, kTapeRed).box(-496, -62, -1, 504, -54, 1, kTapeWhite);
  far.box(-500, -102, -2, 500, -90, 2, kTapeRed);
  return {near, far};
}

// A tent: canvas walls under a striped pyramid roof.
std::vector<ModelKit> tentModel() {
  ModelKit m;
  m.box(-300, -200, -300, 300, 0, 300, kCanvas);
  const V3 apex{0, -380, 0}, c[4] = {{-320, -200, -320}, {320, -200, -320}, {320, -200, 320}, {-320, -200, 320}};
  for (int i = 0; i < 4; ++i) m.triangle(c[i], c[(i + 1) % 4], apex, {0, -250, 0}, i % 2 == 0 ? kRoof : kCanvas);
  return {m};
}

// A ramp of plywood on a frame: a wedge rising along x.
std::vector<ModelKit> rampModel() {
  ModelKit m;
  const V3 inside{50, -40, 0};
  const V3 a{-250, 0, -150}, b{250, 0, -150}, c{250, 0, 150}, d{-250, 0, 150}, e{250, -180, -150}, f{250, -180, 150};
  m.triangle(a, b, e, inside, kPlywood).triangle(d, f, c, inside, kPlywood);      // the sides
  m.triangle(a, e, f, inside, kPlywood).triangle(a, f, d, inside, kPlywood);      // the slope
  m.triangle(b, c, f, inside, kSteelDark).triangle(b, f, e, inside, kSteelDark);  // the back
  return {m};
}

// A shipping container with ribbed doors at each end.
std::vector<ModelKit> containerModel() {
  ModelKit near, far;
  near.box(-600, -260, -122, 600, 0, 122, kSteelRust);
  near.box(-612, -250, -110, -600, -10, 110, kSteelDark).box(600, -250, -110, 612, -10, 110, kSteelDark);
  for (float x : {-400.0f, -200.0f, 0.0f, 200.0f, 400.0f}) near.box(x - 8, -262, -126, x + 8, 0, 126, kSteelDark);
  far.box(-600, -260, -122, 600, 0, 122, kSteelRust);
  return {near, far};
}

// A banner hung on an arena wall's inner face: its front toward +z.
std::vector<ModelKit> bannerModel() {
  static const Rgb kColours[] = {{200, 40, 40}, {240, 200, 40}, {40, 90, 200}};
  ModelKit m;
  for (int i = 0; i < 3; ++i) {
    const float x0 = -500 + 1000.0f * float(i) / 3.0f;
    m.box(x0, -230, 0, x0 + 1000.0f / 3.0f, -80, 6, kColours[i]);
  }
  return {m};
}

// A grandstand section 12 m long behind an arena wall: six tiers stepping
// up and back from the wall (toward -z), the lowest just above the wall's top.
std::vector<ModelKit> standModel() {
  static const Rgb kTiers[] = {{70, 70, 80}, {110, 90, 84}, {84, 84, 110}, {120, 104, 90}, {76, 90, 84}, {104, 84, 96}};
  ModelKit near, far;
  for (int t = 0; t < 6; ++t)
    near.box(-600, -(320 + 110.0f * float(t)), -200.0f * float(t + 1), 600, 0, -200.0f * float(t), kTiers[t]);
  for (int t = 0; t < 3; ++t)
    far.box(-600, -(430 + 220.0f * float(t)), -400.0f * float(t + 1), 600, 0, -400.0f * float(t), kTiers[2 * t + 1]);
  return {near, far};
}

// Records along each arena wall every `step`, `out` from its inner face
// (negative: outward from its outer face), turned so that +z faces the arena.
void alongArenaWalls(const TrackPlan& plan, double step, bool inner, TrackObjectType& t) {
  const std::vector<ArenaWall> walls = arenaWalls(plan);
  const double side = worldSide(*plan.kind);
  for (size_t i = 0; i < walls.size(); ++i) {
    const ArenaWall& w = walls[i];
    const bool alongX = i < 2;
    const double a0 = alongX ? w.x0 : w.z0, a1 = alongX ? w.x1 : w.z1;
    const double face = inner ? (i == 0   ? w.z1
                                 : i == 1 ? w.z0
                                 : i == 2 ? w.x1
                                          : w.x0)
                              : (i == 0   ? w.z0
                                 : i == 1 ? w.z1
                                 : i == 2 ? w.x0
                                          : w.x1);
    const double phi = i == 0 ? 0.0 : i == 1 ? 3.14159265358979 : i == 2 ? 1.5707963267949 : -1.5707963267949;
    for (double a = a0 + step / 2; a + step / 2 <= a1; a += step) {
      const double x = alongX ? a : face, z = alongX ? face : a;
      if (x < 0 || z < 0 || x >= side || z >= side) continue;
      t.records.push_back(placeTurned(plan, x, z, phi));
    }
  }
}

}  // namespace

std::vector<ModelKit> decorationModel(TrackType kind, float& halfX, float& height, float& halfZ) {
  switch (kind) {
    case TRACKTYPE_BAJA:
      halfX = 25, height = 380, halfZ = 25;
      return cactusModel();
    case TRACKTYPE_INDOOR: {  // a round-cornered hay bale
      halfX = 120, height = 60, halfZ = 60;
      ModelKit m;
      m.box(-120, -60, -52, 120, 0, 52, kHay).box(-112, -56, -60, 112, -4, 60, kHay);
      return {m};
    }
    case TRACKTYPE_OUTDOOR:
      halfX = 28, height = 260, halfZ = 28;
      return treeModel();
    default: {  // a stack of four tyres
      halfX = 60, height = 120, halfZ = 60;
      ModelKit m;
      for (int i = 0; i < 4; ++i)
        m.prism(8, 0, 0, -30.0f * float(i), -30.0f * float(i + 1) + 3, 60, 60, kTyre, 0.2f * float(i));
      return {m};
    }
  }
}

bool tracksideTypes(const TrackPlan& plan, int k, std::vector<TrackObjectType>& out, std::string* error) {
  auto add = [&](const char* name, const std::vector<ModelKit>& model, float hx, float h, float hz, auto&& place) {
    TrackObjectType t;
    if (!decorationType(name, k, model, hx, h, hz, t, error)) return false;
    place(t);
    ++k;
    out.push_back(std::move(t));
    return true;
  };
  switch (plan.kind->type) {
    case TRACKTYPE_INDOOR:
      return add("tuff blocks", tuffModel(), 300, 70, 35,
                 [&](TrackObjectType& t) { lineBothSides(plan, 600, kLining, t); }) &&
             add("banner", bannerModel(), 500, 230, 3,
                 [&](TrackObjectType& t) { alongArenaWalls(plan, 1500, true, t); }) &&
             add("grandstand", standModel(), 600, 870, 600,
                 [&](TrackObjectType& t) { alongArenaWalls(plan, 1200, false, t); });
    case TRACKTYPE_OUTDOOR:
      return add("fence", fenceModel(), 500, 110, 4,
                 [&](TrackObjectType& t) { lineBothSides(plan, 1000, kLining, t); }) &&
             add("tree", treeModel(), 28, 260, 28, [&](TrackObjectType& t) { scatter(plan, 1, 40, 1600, 4500, t); }) &&
             add("tent", tentModel(), 300, 200, 300, [&](TrackObjectType& t) {
               for (double s : {-600.0, 200.0, 1000.0}) {
                 const double offset = plan.halfWidthAt(s) + kBorderWidth + 900;
                 if (clearOfTrack(plan, s, offset, kBorderWidth + 600)) t.records.push_back(placeAt(plan, s, offset));
               }
             });
    case TRACKTYPE_BAJA:
      return add("cactus", cactusModel(), 25, 380, 25,
                 [&](TrackObjectType& t) { scatter(plan, 2, 30, 1600, 4500, t); }) &&
             add("rock", rockModel(), 120, 80, 120, [&](TrackObjectType& t) { scatter(plan, 3, 40, 400, 4000, t); }) &&
             add("dry brush", brushModel(), 90, 90, 90,
                 [&](TrackObjectType& t) { scatter(plan, 4, 60, 400, 4000, t); });
    default:
      return add("ramp", rampModel(), 250, 180, 150, [&](TrackObjectType& t) { scatter(plan, 5, 6, 1200, 4000, t); }) &&
             add("container", containerModel(), 612, 262, 126,
                 [&](TrackObjectType& t) { scatter(plan, 6, 6, 1500, 4000, t); });
  }
}

}  // namespace tracks
