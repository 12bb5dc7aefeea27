// What the race object's source files share among themselves.
#pragma once

#include <cstdint>

// "<prefix> %dk   Free Mem = %dk   Largest Free = %dk\n" (prefix e.g. "Free Sound: Used Mem=").
void raceMemoryLine(const char* prefix);
// One step of the loading bar the front end left on screen (amount, then two of 0), when there is one.
void raceStepProgressBar(int32_t amount);
// Empties the geometry, texture, description and collision-mesh stores, freeing their entries.
void raceEmptyStores();
int raceEnvelopeMapCount();
int raceSoundStorageCount();
