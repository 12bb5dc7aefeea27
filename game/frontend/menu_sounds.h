// The twelve menu sounds: six left/right pairs loaded from the disc when a
// front end starts. Playing sound k starts both halves of pair k, the left
// panned hard left and the right hard right. A missing or damaged file is
// reported in one line and leaves that half silent.
#pragma once

#include <cstdint>

struct _Pan5Dot1;

enum FeSound : int32_t {
  FE_SOUND_MOVE = 0,    // the highlight moved
  FE_SOUND_SELECT = 1,  // a value changed with Left/Right
  FE_SOUND_START = 2,   // Start on the start screen
  FE_SOUND_ACCEPT = 3,
  FE_SOUND_BACK = 4,    // Cancel that goes back
  FE_SOUND_ERROR = 5,   // refused input
};

extern const char* const feSoundFiles[12];
extern const _Pan5Dot1 PanLeft;
extern const _Pan5Dot1 PanRight;

// Loads the twelve samples into SampleHandles (missing ones stay null).
void feLoadSounds();
// Destroys the samples and forgets their instances.
void feFreeSounds();
// Plays pair `sound` (an FeSound) at 22,050 Hz.
void fePlaySound(int32_t sound);
