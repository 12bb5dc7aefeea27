#include "tools/qmbuild/tracks/track_kinds.h"

#include <cctype>
#include <mutex>

#include "game/world/terrain_type.h"
#include "tools/qmbuild/tracks/freestyle_park.h"
#include "tools/qmbuild/tracks/layout.h"
#include "tools/qmbuild/tracks/open_country.h"
#include "tools/qmbuild/tracks/stadium_sections.h"

namespace tracks {

namespace {

// The kinds' first tracks: their rules, and the hand-laid layout seed 0 draws.
std::vector<TrackKind> firstTracks() {
  return {
      {TRACKTYPE_BAJA, "b01", 4, 4, 30.0f, 130000, 180000, 2, {3, 4}, 8, sand, hardpack, offSand, 700, true, {1}},
      {TRACKTYPE_INDOOR,
       "i04",
       2,
       5,
       15.0f,
       45000,
       65000,
       2,
       {3, 4},
       4,
       clay,
       clay,
       offClay,
       600,
       true,
       {1}},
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
       {0, 3}},
  };
}

// A code's own seed: FNV-1a of its letters (never 0, which names the hand-laid layout).
uint32_t codeSeed(const char* code) {
  uint32_t h = 2166136261u;
  for (const char* c = code; *c != '\0'; ++c) h = (h ^ uint8_t(*c)) * 16777619u;
  return h == 0 ? 1 : h;
}

// A further track of `first`'s kind: its rules, with the jump count, the
// skills and the computer riders' jumps drawn from its seed.
TrackKind furtherTrack(const TrackKind& first, const char* code) {
  TrackKind t = first;
  t.code = code;
  t.seed = codeSeed(code);
  LayoutRandom random(t.seed ^ 0x5eed1234u);
  int fewest = 2, most = 3;
  std::vector<int> skills = {3, 4};
  switch (first.type) {
    case TRACKTYPE_BAJA:
      fewest = 2, most = 4, skills = {3, 4, 4};
      break;
    case TRACKTYPE_INDOOR:
      // The big jump on the floor's long leg, two more on the other legs (layout.h); the floor's
      // legs and hairpins, with the nitro stretch before the big jump, take a longer lap than the
      // hand-laid box's window.
      fewest = 3, most = 3, skills = {2, 2, 3};
      t.lapMax = kFloorLapMax;
      break;
    case TRACKTYPE_OUTDOOR:
      fewest = 3, most = 5, skills = {2, 3, 4};
      break;
    default:
      fewest = 4, most = 5, skills = {2, 3, 4};
      break;  // a park's: its big kicker, a kicker line of two or three and a spine
  }
  t.jumps = random.between(fewest, most);
  t.jumpSkills.clear();
  for (int j = 0; j < t.jumps; ++j) t.jumpSkills.push_back(skills[size_t(random.below(int(skills.size())))]);
  t.aiJumps = {random.below(2)};
  if (t.jumps >= 4) t.aiJumps.push_back(random.between(t.aiJumps[0] + 2, t.jumps - 1));
  t.aiJumps = openCountryMarks(t, t.aiJumps);
  if (grownPark(t)) t = withBigKicker(t);
  stadiumSkills(t);
  return t;
}

// A kind's first track as the table holds it: the hand-laid Baja, outdoor and
// stadium tracks' marks (and the stadium's skills) laid as a grown one's; the
// first park grown from its code's seed as the others are.
TrackKind firstTrack(const TrackKind& rules) {
  TrackKind t = rules;
  t.aiJumps = openCountryMarks(t, t.aiJumps);
  stadiumSkills(t);
  if (t.type == TRACKTYPE_FREESTYLE) t = furtherTrack(t, t.code);
  return t;
}

// The table, each entry made when it is first asked for: choosing a Baja or
// outdoor track's marks lays three whole plans or more, and a run that reads one track
// (qmbuild --map, a test on one world) should not pay for them all. An
// entry's making may read those of its type made before it (a grown
// stadium's or park's plan must be unlike the earlier ones' outlines, kept
// as their entries are made), so an entry is made after every earlier entry
// of its type, in the table's order: the bytes do not depend on which entry
// a run asks for first.
class TrackTable {
 public:
  TrackTable() : rules_(firstTracks()) {
    static_assert(kKindCount == TRACKTYPE_FREESTYLE + 1);
    for (size_t k = 0; k < rules_.size(); ++k) add(rules_[k].code, k);
    const std::vector<std::vector<const char*>> further = {
        {"b02", "b03", "b04", "b05"},
        {"i02", "i03", "i05", "i06", "i07", "i08", "i09", "i10"},
        {"o03", "o04", "o05", "o06", "o07", "o08", "o09", "o10"},
        {"f02", "f03", "f04"},
    };
    for (size_t k = 0; k < further.size(); ++k)
      for (const char* code : further[k]) add(code, k);
    // Sized once: an entry's address stays what it was when handed out.
    kinds_.resize(codes_.size());
    made_.assign(codes_.size(), false);
  }

  const std::vector<const char*>& codes() const { return codes_; }

  // The entry at `i` of the table's order, made first where it is not yet.
  const TrackKind& entry(size_t i) {
    const std::lock_guard<std::mutex> hold(lock_);
    make(i);
    return kinds_[i];
  }

  const std::vector<TrackKind>& all() {
    const std::lock_guard<std::mutex> hold(lock_);
    for (size_t i = 0; i < kinds_.size(); ++i) make(i);
    return kinds_;
  }

 private:
  void add(const char* code, size_t kind) {
    codes_.push_back(code);
    kindOf_.push_back(kind);
  }

  void make(size_t i) {
    if (made_[i]) return;
    for (size_t j = 0; j < i; ++j)
      if (kindOf_[j] == kindOf_[i]) make(j);
    const TrackKind& rules = rules_[kindOf_[i]];
    kinds_[i] = i < rules_.size() ? firstTrack(rules) : furtherTrack(rules, codes_[i]);
    made_[i] = true;
  }

  const std::vector<TrackKind> rules_;  // the kinds' first tracks' rules, before any plan is laid
  std::vector<const char*> codes_;
  std::vector<size_t> kindOf_;  // each entry's kind: its index in rules_
  std::vector<TrackKind> kinds_;
  std::vector<bool> made_;
  std::mutex lock_;
};

TrackTable& trackTable() {
  static TrackTable table;
  return table;
}

}  // namespace

const std::vector<TrackKind>& trackKinds() { return trackTable().all(); }

const std::vector<const char*>& trackCodes() { return trackTable().codes(); }

const TrackKind* trackKindOf(const std::string& code) {
  std::string lower = code;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  const std::vector<const char*>& codes = trackCodes();
  for (size_t i = 0; i < codes.size(); ++i)
    if (lower == codes[i]) return &trackTable().entry(i);
  return nullptr;
}

std::string worldFileName(const std::string& code) { return "WORLD\\" + code + ".bin"; }

}  // namespace tracks
