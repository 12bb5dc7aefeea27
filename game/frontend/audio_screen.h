// The audio screen (17): four volumes and the output mode, each change
// applied at once to the sound output and to the race's options, and twelve
// tunes with an on/off mark that Accept toggles. The values are the player's
// for the whole run; every front end starts from them (audioSettingsInForce).
#pragma once

#include <cstdint>

#include "game/records/game_options.h"
#include "ui/resource_format.h"

int32_t AudioProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3);

constexpr int kAudioRows = 17;  // master, effects, engine, music, output mode, then the twelve tunes
constexpr int kAudioTunes = 12;
constexpr int kAudioFirstTuneRow = 5;

extern int8_t Audio_ItemCount[kAudioRows];    // values per row: 11 for the volumes, 2 output modes, 1 per tune
extern int8_t Audio_ItemCurrent[kAudioRows];  // the row's value: 10, 8, 8, 8, 1 at power-on
extern int32_t playlist[kAudioTunes];         // tune marks, 1 on
extern int8_t modenum_audiocfg;               // the highlighted row
// Node ids.
extern const int16_t kAudioLabels[5], kAudioBars[6];
int16_t audioValueNode(int row, int value);  // a volume or output-mode value's node
int16_t audioTuneNode(int tune);             // a tune's name
int16_t audioTuneMark(int tune, bool on);    // a tune's on or off mark

// The settings a front end starts with: the options' five audio fields from the screen's values
// (the defaults until the player changes them); the master volume and the front end's music as the
// screen applies them once a volume or the mode has been changed in this run, else master 1.0 and
// music 0.8 on both.
void audioSettingsInForce(CGameOptions* options);

// The screen as at power-on (a new run in the same process).
void audioScreenReset();
