// A kind's world file ("WORLD\b01.bin" and the others), put together in
// stages: the ground (heights and terrain codes) with its subtile bitmaps,
// type map and low-detail blocks; the shared images (detail, sky, radar);
// the arena (stadium only); the track's objects; the trackside cameras; the
// nine lines; the kind's award set at label 0, sub-file 2.
//
// The object stage (objects.h) writes the object type records (label 0,
// sub-file 1), the placements and the labels 8 + 2k and 9 + 2k; the award
// set's PICKUP_ICON value, if any, is checked against the pickups placed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qmbuild/data_folder.h"
#include "tools/qmbuild/tracks/centre_line.h"
#include "tools/qmbuild/world/world_builder.h"

namespace tracks {

// The builder of a plan's world (the plan must outlive it); false with a reason when a stage fails.
bool trackWorldBuilder(const TrackPlan& plan, WorldBuilder& out, std::string* error);
// The world file's bytes, built once per run.
bool trackWorldBytes(const TrackKind& kind, std::vector<uint8_t>& out, std::string* error);

// The four worlds, then every alias as a link to (or copy of) its kind's world.
bool writeTrackWorlds(DataFolder& folder);

}  // namespace tracks
