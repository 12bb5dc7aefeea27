// CSoundParams: how one sound is to be heard for one frame, as a sound object
// computes it and a mixer channel carries it to its reader.
#pragma once

#include <cstdint>

struct CSoundParams {
  float volume = 0.0f;           // 0..1, from the distance envelope
  float volumeScale = 1.0f;      // the sound object's own volume
  float pan = 0.5f;              // 0 left, 0.5 centre, 1 right
  float pitchMultiplier = 1.0f;  // factor on the sample's own rate
  float hiCutoff = 0.0f;         // carried only
  float loCutoff = 22000.0f;     // carried only
  float fbPan = 0.5f;            // 0 front, 0.5 centre, 1 back
  uint8_t useFilters = 1;        // carried only
  float timestamp = 0.0f;        // time value of the update that computed the record
};
