// The terrain codes of a kind's world: the track's surface within its half
// width (the start straight's own surface on it), the border code beyond;
// over the track its pre-load zones, faces and landings (the computer
// riders' codes on the AI-marked jumps), the hole shot and the nitro stretch;
// loose sand across a wash's bed (open_sections.h);
// checkpoint strips 128 + n across the track and its marked border.
#pragma once

#include <cstdint>

#include "tools/qmbuild/tracks/centre_line.h"

namespace tracks {

uint8_t trackCodeAt(const TrackPlan& plan, double x, double z);

}  // namespace tracks
