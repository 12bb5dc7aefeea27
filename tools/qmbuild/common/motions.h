// The rider's and bike's motions, common master sub-files 0-70: format 1
// quaternion frames (floor(60 length) + 2 frames, lengths chosen off whole
// frames), each for the skeleton that plays it (tools/qmbuild/common/
// rider_bike_models.h): the rider view plays the rider motions on the 27-bone
// rider, the bike view the bike motions on the 12-bone bike.
//
// Each motion is authored as a set of bone turns and a root shift reached by a
// weight curve (a ramp for poses that follow the bike's roll, pitch or whip; up
// and back for stunts and the pre-load crouch, whose middle is held; a loop
// for riding and crashes; for the crash on the front, which views both loop
// and hold at its end, the whole pose at both ends with a sway between) and, for flips, spins, the whip, the stop lean and
// the wheelie, a turn of the whole body about a pivot shared by rider and
// bike. A rider motion then bends the limbs it holds so that hands stay on the
// grips and feet on the pegs of the bike motion played with it. One key per
// stored frame (60 a second).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qmbuild/anim_writer.h"

namespace qmbuild {

constexpr uint32_t kCommonMotions = 71;  // sub-files 0-70

enum class MotionSkeleton { kRider, kBike };

// Which skeleton plays motion `index` (0-70), and its bone count.
MotionSkeleton motionSkeleton(uint32_t index);
uint32_t motionBoneCount(uint32_t index);
// The authored motion (keys, length, bone count).
AnimMotion commonMotion(uint32_t index);
// The checks every common motion passes before it is written: as many bones as the skeleton that plays
// it; a length of (n + 0.5) / 60 s for a whole n of 15 to 179 frames (0.25 s to 3 s); a key on each of
// its floor(60 length) + 2 stored frames, at that frame's time; every root position finite and every turn
// a finite quaternion of unit length, on the same side (q or -q) as the frame before. False and the first
// fault otherwise.
bool checkCommonMotion(const AnimMotion& motion, MotionSkeleton skeleton, std::string* error);
// Written in format 1; false and a reason for an index past 70, an authored turn of a bone past the
// skeleton, or a motion that fails its checks.
bool commonMotionBytes(uint32_t index, std::vector<uint8_t>& out, std::string* error);

}  // namespace qmbuild
