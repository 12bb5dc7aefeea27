#include "tools/qmbuild/tracks/open_country.h"

#include <algorithm>

namespace tracks {

bool grownOpenCountry(const TrackKind& kind) {
  return kind.seed != 0 && (kind.type == TRACKTYPE_BAJA || kind.type == TRACKTYPE_OUTDOOR);
}

std::vector<int> openCountryMarks(const TrackKind& kind, const std::vector<int>& drawn) {
  if (!grownOpenCountry(kind) || drawn.empty() || kind.jumps < 2) return drawn;
  const int first = drawn[0];
  if (kind.jumps < 4) return {std::min(first, first == 0 ? kind.jumps - 1 : 0), first == 0 ? kind.jumps - 1 : first};
  const auto skill = [&](int j) { return kind.jumpSkills[size_t(j) % kind.jumpSkills.size()]; };
  int second = drawn.size() > 1 ? drawn[1] : first + 2;
  for (int j = first + 2; j < kind.jumps; ++j)
    if (skill(j) > skill(second)) second = j;
  return {first, second};
}

bool openCountryLongLanding(const TrackKind& kind, int j) {
  return grownOpenCountry(kind) && std::find(kind.aiJumps.begin(), kind.aiJumps.end(), j) != kind.aiJumps.end();
}

std::vector<int> openCountryDrops(const TrackKind& kind, const std::vector<int>& bySkill) {
  if (!grownOpenCountry(kind)) return bySkill;
  std::vector<int> order = bySkill;
  const auto marked = [&](int j) {
    return j >= 0 && std::find(kind.aiJumps.begin(), kind.aiJumps.end(), j) != kind.aiJumps.end();
  };
  std::stable_partition(order.begin(), order.end(), marked);
  return order;
}

}  // namespace tracks
