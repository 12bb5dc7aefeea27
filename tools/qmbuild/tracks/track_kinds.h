// The four kinds of track qmbuild generates, one world each, and the codes
// that name them. Every code the menus, the career and the demo loop use is
// one of these worlds: its own file ("WORLD\b01.bin") or an alias of it.
//
// Lengths are world units (centimetres); a kind's world is `tilesASide`
// tiles a side of grid 64.
#pragma once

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
  double lapMin, lapMax;  // the lap's length along line 0
  int jumps;
  std::vector<int> jumpSkills;  // the face code's skill (2, 3 or 4) of each jump, in the order they are placed
  int checkpoints;
  uint8_t surface;       // the track's plain surface
  uint8_t startSurface;  // the start straight's (the surface unless the kind mixes two)
  uint8_t border;        // off-track ground: the border and everything beyond it
  double halfWidth;      // of the track outside the start straight's wide part
  bool holeShot;
  std::vector<const char*> aliases;  // further codes that load this world
  // The jumps (by lap order) marked for the computer riders: their pre-load
  // zone, face and landing carry aiPreLoad, jumpLand and landingStrip in
  // place of the skill's codes; one jump, two where the kind has four or more.
  std::vector<int> aiJumps;
};

// Baja, stadium, outdoor and freestyle, in TrackType order.
const std::vector<TrackKind>& trackKinds();
// The kind a code (its own or an alias, any letter case) names; null for none.
const TrackKind* trackKindOf(const std::string& code);
// "WORLD\b01.bin" for "b01".
std::string worldFileName(const std::string& code);
// The world's side in world units.
inline double worldSide(const TrackKind& k) { return double(k.tilesASide) * 224.0 * kGridSize; }

}  // namespace tracks
