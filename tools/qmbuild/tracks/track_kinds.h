// The tracks qmbuild generates: four kinds (Baja, stadium, outdoor,
// freestyle), each with its rules, and every code the menus, the career and
// the demo loop name as a world of its own ("WORLD\b01.bin" for "b01").
// A track is its kind's rules and a seed: seed 0 is the kind's hand-laid
// first track (b01, i04, o01); every other seed (every park's, f01's too)
// lays its own centre line, elevation, banking and jump sequence (layout.h).
//
// Lengths are world units (centimetres); a kind's world is `tilesASide`
// tiles a side of grid 64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/records/game_options.h"

namespace tracks {

constexpr int kGridSize = 64;

struct TrackKind {
  TrackType type;
  const char* code;  // "b01": the world file is "WORLD\" code ".bin"
  int tilesASide;
  int worldType;  // 0-5: the colour track objects are drawn with
  float scaleY;
  double lapMin, lapMax;  // the lap's length along line 0: the kind's rule
  int jumps;
  std::vector<int> jumpSkills;  // the face code's skill (2, 3 or 4) of each jump, in the order they are placed
  int checkpoints;
  uint8_t surface;       // the track's plain surface
  uint8_t startSurface;  // the start straight's (the surface unless the kind mixes two)
  uint8_t border;        // off-track ground: the border and everything beyond it
  double halfWidth;      // of the track outside the start straight's wide part
  bool holeShot;
  // The jumps (by lap order) marked for the computer riders: their pre-load
  // zone, face and landing carry aiPreLoad, jumpLand and landingStrip in
  // place of the skill's codes; one jump, two where the track has four or more
  // or is a Baja or outdoor one (open_country.h).
  std::vector<int> aiJumps;
  uint32_t seed = 0;       // 0: the kind's hand-laid track; else the seed its layout grows from
  bool bigKicker = false;  // a grown park laid round its big kicker (freestyle_park.h)
  // A park's kicker line: its jumps 1 to kickerLine (placement order), in a
  // row on one straight; the jump after them is its spine (freestyle_park.h).
  int kickerLine = 0;
};

// The kinds: Baja, stadium, outdoor and freestyle.
constexpr size_t kKindCount = 4;
// Every track: the four kinds' first tracks (b01, i04, o01, f01) in
// TrackType order, then the others by code.
const std::vector<TrackKind>& trackKinds();
// Their codes, in the same order, without making any track.
const std::vector<const char*>& trackCodes();
// The track a code names (any letter case); null for none. It makes that
// track and those of its kind before it, not the whole table: the same track
// trackKinds() holds, at the same address.
const TrackKind* trackKindOf(const std::string& code);
// "WORLD\b01.bin" for "b01".
std::string worldFileName(const std::string& code);
// The world's side in world units.
inline double worldSide(const TrackKind& k) { return double(k.tilesASide) * 224.0 * kGridSize; }

}  // namespace tracks
