// The rider and bike models of the common master file: skinned strip blocks
// (GeoBlockKind::kStrips) at three levels of detail plus a shadow, and the
// HUD's 3D arrow (a plain block).
//
// Model space is what the renderers turn by the fixed pre-rotation
// (pi/2, 0, pi) about X, Y, Z before placing a bike or rider: x to the
// rider's left, y up, z forward, in centimetres, the origin at the bike's
// display origin: 40 above flat ground for a bike at rest, the physics axles
// 4 below it, 9 behind and 159 ahead. The pre-rotation takes model (x, y, z)
// to the body's (-x, z, y): right, forward, up.
//
// Rider skeleton (27 bones): 0 root, 1 waist, 2 spine, 3 chest, 4 neck,
// 5-9 left clavicle, upper arm, forearm, hand, fingers; 10-14 the same on the
// right; 15 head, 16 pelvis, 17-21 left hip, knee, ankle, foot, toe; 22-26 the
// same on the right. Mirror partners: 5-9 with 10-14, 17-21 with 22-26.
// Bike skeleton (12 bones): 0 root, 1 frame, 2 steering head, 3 fork (its
// offset from the steering head slides along the line at -4.23 rad in y, z),
// 4 front wheel, 5 handlebar, 6 seat, 7 tank, 8 left peg, 9 right peg,
// 10 swing arm, 11 rear wheel. Wheels and the swing arm turn about x.
// A bone's parentToBone is its bind position less its parent's; every motion's
// rest pose is all bones unturned with the root at bone 0's bind position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/skeleton.h"
#include "game/render/rider_bike_bones.h"
#include "tools/qmbuild/geo_writer.h"

namespace qmbuild {

// Sub-file indices of the common master file.
constexpr uint32_t kCommonBikeLow = 75, kCommonBikeMid = 76, kCommonBikeDetailed = 77, kCommonBikeShadow = 78;
constexpr uint32_t kCommonRiderLow = 79, kCommonRiderMid = 80, kCommonRiderDetailed = 81, kCommonRiderShadow = 82;
constexpr uint32_t kCommonArrow = 203;

constexpr uint32_t kRiderBones = rider_bones::kCount, kBikeBones = bike_bones::kCount;
// Bones the views drive or read.
constexpr uint32_t kRiderWaist = rider_bones::kWaist, kRiderLeftHand = rider_bones::kLeftHand,
                   kRiderRightHand = rider_bones::kRightHand, kRiderHead = rider_bones::kHead,
                   kRiderLeftFoot = rider_bones::kLeftFoot, kRiderRightFoot = rider_bones::kRightFoot;
constexpr uint32_t kBikeFork = bike_bones::kFork, kBikeFrontWheel = bike_bones::kFrontWheel,
                   kBikeSwingArm = bike_bones::kSwingArm, kBikeRearWheel = bike_bones::kRearWheel;
// The fork's rest distance along its line (the bike view's d at rest).
constexpr float kBikeForkRestD = bike_bones::kForkRestD;

const std::vector<_bone>& riderSkeleton();
const std::vector<_bone>& bikeSkeleton();

// The rider's waist in the collision blocks' body frame (m; x right, y forward, z up).
_vector3d riderWaistInBodyFrame();

// The model of sub-file `index` (75-82): its mesh, and the written block.
GeoMesh riderBikeMesh(uint32_t index);
bool riderBikeModelBytes(uint32_t index, std::vector<uint8_t>& out, std::string* error);
// The 3D arrow: a plain pre-lit block pointing along model -y, flat in x-y.
bool arrowModelBytes(std::vector<uint8_t>& out, std::string* error);

}  // namespace qmbuild
