// The rider animation states: the numbers the rider view's state machine
// (CRiderView::UpdateFrame, rider_states.cpp) keeps in riderState and
// gotoState, the rider and bike motions it loads (sub-file indices of the
// common objects master file), and the pieces of it that stand on their own:
// the frame step of one update, the stunt rows of the stunt table, the stunt
// lists' entries, and recording a stunt into the jump's statistics.
//
// Frames are seconds; one animation frame is 1/60 s.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CStats;

enum RiderAnimState : int32_t {
  RIDER_RIDING = 0,              // motions 0, 19, 21 / bike 18, 20, 22
  RIDER_STOPPED = 1,             // 1 (reverse) / 2: foot down, played back when moving off
  RIDER_LEAN_LEFT = 2,           // 9 / 18
  RIDER_LEAN_RIGHT = 3,          // 9 mirrored / 18 mirrored
  RIDER_STUNT = 4,               // a stunt motion / 18
  RIDER_STUNT_WITH_BIKE = 5,     // a stunt motion / its bike motion; also the pre-load crouch 63 / 64
  RIDER_BLENDING = 6,            // a five-picture blend is running
  RIDER_SLIDE_LEFT = 7,          // 65 / 66
  RIDER_SLIDE_RIGHT = 8,         // 65 mirrored / 66 mirrored
  RIDER_ACCELERATE = 9,          // 10 / 18
  RIDER_CRASH = 10,              // 12, 13, 14, 15, 17 (reverse) / 18
  RIDER_STAND_WHEEL_LEFT = 12,   // 5 (reverse) / 6
  RIDER_STAND_WHEEL_RIGHT = 13,  // 3 (reverse) / 4
  RIDER_WHIP = 14,               // 7 / 8
  RIDER_WHEELIE = 15             // 69 / 70
};

// Rider (R) and bike (B) motions.
enum RiderMotion : int32_t {
  MOTION_R_RIDING = 0,
  MOTION_R_STOP = 1,
  MOTION_B_STOP = 2,
  MOTION_R_STAND_RIGHT = 3,
  MOTION_B_STAND_RIGHT = 4,
  MOTION_R_STAND_LEFT = 5,
  MOTION_B_STAND_LEFT = 6,
  MOTION_R_WHIP = 7,
  MOTION_B_WHIP = 8,
  MOTION_R_LEAN = 9,
  MOTION_R_ACCELERATE = 10,
  MOTION_R_CRASH_AIR = 12,
  MOTION_R_CRASH_DOWN = 13,
  MOTION_R_CRASH_BACK = 14,
  MOTION_R_CRASH_ROLL = 15,
  MOTION_R_CRASH_STAND = 17,
  MOTION_B_RIDING = 18,
  MOTION_R_SHIFT_SIDE = 19,
  MOTION_B_SHIFT_SIDE = 20,
  MOTION_R_SHIFT_BACK = 21,
  MOTION_B_SHIFT_BACK = 22,
  MOTION_R_PRELOAD = 63,
  MOTION_B_PRELOAD = 64,
  MOTION_R_SLIDE = 65,
  MOTION_B_SLIDE = 66,
  MOTION_R_WHEELIE = 69,
  MOTION_B_WHEELIE = 70
};

inline constexpr float kRiderFrame = 1.0f / 60.0f;
// Five animation frames: the end of a motion within which a stunt counts as finished.
inline constexpr float kRiderFiveFrames = 0.0833332986f;
// Height above the ground (world units) above which the rider counts as in the air.
inline constexpr float kRiderInAirHeight = 75.0f;

// The frame step of one rider update: 2/60 s when the race clock moved on
// more than 0.03 s since the previous update (a whole picture at full speed),
// else 1/60 s. In a two-player race both views update the same rider in one
// picture: the first call steps 2/60, the second 1/60.
float riderFrameStep(float raceTime, float lastUpdateTime);

// The frame of a motion of `length` s that follows an amount (roll, pitch)
// up to `full`: (length / full) min(|amount|, full) / divisor, kept one frame
// short of the end.
float riderFollowingFrame(float length, float amount, float full, float divisor);

// The stunt table's row of a rider motion (motion - 23), or -1 when the
// motion is not one of the 40 stunt rows.
int stuntRowOfMotion(int32_t motion);

// Entry `stunt` of a stunt list as a signed 16-bit motion: 0xffff is -1
// (none), and so is a stunt past the list's end or negative.
int32_t stuntListMotion(const std::vector<uint16_t>& list, int32_t stunt);

// Records stunt `stunt`, played with the rider motion of stunt row `row`, as
// the jump's next entry (stunt, not landed, the row's points and name) and
// counts it. A jump holds at most kStuntsPerJump entries: a further stunt
// writes nothing and gives false.
bool recordJumpStunt(CStats& stats, int32_t stunt, int row);
// The same with the points and the name given: a name of up to
// `nameCapacity` characters (terminated or not) is cut to fit the entry's 80
// bytes, 79 characters and a terminator.
bool recordJumpStunt(CStats& stats, int32_t stunt, int32_t points, const char* name, size_t nameCapacity);
