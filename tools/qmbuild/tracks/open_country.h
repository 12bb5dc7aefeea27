// The Baja and outdoor tracks' jumps and computer-rider marks, hand-laid and
// grown alike: their jumps are sized for the kind's take-off speed (wide
// sides, a drop into a pit, centre_line.h), and their marks laid as follows. A computer rider
// picks a stunt as it leaves a marked face and weighs it against the time to
// the jump's landing, the way from the lip to the landing's far end over its
// speed: a long landing lets it perform more of the stunts it picks. On
// these tracks two jumps are always marked (one rider a lap makes at most
// one pick a marked jump, and the kinds ask for a performed stunt a rider a
// lap), and the drop, whose landing runs on into its pit, goes on a marked
// jump where one takes it at the table share the plan settles on (a drop
// never costs table).
#pragma once

#include <vector>

#include "tools/qmbuild/tracks/track_kinds.h"

namespace tracks {

struct TrackPlan;

// Whether the track is a Baja or outdoor one, hand-laid or grown.
bool openCountry(const TrackKind& kind);
// The two marked jumps (lap order) of a Baja or outdoor track whose rules
// or seed drew `drawn`: the two with the longest way from the lip to the
// landing's end in the plan laid with the drawn marks kept to two (with
// four jumps or more the drawn pair, the second moved onto the highest skill
// after the first but one; with fewer, the drawn jump and the first, or the
// first and the last where the drawn is the first); where the plan laid with
// those two marks takes another of the seed's attempts (the marks' long
// landings move which one), the two with the longest way in that plan. Where
// that puts a mark on a jump of skill 2 and the plan has two of skill 3 or
// more (a 1.5 m face throws riders too low for a stunt), the marks move onto
// the longest ways of those, chosen again on each plan a choice lays, where
// within a few tries they settle: the plan they lay has them as its longest
// such ways and no long landing unmarked. Elsewhere `drawn`.
std::vector<int> openCountryMarks(const TrackKind& kind, const std::vector<int>& drawn);
// Whether jump j (placement order) of the track takes a long landing: a
// marked jump of a Baja or outdoor track that is not its drop lands
// on a slope as long as a drop's, falling only to the ground (gentler),
// so that the way from its lip to its landing's end matches a drop's.
bool openCountryLongLanding(const TrackKind& kind, int j);
// The order the drop is tried on the jumps at each table share (placement
// order, -1 for none last): on a Baja or outdoor track the marked
// jumps first, each by skill, then the others by skill; `bySkill` is the
// plain order, returned as it is elsewhere.
std::vector<int> openCountryDrops(const TrackKind& kind, const std::vector<int>& bySkill);

// Whether every jump of the plan keeps its wanted table: a grown Baja or
// outdoor track's attempts are looked through for the first that does, else
// the first that keeps the rules is taken (centre_line.h).
bool openCountryTablesWhole(const TrackPlan& plan);

}  // namespace tracks
