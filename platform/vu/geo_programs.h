// The geometry programs: what the console's geometry microcode does, for the
// payload of platform/vu/geo_payload.h.
//
// An entry call (MSCAL) draws nothing and forgets a latched motion record.
// MSCNT reads the batch at TOP (instanced programs: at 522, once per
// instance) and draws it, or, when TOP holds a motion record {8, ...}, keeps
// its local-to-clip matrix for the skinned clip program until the next entry.
// Each vertex is skinned (vertex-cache programs, batch flag 2), coloured,
// transformed by the local-to-screen matrix (and the local-to-clip one where
// the program tests or clips) and written as ST, RGBAQ, XYZ2 to the output
// area, which is kicked to the GS in pieces.
//
// Treatments: plain programs drop each triangle with a vertex at w <= 0 and
// keep strips as strips; S cull also drops those wholly outside one plane; T
// cull (and the colour programs) those with any vertex outside; T clip
// clips homogeneously. The variants emit triangle lists. Colour: pre-lit as
// stored; lit ambient + sum of max(0, cos) x colour, alpha 128; overwrite =
// colour row 0; scale = vertex x row 0; instanced vertex x instance / 128;
// truncated to 0-255.
#pragma once

#include <cstdint>

#include "platform/vu/vu.h"

// Registers every geometry program on VU1 and vu0deform16 on VU0.
void geoRegisterPrograms();

// vu0deform16: the n vertices (ITOP) of the bind pose at 144 skinned with the
// palette at 0, written from 48 in the same layout.
void vu0Deform16Program(VuProgramCall& call);
// One VU1 geometry program (the id says which).
void vu1GeometryProgram(VuProgramCall& call);
