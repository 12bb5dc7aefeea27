// A kind's track objects: the object types of its world file (their `_Info`
// records, levels of geometry and collision blocks) and where each is placed,
// all from the track's plan.
//
// Types, in this order (k is the object type's number in the file):
//   barrier (objType 29): tyre walls along the outside of every corner, 1.5 m
//     beyond the border; hit sound 2;
//   loudspeaker stack (29): one by the start straight, beyond its border;
//     hit sound 3, ambient sound 4 (the track bank's looped ambience);
//   cone (6): one on the inside of every corner's apex, just off the track;
//     hit sound 4;
//   pickup (22): as many as the kind's award set's PICKUP_ICON value, else
//     two, spread round the lap clear of the jumps and the start zone;
//   post (40): both sides of every gate, 2 m beyond the track's edge; hit 3;
//   decoration (41; cacti, hay bales, trees or tyre stacks by kind, their
//     models trackside.h's): eight
//     round the lap, 5 m beyond the border where no other stretch of track
//     comes nearer; hit 3;
//   K gates (2, one record of numberOf K): gate n across the track at
//     checkpoint strip n; hit 3;
//   the finish gate (3) across the track at the lap line (line 0's point 2);
//   freestyle only: a jump target area (7) over the first jump's lip and a
//     landing target area (8) over its landing;
//   then the kind's scenery, all decorations (trackside.h).
// Every type but the gates has a collision block (body frame, bodyframe::);
// every type has one to three levels of pre-lit plain geometry; `massInKg` is
// above 0 for every type but the gates. Orientations turn the object's x
// axis along the track and its z axis to the left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/model/object_info.h"
#include "game/world/world_file.h"
#include "tools/qmbuild/tracks/centre_line.h"

namespace tracks {

// Object kinds (`objType`) the tracks use.
constexpr uint8_t kObjGate = 2, kObjFinishGate = 3, kObjCone = 6, kObjJumpArea = 7, kObjLandingArea = 8,
                  kObjPickup = 22, kObjBarrier = 29, kObjPost = 40, kObjDecoration = 41;
// Sound numbers of the track bank (docs/formats.md, "Track banks").
constexpr uint8_t kHitTyre = 2, kHitMetal = 3, kHitPlastic = 4, kAmbience = 4;

constexpr int kDecorationsPerLap = 8;

struct TrackObjectType {
  const char* name;
  _Info info;                                // objNum is k + 1; the gates share the first gate's record (numberOf K)
  bool ownRecord = true;                     // false for gates 1 .. K - 1, which the first gate's record covers
  std::vector<std::vector<uint8_t>> levels;  // geometry blocks, level 0 first
  std::vector<uint8_t> collision;            // a collision block, or empty
  std::vector<_obj_layout> records;          // model frame, y down
};

// The pickups a kind's track carries: its award set's PICKUP_ICON value, else two.
int trackPickupCount(TrackType kind);

// A type's record: objNum k + 1, numberOf 1.
_Info objectInfo(int k, uint8_t objType, uint8_t hit, uint16_t mass, float friction, float elasticity, uint8_t amb = 0);
// The unit heading of line 0 at s.
void headingAt(const TrackPlan& plan, double s, double& hx, double& hz);
// The record of an object at (s, offset) standing on the ground, its x axis along the track.
_obj_layout placeAt(const TrackPlan& plan, double s, double offset);
// The record of an object at world (x, z) standing on the ground, its x axis turned `phi` (radians) about y.
_obj_layout placeTurned(const TrackPlan& plan, double x, double z, double phi);
// Whether (s, offset) lies at least `clear` beyond the track's edge of every stretch of track.
bool clearOfTrack(const TrackPlan& plan, double s, double offset, double clear);
// Whether s lies on a jump's stretches or within `margin` of them.
bool nearJump(const TrackPlan& plan, double s, double margin);

// The kind's object types in file order; false with a reason when a writer refuses.
bool trackObjectTypes(const TrackPlan& plan, std::vector<TrackObjectType>& out, std::string* error);

}  // namespace tracks
