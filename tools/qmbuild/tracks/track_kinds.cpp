#include "tools/qmbuild/tracks/track_kinds.h"

#include <cctype>

#include "game/world/terrain_type.h"

namespace tracks {

const std::vector<TrackKind>& trackKinds() {
  static const std::vector<TrackKind> kinds = {
      {TRACKTYPE_BAJA,
       "b01",
       4,
       4,
       30.0f,
       130000,
       180000,
       2,
       {3, 4},
       8,
       sand,
       hardpack,
       offSand,
       700,
       true,
       {"b02", "b03", "b04", "b05"},
       {1}},
      {TRACKTYPE_INDOOR,
       "i04",
       2,
       5,
       15.0f,
       45000,
       65000,
       5,
       {3, 2, 2, 2, 2},
       4,
       clay,
       clay,
       offClay,
       600,
       true,
       {"i02", "i03", "i05", "i06", "i07", "i08", "i09", "i10"},
       {0, 3}},
      {TRACKTYPE_OUTDOOR,
       "o01",
       4,
       0,
       30.0f,
       100000,
       140000,
       4,
       {3, 2, 4, 3},
       6,
       loam,
       loam,
       offGrass,
       650,
       true,
       {"o03", "o04", "o05", "o06", "o07", "o08", "o09", "o10"},
       {0, 2}},
      {TRACKTYPE_FREESTYLE,
       "f01",
       2,
       3,
       20.0f,
       35000,
       55000,
       6,
       {4, 3, 2, 4, 3, 2},
       3,
       hardpack,
       hardpack,
       offLoam,
       750,
       false,
       {"f02", "f03", "f04"},
       {0, 3}},
  };
  return kinds;
}

const TrackKind* trackKindOf(const std::string& code) {
  std::string lower = code;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const TrackKind& k : trackKinds()) {
    if (lower == k.code) return &k;
    for (const char* a : k.aliases)
      if (lower == a) return &k;
  }
  return nullptr;
}

std::string worldFileName(const std::string& code) { return "WORLD\\" + code + ".bin"; }

}  // namespace tracks
