#include "tools/qmbuild/tracks/open_country.h"

#include <algorithm>

#include "tools/qmbuild/tracks/centre_line.h"

namespace tracks {

bool openCountry(const TrackKind& kind) {
  return kind.type == TRACKTYPE_BAJA || kind.type == TRACKTYPE_OUTDOOR;
}

namespace {

// The drawn marks kept to two: with four jumps or more the drawn pair (the
// second moved onto the highest skill after the first but one); with fewer,
// the drawn jump and the first (the last where the drawn is the first).
std::vector<int> twoMarks(const TrackKind& kind, const std::vector<int>& drawn) {
  const int first = drawn[0];
  if (kind.jumps < 4) return {std::min(first, first == 0 ? kind.jumps - 1 : 0), first == 0 ? kind.jumps - 1 : first};
  const auto skill = [&](int j) { return kind.jumpSkills[size_t(j) % kind.jumpSkills.size()]; };
  int second = drawn.size() > 1 ? drawn[1] : first + 2;
  for (int j = first + 2; j < kind.jumps; ++j)
    if (skill(j) > skill(second)) second = j;
  return {first, second};
}

// Whether jump j of the plan is too small for a stunt while the plan has two
// jumps of skill 3 or more to mark instead: a skill-2 face throws riders too
// low (a long landing or a drop after it does not lift them), its air spent
// before the quickest stunt is performed.
bool passedOver(const TrackPlan& plan, int j) {
  const auto big = [](const JumpPlan& p) { return p.skill >= 3; };
  return !big(plan.jumps[size_t(j)]) && std::count_if(plan.jumps.begin(), plan.jumps.end(), big) >= 2;
}

// The two jumps of the plan with the longest way from the lip to the landing's end (lap order; the earlier
// on a tie), of those not passed over where `aired`.
std::vector<int> longestWays(const TrackPlan& plan, bool aired = false) {
  std::vector<int> order(plan.jumps.size());
  for (size_t j = 0; j < order.size(); ++j) order[j] = int(j);
  const auto way = [&](int j) { return plan.jumps[size_t(j)].landing1 - plan.jumps[size_t(j)].table0; };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return way(a) > way(b) + 1.0; });
  if (aired) std::stable_partition(order.begin(), order.end(), [&](int j) { return !passedOver(plan, j); });
  std::vector<int> marks = {order[0], order[1]};
  std::sort(marks.begin(), marks.end());
  return marks;
}

// Whether the plan laid with `marks` settles: they are its longest ways not passed over, and no jump
// of it takes a long landing unmarked (the long landings follow the marks' numbers in the order the
// jumps are placed, the marks the lap's order).
bool settled(const TrackPlan& plan, const TrackKind& kind, const std::vector<int>& marks) {
  if (longestWays(plan, true) != marks) return false;
  for (const JumpPlan& j : plan.jumps)
    if (!j.aiMarked && j.drop <= 0.0 && j.landing1 - j.landing0 >= (j.landingTop + dropDepth(kind)) / 0.19 - 1.0)
      return false;
  return true;
}

}  // namespace

std::vector<int> openCountryMarks(const TrackKind& kind, const std::vector<int>& drawn) {
  if (!openCountry(kind) || drawn.empty() || kind.jumps < 2) return drawn;
  TrackKind first = kind;
  first.aiJumps = twoMarks(kind, drawn);
  TrackPlan plan;
  if (!makeTrackPlan(first, plan, nullptr) || plan.jumps.size() != size_t(kind.jumps)) return first.aiJumps;
  std::vector<int> marks = longestWays(plan);
  // The marks move the long landings, and with them which of the seed's attempts the track takes: marks
  // chosen on one layout and laid on another fall on other jumps than the ones chosen (lap order), so
  // where the track then takes another attempt they are chosen again on that one.
  TrackKind marked = kind;
  marked.aiJumps = marks;
  TrackPlan laid;
  if (makeTrackPlan(marked, laid, nullptr) && laid.attempt != plan.attempt && laid.jumps.size() == plan.jumps.size())
    marks = longestWays(laid);
  // A mark on a jump too small for a stunt moves onto a bigger one, chosen again on the plan each choice
  // lays until the marks settle (a few tries; else they stay).
  marked.aiJumps = marks;
  if (!makeTrackPlan(marked, laid, nullptr) || laid.jumps.size() != plan.jumps.size() ||
      (!passedOver(laid, marks[0]) && !passedOver(laid, marks[1])))
    return marks;
  std::vector<int> moved = longestWays(laid, true);
  for (int tries = 0; tries < 4; ++tries) {
    marked.aiJumps = moved;
    if (!makeTrackPlan(marked, laid, nullptr) || laid.jumps.size() != plan.jumps.size()) break;
    if (settled(laid, kind, moved)) return moved;
    moved = longestWays(laid, true);
  }
  return marks;
}

bool openCountryLongLanding(const TrackKind& kind, int j) {
  return openCountry(kind) && std::find(kind.aiJumps.begin(), kind.aiJumps.end(), j) != kind.aiJumps.end();
}

std::vector<int> openCountryDrops(const TrackKind& kind, const std::vector<int>& bySkill) {
  if (!openCountry(kind)) return bySkill;
  std::vector<int> order = bySkill;
  const auto marked = [&](int j) {
    return j >= 0 && std::find(kind.aiJumps.begin(), kind.aiJumps.end(), j) != kind.aiJumps.end();
  };
  std::stable_partition(order.begin(), order.end(), marked);
  return order;
}

bool openCountryTablesWhole(const TrackPlan& plan) {
  for (const JumpPlan& j : plan.jumps)
    if (j.landing0 - j.table0 < wantedTable(*plan.kind, j.skill) - 1.0) return false;
  return true;
}

}  // namespace tracks
