/*
 * Builds the motocross bike as one skinned mesh with a single material, at the level of detail
 * asked for. bikeModel wraps that material and the level in a Bike and hands it to one function
 * per group of parts, each of which appends its lofts, tubes and boxes. Parts are placed in model
 * space around the skeleton's rest positions and tied to the bone that should carry them, so bone
 * choice decides what turns, slides or stays put. Lower levels use fewer sides and drop parts, and
 * the shadow level keeps little more than the outline.
 */
#include <cmath>

#include "game/render/rider_bike_bones.h"
#include "tools/qmbuild/common/racer_meshes.h"
#include "tools/qmbuild/common/racer_shapes.h"
#include "tools/qmbuild/common/racer_sheets.h"
#include "tools/qmbuild/common/rider_bike_models.h"

namespace qmbuild {
namespace {

using namespace shapes;
using sheets::inset;

constexpr float kTyreRadius = 36.0f;  // the physics wheel's radius

// Bike bones.
constexpr uint32_t kFrame = 1, kSteer = 2, kFork = 3, kFront = 4, kBar = 5, kSeat = 6, kTank = 7, kLeftPeg = 8,
                   kRightPeg = 9, kArm = 10, kRear = 11;

// The bone's rest position in model space. Parts placed from it follow the skeleton when a bone is
// moved there; the parts given in plain numbers do not.
V3 bind(uint32_t bone) {
  const _vector3d& p = bikeSkeleton()[bone].globalPos;
  return {p.x, p.y, p.z};
}

// A solid-coloured rectangle of the sheet.
UvRect area(UvRect r) { return inset(r); }
// The whole rectangle, for a face that shows a picture (plates, the rims' discs).
UvRect picture(UvRect r) { return inset(r, 0.5f); }

// Holds a reference to the mesh's material, so the materials vector must not be resized while a
// Bike is in use.
struct Bike {
  GeoMaterial& m;
  RacerDetail detail;
  bool shadow() const { return detail == RacerDetail::kShadow; }
  bool atLeast(RacerDetail d) const {
    // Ranks the levels explicitly, so the comparison does not hang on the order of the enum. The
    // shadow level ranks 0, below low.
    const auto rank = [](RacerDetail x) {
      return x == RacerDetail::kDetailed ? 3 : x == RacerDetail::kMid ? 2 : x == RacerDetail::kLow ? 1 : 0;
    };
    return rank(detail) >= rank(d);
  }
  // The shadow level takes the low count here; a part that wants another number for it, as the
  // wheels do, has to ask shadow() first.
  int sides(int detailed, int mid, int low) const {
    return detail == RacerDetail::kDetailed ? detailed : detail == RacerDetail::kMid ? mid : low;
  }
};

// Up the fork's line, and the third axis of a plate square to it, facing forward and up.
const V3 kForkUp = {0, -std::sin(bike_bones::kForkLineAngle), -std::cos(bike_bones::kForkLineAngle)};
// (1, 0, 0) x (0, y, z) is (0, -z, y), so this is square to both the x axis and the fork. It reads
// kForkUp while the program starts up, so it has to stay defined after it.
const V3 kForkFace = cross({1, 0, 0}, kForkUp);

void wheels(Bike& b) {
  const int n = b.shadow() ? 6 : b.sides(16, 12, 8);
  const float shoulder = b.atLeast(RacerDetail::kMid) ? 1.0f : 0.0f;  // the low levels' tread is one band
  addWheel(b.m, bind(kFront), kTyreRadius, 4.0f * shoulder, 9.0f, n, rigid(kFront), area(sheets::kTread),
           picture(sheets::kRim));
  addWheel(b.m, bind(kRear), kTyreRadius, 4.5f * shoulder, 12.0f, n, rigid(kRear), area(sheets::kTread),
           picture(sheets::kRim));
  if (b.atLeast(RacerDetail::kDetailed)) {  // the front brake disc, turning with the wheel
    // The wheel's middle is at x = 0 and +x is the bike's left, so the disc is a slice 1 thick
    // starting 6.5 out on the left.
    const V3 c = add(bind(kFront), {6.5f, 0, 0});
    addLoft(b.m, {{c, 11, 11, rigid(kFront)}, {add(c, {1, 0, 0}), 11, 11, rigid(kFront)}}, section(10), {0, 1, 0},
            area(sheets::kChrome));
  }
}

// Fork tubes in the clamps (steering head), the legs sliding with the fork bone; the clamps; the plate.
void front(Bike& b) {
  const V3 steer = bind(kSteer), fork = bind(kFork), axle = bind(kFront);
  const int n = b.sides(8, 6, 4);
  const auto sec = section(n, n == 4);
  // Per side, the tube ends 2 below the fork bone and the leg starts 6 above it, an overlap of 8
  // along the fork's line. The leg is the wider of the two (3.4 against 2.6) and hides the joint
  // as it slides; a longer drop than the overlap would open a gap.
  for (float x : {9.0f, -9.0f}) {
    const V3 side = {x, 0, 0};
    addLoft(b.m, {{add(add(steer, side), scale(kForkUp, 14)), 2.6f, 2.6f, rigid(kSteer)},
                  {add(add(fork, side), scale(kForkUp, -2)), 2.6f, 2.6f, rigid(kSteer)}},
            sec, {1, 0, 0}, area(sheets::kChrome));
    addLoft(b.m, {{add(add(fork, side), scale(kForkUp, 6)), 3.4f, 3.4f, rigid(kFork)},
                  {add(add(axle, side), scale(kForkUp, -3)), 3.0f, 3.0f, rigid(kFork)}},
            sec, {1, 0, 0}, area(sheets::kBlack));
  }
  // The shadow level ends with the fork: clamps, plate and front fender are left out.
  if (b.shadow()) return;
  for (float up : {11.0f, -5.0f})  // top and bottom clamps
    addBox(b.m, add(steer, scale(kForkUp, up)), {1, 0, 0}, kForkUp, kForkFace, {12.5f, 2.0f, 4.5f}, rigid(kSteer),
           area(sheets::kMetal));
  // The front plate before the bars, the number facing forward.
  addBox(b.m, add(add(steer, scale(kForkUp, 5)), scale(kForkFace, 9)), {1, 0, 0}, kForkUp, kForkFace,
         {12.0f, 11.0f, 1.0f}, rigid(kSteer), area(sheets::kBody), picture(sheets::kPlate));
  // The front fender, high over the tyre.
  const int fs = b.atLeast(RacerDetail::kMid) ? 4 : 2;
  std::vector<Ring> fender;
  const float zs[4] = {128, 152, 174, 194}, ys[4] = {52, 51, 47, 40}, ws[4] = {7, 9.5f, 9, 6};
  // With fs = 4 the step is 1 and all four rows are used. With fs = 2 it takes rows 0 and 2, and
  // the line below adds row 3 so that the shorter list still reaches the fender's front end. The
  // rings are tied to the steering bone, so the fender turns with the bars but does not slide with
  // the legs.
  for (int i = 0; i < 4; i += 4 / fs) fender.push_back({{0, ys[i], zs[i]}, ws[i], 1.2f, rigid(kSteer)});
  if (fs == 2) fender.push_back({{0, ys[3], zs[3]}, ws[3], 1.2f, rigid(kSteer)});
  addLoft(b.m, fender, section(4, true), {1, 0, 0}, area(sheets::kBody));
}

void handlebar(Bike& b) {
  if (b.shadow()) return;
  const V3 bar = bind(kBar);
  // The motions aim the rider's hands at this same distance along the bar bone, so moving the
  // grips by any other number would part them from the hands.
  const float g = kBikeGripX;
  const int n = b.sides(6, 5, 4);
  const auto sec = section(n, n == 4);
  addLoft(b.m,
          {{add(bar, {g - 3, 2, -2}), 1.4f, 1.4f, rigid(kBar)},
           {add(bar, {16, 0, 0}), 1.6f, 1.6f, rigid(kBar)},
           {add(bar, {-16, 0, 0}), 1.6f, 1.6f, rigid(kBar)},
           {add(bar, {-g + 3, 2, -2}), 1.4f, 1.4f, rigid(kBar)}},
          sec, {0, 1, 0}, area(sheets::kMetal));
  // Each grip runs from 6 inside the hand's point to 2 beyond it, overlapping the bar, which ends
  // 3 inside.
  for (float s : {1.0f, -1.0f})
    addTube(b.m, add(bar, {s * (g - 6), 2, -2}), add(bar, {s * (g + 2), 2, -2}), 2.2f, 2.2f, n, rigid(kBar),
            area(sheets::kBlack), {0, 1, 0});
  if (b.atLeast(RacerDetail::kMid)) {
    addAxisBox(b.m, add(bar, {0, 1, 0}), {6, 2.2f, 2.6f}, rigid(kBar), area(sheets::kBlack));       // the pad
    addTube(b.m, bar, bind(kSteer), 2.5f, 2.5f, 4, rigid(kBar), area(sheets::kMetal), {1, 0, 0});  // its clamp
  }
}

// Twin spars from the steering head round the engine to the swing arm's pivot, and the cradle under it.
void frame(Bike& b) {
  const int n = b.sides(6, 4, 4);
  const auto sec = section(n, n == 4);
  if (b.atLeast(RacerDetail::kMid)) {
    for (float s : {1.0f, -1.0f})
      addLoft(b.m,
              {{{s * 3, 62, 118}, 3, 3.5f, rigid(kFrame)},
               {{s * 9, 50, 92}, 3, 4.5f, rigid(kFrame)},
               {{s * 10, 40, 62}, 3, 4.5f, rigid(kFrame)},
               {{s * 10, 16, 46}, 3, 4, rigid(kFrame)}},
              sec, {1, 0, 0}, area(sheets::kMetal));
    addLoft(b.m,
            {{{0, 58, 117}, 2.5f, 2.5f, rigid(kFrame)},
             {{0, 22, 100}, 2.5f, 2.5f, rigid(kFrame)},
             {{0, -2, 80}, 2.5f, 2.5f, rigid(kFrame)},
             {{0, -4, 56}, 2.5f, 2.5f, rigid(kFrame)}},
            sec, {1, 0, 0}, area(sheets::kMetal));
  } else {
    // One spar down the middle stands in for both spars and the cradle at the low and shadow
    // levels, widening from 4 to 8 toward the pivot.
    addLoft(b.m, {{{0, 62, 118}, 4, 4, rigid(kFrame)}, {{0, 46, 70}, 7, 5, rigid(kFrame)}, {{0, 16, 46}, 8, 4,
                                                                                            rigid(kFrame)}},
            sec, {1, 0, 0}, area(sheets::kMetal));
  }
}

void engine(Bike& b) {
  addAxisBox(b.m, {0, 10, 66}, {8, 10, 15}, rigid(kFrame), area(sheets::kEngine));
  // Tilts the cylinder forward by 0.3 in 1, about 17 degrees. The vector is made unit length so
  // that its cross product with x is a unit axis too.
  const V3 up = unit({0, 1, 0.3f});
  addBox(b.m, {0, 30, 78}, {1, 0, 0}, up, cross({1, 0, 0}, up), {7, 12, 7}, rigid(kFrame), area(sheets::kEngine));
  if (b.atLeast(RacerDetail::kDetailed)) {  // the clutch cover on the right
    const V3 c = {-8, 8, 64};
    addLoft(b.m, {{c, 8, 8, rigid(kFrame)}, {add(c, {-2.5f, 0, 0}), 7, 7, rigid(kFrame)}}, section(8), {0, 1, 0},
            area(sheets::kMetal));
  }
}

// Tank and radiator shrouds (with the graphics), seat, side panels (with the number), rear fender.
void bodywork(Bike& b) {
  const int n = b.sides(8, 6, 4);
  const auto sec = section(n, n == 4);
  addLoft(b.m,
          {{{0, 54, 66}, 8, 5, rigid(kTank)},
           {{0, 57, 78}, 12, 8, rigid(kTank)},
           {{0, 57, 96}, 12, 9, rigid(kTank)},
           {{0, 56, 110}, 8, 7, rigid(kTank)}},
          sec, {1, 0, 0}, area(sheets::kBody));
  addLoft(b.m,
          {{{0, 53, -6}, 7, 3.5f, rigid(kSeat)},
           {{0, 54, 20}, 10, 4, rigid(kSeat)},
           {{0, 55, 48}, 11, 4, rigid(kSeat)},
           {{0, 59, 72}, 9, 4, rigid(kSeat)}},
          sec, {1, 0, 0}, area(sheets::kSeat));
  const float fenderZ[3] = {2, -24, -48}, fenderY[3] = {49, 51.5f, 56}, fenderW[3] = {11, 10, 7};
  std::vector<Ring> fender;
  for (int i = 0; i < 3; ++i) fender.push_back({{0, fenderY[i], fenderZ[i]}, fenderW[i], 1.2f, rigid(kFrame)});
  addLoft(b.m, fender, section(4, true), {1, 0, 0}, area(sheets::kBody));
  // The tank, seat and rear fender are already in by now, so the shadow keeps them and loses the
  // side panels.
  if (b.shadow()) return;
  const float c = std::cos(0.35f), s = std::sin(0.35f);
  for (float x : {1.0f, -1.0f}) {
    // w points out of the bike on the side being built. The cross products with it turn each
    // panel's first axis round with the side, toward the rear on the left and toward the front on
    // the right, so the picture is not mirrored on one of them.
    const V3 w = {x, 0, 0};
    const V3 shroudV = {0, c, s};
    addBox(b.m, {x * 13, 46, 104}, cross(shroudV, w), shroudV, w, {13, 11, 1.5f}, rigid(kTank), area(sheets::kBody),
           picture(sheets::kGraphic));
    addBox(b.m, {x * 11, 42, 18}, cross({0, 1, 0}, w), {0, 1, 0}, w, {17, 10, 1.2f}, rigid(kFrame),
           area(sheets::kBody), picture(sheets::kSidePlate));
  }
}

void swingArmAndPegs(Bike& b) {
  const V3 pivot = bind(kArm), axle = bind(kRear);
  // Both ends are tied to the arm bone, even the one at the axle: tied to the rear wheel's bone it
  // would spin with the wheel.
  for (float x : {8.0f, -8.0f})
    addLoft(b.m,
            {{add(pivot, {x, 0, 0}), 2, 4.5f, rigid(kArm)}, {add(axle, {x, 0, 0}), 1.8f, 3, rigid(kArm)}},
            section(4, true), {1, 0, 0}, area(sheets::kMetal));
  if (b.shadow()) return;
  addAxisBox(b.m, add(pivot, {0, 0, -8}), {7, 2.5f, 2.5f}, rigid(kArm), area(sheets::kMetal));
  // Each peg is centred on its own bone, the point the motions bring a resting foot to.
  addAxisBox(b.m, bind(kLeftPeg), {5.5f, 1.5f, 3}, rigid(kLeftPeg), area(sheets::kBlack));
  addAxisBox(b.m, bind(kRightPeg), {5.5f, 1.5f, 3}, rigid(kRightPeg), area(sheets::kBlack));
  if (b.atLeast(RacerDetail::kDetailed)) {  // the shock, from the frame down to the swing arm: it stretches
    addLoft(b.m, {{{0, 44, 52}, 3, 3, rigid(kFrame)}, {{0, 8, 36}, 3, 3, rigid(kArm)}}, section(6), {1, 0, 0},
            area(sheets::kChrome));
  }
}

// The header out of the cylinder's front, down and back round the engine on the right, and the silencer.
void exhaust(Bike& b) {
  if (b.shadow()) return;
  const int n = b.sides(8, 6, 4);
  const auto sec = section(n, n == 4);
  if (b.atLeast(RacerDetail::kMid)) {
    const float r = 2.0f;
    addLoft(b.m,
            {{{-4, 36, 86}, r, r, rigid(kFrame)},
             {{-9, 26, 94}, r, r, rigid(kFrame)},
             {{-12, 10, 80}, r, r, rigid(kFrame)},
             {{-13, 14, 54}, r, r, rigid(kFrame)},
             {{-15, 32, 34}, r, r, rigid(kFrame)}},
            sec, {0, 1, 0}, area(sheets::kChrome));
  }
  // The silencer starts about where the header ends and is wider (5 against 2), so it covers the
  // pipe's end. The low level has this part alone.
  addLoft(b.m, {{{-15, 34, 32}, 5, 5, rigid(kFrame)}, {{-15, 50, -10}, 4.5f, 4.5f, rigid(kFrame)}}, sec, {0, 1, 0},
          inset(sheets::kExhaust));
}

}  // namespace

GeoMesh bikeModel(RacerDetail detail) {
  GeoMesh mesh;
  mesh.lit = true;
  mesh.bones = bikeSkeleton();
  // The material has to exist before the Bike below takes its reference to it.
  mesh.materials.resize(1);
  Bike b{mesh.materials[0], detail};
  wheels(b);
  front(b);
  handlebar(b);
  frame(b);
  engine(b);
  bodywork(b);
  swingArmAndPegs(b);
  exhaust(b);
  return mesh;
}

}  // namespace qmbuild
