// The colour table (CLUT) that 8- and 4-bit textures index.
//
// 256 entries of 32-bit colour, loaded from local memory when TEX0 (or TEX2)
// is written with a CLD that asks for it: 1 always, 2 and 3 always and keep
// CBP in CBP0 / CBP1, 4 and 5 only when CBP differs from CBP0 / CBP1. Only
// 32-bit tables in storage mode 0 are modelled (CPSM 0, CSM 0). For an
// 8-bit texture the table is the 16 x 16 rectangle at CBP in the console's
// colour-table order: entry i sits at position i with bits 3 and 4
// exchanged (so entries 8-15 are stored at positions 16-23); for a 4-bit
// texture it is the 8 x 2 rectangle at CBP, in order, loaded at CSA x 16.
#pragma once

#include <cstdint>

// Loads the table if TEX0's CLD asks for it.
void gsClutOnTex0(uint64_t tex0);

// The 256 entries (RGBA, red in the low byte), as they stand until the next load.
const uint32_t* gsClut();
// Drawing jobs up to `jobs` read the table `clut` (from gsClut): it is not
// written again before they are drawn.
void gsClutMarkJobs(const uint32_t* clut, uint64_t jobs);
// Which load filled `clut` (from gsClut): the same number, the same entries.
uint64_t gsClutSerial(const uint32_t* clut);
// Loads so far: while the count stands, so does every table's serial.
uint64_t gsClutLoads();
// Whether `clut` (from gsClut) holds its entries: a load queued behind
// drawing jobs fills it when they are drawn.
bool gsClutFilled(const uint32_t* clut);

void gsClutReset();
