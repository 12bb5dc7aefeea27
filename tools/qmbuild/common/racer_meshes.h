// The rider's and bike's meshes at each level of detail, built on their
// skeletons (rider_bike_models.h) from closed shapes (racer_shapes.h) and
// textured from their sheets (racer_sheets.h). The shadow levels carry no
// texture. Called by rider_bike_models.cpp only.
#pragma once

#include "tools/qmbuild/geo_writer.h"

namespace qmbuild {

enum class RacerDetail { kLow, kMid, kDetailed, kShadow };

// Frame and swing arm, tank and shrouds, seat, fork legs and clamps, handlebar, fenders, number plates,
// exhaust, engine; wheels with knobbly tyres and spoked rims that turn with the wheel bones. One material.
GeoMesh bikeModel(RacerDetail detail);
// Helmet with peak, chin guard and goggles, jersey, pants, knee guards, boots, gloves; rings at the
// joints shared by the bones either side. Two materials (suit, gear) at the middle and detailed levels,
// one (the combined sheet) at the low level.
GeoMesh riderModel(RacerDetail detail);

}  // namespace qmbuild
