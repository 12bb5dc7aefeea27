/*
 * Builds the rider's skinned mesh at a chosen level of detail from lofted tubes and a few boxes.
 * riderModel sizes the material list, wraps the mesh in a Rider and passes it through torso, arm,
 * leg and helmet, which append to the same mesh. The level decides how many sides a cross-section
 * has, which parts are left out, and whether the parts read separate suit and gear sheets or one
 * combined sheet.
 */
#include "tools/qmbuild/common/racer_meshes.h"
#include "tools/qmbuild/common/racer_shapes.h"
#include "tools/qmbuild/common/racer_sheets.h"
#include "tools/qmbuild/common/rider_bike_models.h"

namespace qmbuild {
namespace {

using namespace shapes;
using sheets::inset;

// Rider bones.
constexpr uint32_t kWaist = 1, kSpine = 2, kChest = 3, kNeck = 4, kHead = 15, kPelvis = 16;
// Per side: clavicle, upper arm, forearm, hand, fingers; hip, knee, ankle, foot, toe (the right's 5 on).
constexpr uint32_t kUpperArm = 6, kForearm = 7, kHand = 8, kFingers = 9, kHip = 17, kKnee = 18, kAnkle = 19,
                   kFoot = 20, kToe = 21;

// Arms, legs and helmet are placed from these rest positions and follow a changed skeleton; the
// torso's ring centres are typed in and have to be adjusted by hand.
V3 bind(uint32_t bone) {
  const _vector3d& p = riderSkeleton()[bone].globalPos;
  return {p.x, p.y, p.z};
}

// t runs down the sheet; flipped so that the loft's first ring takes the rectangle's bottom.
UvRect upward(UvRect r) { return {r.s0, r.t1, r.s1, r.t0}; }

// Holds the mesh by reference, so the mesh has to outlive it. The part builders pick materials and
// sheet areas through it and need not know how many materials the level has.
struct Rider {
  GeoMesh& mesh;
  RacerDetail detail;
  GeoMaterial& suit() { return mesh.materials[0]; }
  // With a single material the gear shares the suit's, and gearArea then points into the combined
  // sheet.
  GeoMaterial& gear() { return mesh.materials[mesh.materials.size() > 1 ? 1 : 0]; }
  // A rectangle of the suit's or the gear's sheet as this level's material reads it.
  UvRect suitArea(UvRect r) const { return combined() ? sheets::combinedSuit(inset(r, 1.5f, 32)) : inset(r); }
  UvRect gearArea(UvRect r) const { return combined() ? sheets::combinedGear(inset(r, 1.5f, 32)) : inset(r); }
  bool combined() const { return detail == RacerDetail::kLow || detail == RacerDetail::kShadow; }
  bool fine() const { return detail == RacerDetail::kDetailed; }
  bool shadow() const { return detail == RacerDetail::kShadow; }
  // A loft; the shadow keeps only its ends and the rings at joints, which it needs to bend.
  void loft(GeoMaterial& m, std::vector<Ring> rings, const std::vector<std::array<float, 2>>& section, V3 side,
            UvRect uv) const {
    // A ring counts as a joint when its skin names two different bones. The sleeve's five rings
    // come down to three this way: shoulder, elbow and cuff.
    if (shadow() && rings.size() > 2) {
      std::vector<Ring> kept = {rings.front()};
      for (size_t i = 1; i + 1 < rings.size(); ++i)
        if (rings[i].skin.a != rings[i].skin.b) kept.push_back(rings[i]);
      kept.push_back(rings.back());
      rings = kept;
    }
    addLoft(m, rings, section, side, uv);
  }
  // The shadow takes four sides whatever the caller passes: sec(10, 8, 6) gives 10, 8, 6 and 4
  // from the detailed level down.
  std::vector<std::array<float, 2>> sec(int detailed, int mid, int low) const {
    const int n = detail == RacerDetail::kDetailed ? detailed
                  : detail == RacerDetail::kMid    ? mid
                  : detail == RacerDetail::kLow    ? low
                                                   : 4;
    return section(n, n == 4);
  }
};

// Jersey from the waist to the collar; the pants' seat across the hips.
void torso(Rider& r) {
  // The rings climb from y = 60 to y = 115, hence the flipped rectangle. Their skins pass from the
  // pelvis up to the neck, so the jersey bends along the spine.
  r.loft(r.suit(),
          {{{0, 60, 48}, 15, 11, blend(kPelvis, kWaist, 0.5f)},
           {{0, 74, 55}, 16, 11.5f, rigid(kWaist)},
           {{0, 88, 63}, 17, 12, blend(kWaist, kSpine, 0.5f)},
           {{0, 100, 70}, 19, 12, blend(kSpine, kChest, 0.7f)},
           {{0, 109, 76}, 15, 9.5f, rigid(kChest)},
           {{0, 115, 80}, 6, 6, blend(kChest, kNeck, 0.5f)}},
          r.sec(10, 8, 6), {1, 0, 0}, upward(r.suitArea(sheets::kJersey)));
  // This loft runs across the body from x = 14 to x = -14, so its side vector is y; the jersey's x
  // would lie along the loft's own axis.
  r.loft(r.suit(),
          {{{14, 57, 45}, 6, 9, rigid(kPelvis)}, {{0, 58, 45}, 7.5f, 11, rigid(kPelvis)},
           {{-14, 57, 45}, 6, 9, rigid(kPelvis)}},
          r.sec(8, 6, 4), {0, 1, 0}, r.suitArea(sheets::kBelt));
}

// Sleeves from the shoulder over the elbow to the cuff; gloves to the finger tips.
void arm(Rider& r, float x, uint32_t first) {
  // Turns a first-side bone constant into this arm's bone: with first = 11, kForearm (7) becomes 7
  // - 6 + 11 = 12.
  const auto b = [first](uint32_t bone) { return bone - kUpperArm + first; };
  const V3 shoulder = bind(b(kUpperArm)), elbow = bind(b(kForearm)), wrist = bind(b(kHand)),
           fingers = bind(b(kFingers));
  const V3 side = {0, 1, 0};
  // x is 1 or -1, so the first ring moves 4 units towards the middle on either side and sits
  // inside the jersey, sharing the chest's movement.
  r.loft(r.suit(),
          {{add(shoulder, {-x * 4, 2, -2}), 7, 7, blend(kChest, b(kUpperArm), 0.6f)},
           {lerp(shoulder, elbow, 0.5f), 5.8f, 5.8f, rigid(b(kUpperArm))},
           {elbow, 5, 5, blend(b(kUpperArm), b(kForearm), 0.5f)},
           {lerp(elbow, wrist, 0.5f), 4.8f, 4.5f, rigid(b(kForearm))},
           {lerp(elbow, wrist, 0.88f), 4, 4, blend(b(kForearm), b(kHand), 0.4f)}},
          r.sec(8, 6, 4), side, r.suitArea(sheets::kSleeve));
  if (r.shadow()) return;
  // The glove starts at 0.8 of the forearm with radius 4.6, over a sleeve that ends at 0.88 with
  // radius 4, so the overlap covers the sleeve's open end.
  r.loft(r.gear(),
          {{lerp(elbow, wrist, 0.8f), 4.6f, 4.6f, rigid(b(kForearm))},
           {add(wrist, {0, 0.5f, 0}), 4.4f, 3.6f, rigid(b(kHand))},
           {fingers, 4.0f, 3.0f, blend(b(kHand), b(kFingers), 0.5f)},
           {add(fingers, {0, -1, 3}), 3.0f, 2.2f, rigid(b(kFingers))}},
          r.sec(6, 6, 4), side, r.gearArea(sheets::kGlove));
}

// Pants from the hip over the knee into the boot; the knee guard; the boot down to the sole.
void leg(Rider& r, float x, uint32_t first) {
  const auto b = [first](uint32_t bone) { return bone - kHip + first; };
  const V3 hip = bind(b(kHip)), knee = bind(b(kKnee)), ankle = bind(b(kAnkle)), foot = bind(b(kFoot)),
           toe = bind(b(kToe));
  const V3 outward = {x, 0, 0};  // s 0 on the leg's outer side, where the pants' stripe runs
  r.loft(r.suit(),
          {{add(hip, {x * 1, -2, 1}), 8.5f, 8.5f, blend(kPelvis, b(kHip), 0.7f)},
           {lerp(hip, knee, 0.5f), 8, 7.5f, rigid(b(kHip))},
           {knee, 6.8f, 6.8f, blend(b(kHip), b(kKnee), 0.5f)},
           {lerp(knee, ankle, 0.22f), 6.2f, 6.2f, rigid(b(kKnee))}},
          r.sec(8, 6, 4), outward, r.suitArea(sheets::kPants));
  if (!r.shadow() && r.detail != RacerDetail::kLow) {
    const V3 shin = unit(sub(ankle, knee));
    // The double cross product leaves the part of z that is square to the shin: a shin of (0, -1,
    // 0) gives (0, 0, 1). It needs a shin that is not parallel to z.
    const V3 front = unit(cross(cross(shin, {0, 0, 1}), shin));  // the leg's front, square to the shin
    const V3 ahead = dot(front, {0, 0, 1}) > 0 ? front : scale(front, -1);
    // The rings lie 5 above the knee and 6 and 16 below it along the shin. Only the top one is
    // shared with the thigh, so the guard mostly follows the lower leg.
    r.loft(r.gear(),
            {{add(knee, add(scale(ahead, 3), scale(shin, -5))), 6, 5, blend(b(kHip), b(kKnee), 0.5f)},
             {add(knee, add(scale(ahead, 3.5f), scale(shin, 6))), 6, 5.5f, rigid(b(kKnee))},
             {add(knee, add(scale(ahead, 2.5f), scale(shin, 16))), 5, 4.5f, rigid(b(kKnee))}},
            r.sec(6, 6, 4), outward, r.gearArea(sheets::kKnee));
  }
  // The boot begins at 0.15 of the shin, above the pants' end at 0.22, and is wider there (7.2
  // against 6.2), which hides the pants' edge.
  r.loft(r.gear(),
          {{lerp(knee, ankle, 0.15f), 7.2f, 7.2f, rigid(b(kKnee))},
           {lerp(knee, ankle, 0.6f), 6.5f, 6.5f, rigid(b(kKnee))},
           {add(ankle, {0, 1, 0}), 6, 6.5f, blend(b(kKnee), b(kAnkle), 0.5f)},
           {add(ankle, {0, -5, 1}), 5.5f, 6.5f, rigid(b(kAnkle))}},
          r.sec(8, 6, 4), outward, r.gearArea(sheets::kBoot));
  // The foot is a loft of its own because it runs forward, while the shaft runs down. Its first
  // ring starts 4 behind the ankle.
  r.loft(r.gear(),
          {{add(ankle, {0, -4, -4}), 5, 5, rigid(b(kAnkle))},
           {add(foot, {0, 1, 0}), 5.5f, 3.5f, blend(b(kAnkle), b(kFoot), 0.5f)},
           {add(toe, {0, 2, 0}), 4.5f, 3, blend(b(kFoot), b(kToe), 0.5f)},
           {add(toe, {0, 2.5f, 4}), 3, 2, rigid(b(kToe))}},
          r.sec(6, 6, 4), {x, 0, 0}, r.gearArea(sheets::kBoot));
}

// Helmet shell, chin guard, peak, goggles and their strap.
void helmet(Rider& r) {
  const V3 head = bind(kHead);
  r.loft(r.gear(),
          {{add(head, {0, -10, -1}), 10, 11, blend(kNeck, kHead, 0.7f)},
           {add(head, {0, -2, 0}), 12.5f, 14, rigid(kHead)},
           {add(head, {0, 7, 0}), 12, 13.5f, rigid(kHead)},
           {add(head, {0, 14, -1}), 9, 10, rigid(kHead)},
           {add(head, {0, 18, -2}), 4, 5, rigid(kHead)}},
          r.sec(10, 8, 6), {1, 0, 0}, upward(r.gearArea(sheets::kHelmet)));
  if (r.shadow()) return;
  const V3 chinUp = unit({0, 1, -0.5f});
  addBox(r.gear(), add(head, {0, -7, 13}), {1, 0, 0}, chinUp, cross({1, 0, 0}, chinUp), {6.5f, 4.5f, 4.5f},
         rigid(kHead), r.gearArea(sheets::kChin));
  // The cross product with x gives the box's third axis, here (0, 0.34, 0.94), so the peak rises
  // about 20 degrees towards the front.
  const V3 peakUp = unit({0, 0.94f, -0.34f});
  addBox(r.gear(), add(head, {0, 11, 14}), {1, 0, 0}, peakUp, cross({1, 0, 0}, peakUp), {10, 0.8f, 8}, rigid(kHead),
         r.gearArea(sheets::kPeak));
  addBox(r.gear(), add(head, {0, 2, 13}), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {9, 3.5f, 2}, rigid(kHead),
         r.gearArea(sheets::kStrap), r.gearArea(sheets::kGoggles));
  // The strap's radii are 0.4 larger than the shell's widest ring (12.9 against 12.5), which keeps
  // the two surfaces from coinciding.
  if (r.fine())
    r.loft(r.gear(),
            {{add(head, {0, 0.5f, 0}), 12.9f, 14.4f, rigid(kHead)}, {add(head, {0, 3.5f, 0}), 12.9f, 14.4f,
                                                                     rigid(kHead)}},
            section(10), {1, 0, 0}, r.gearArea(sheets::kStrap));
}

}  // namespace

GeoMesh riderModel(RacerDetail detail) {
  GeoMesh mesh;
  mesh.lit = true;
  mesh.bones = riderSkeleton();
  // These must be the levels for which Rider::combined() is false; otherwise the areas and the
  // material they are used with disagree. verifyLoaded in common_master.cpp expects the same
  // material counts.
  const bool two = detail == RacerDetail::kDetailed || detail == RacerDetail::kMid;
  mesh.materials.resize(two ? 2 : 1);
  Rider r{mesh, detail};
  torso(r);
  arm(r, 1, kUpperArm);
  arm(r, -1, kUpperArm + 5);
  leg(r, 1, kHip);
  leg(r, -1, kHip + 5);
  helmet(r);
  return mesh;
}

}  // namespace qmbuild
