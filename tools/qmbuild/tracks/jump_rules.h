// Where a track's jumps go: the jump rules' placing half (their sizes are
// declared with the plan in centre_line.h and made in jump_rules.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "tools/qmbuild/tracks/centre_line.h"

namespace tracks {

// Lays the kind's jumps on the plan's straights with their margins, marks
// the computer riders' jumps and shapes the stadium's; false, with why in
// `error`, where they do not fit. `tableShare`: the share of each jump's
// wanted table top it gets where the straights are short.
bool placeJumps(const TrackKind& kind, double tableShare, double bigShare, uint32_t reach, int dropJump,
                TrackPlan& plan, std::string* error);

}  // namespace tracks
