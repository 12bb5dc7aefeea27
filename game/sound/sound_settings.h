// The mixing values of "AUDIO\sound.txt": ten decimal values and three
// integers separated by white space, read from at most the file's first 256
// bytes: music, sfx, engine, checkpoint, collision, landing, announcer and
// crowd volumes, announcer and crowd odds per update, and the channel limits
// of sound groups 1, 2 and 3.
//
// The values start as qmbuild writes the file ("1.0 0.8 0.8 0.8 0.8 0.8 0.9
// 0.6 0.002 0.01 3 2 3"). A value that is missing, not a number or not
// finite keeps its start value (one line names it); volumes and odds are
// held to [0, 1] and limits to 0-8.
#pragma once

#include <cstddef>
#include <cstdint>

struct SoundSettings {
  float musicVol = 1.0f;
  float sfxVol = 0.8f;
  float engineVol = 0.8f;
  float checkpointVol = 0.8f;
  float collisionVol = 0.8f;
  float landingVol = 0.8f;
  float announcerVol = 0.9f;
  float crowdVol = 0.6f;
  float announcerFreq = 0.002f;
  float crowdFreq = 0.01f;
  int32_t limits[3] = {3, 2, 3};  // groups 1, 2, 3
};

constexpr const char kSoundSettingsFile[] = "AUDIO\\sound.txt";
constexpr int kSoundSettingsBytes = 256;

// Reads the values in text[0, size) over `settings`; returns how many of the 13 were taken.
int soundSettingsParse(const char* text, size_t size, SoundSettings& settings);
// Reads "AUDIO\sound.txt" through the device table; false (one line, settings untouched) when it cannot be opened.
bool soundSettingsLoad(SoundSettings& settings);
// The volumes times the player's options: music by `music`, the engine by `engine`, the rest by `sound`.
void soundSettingsScale(SoundSettings& settings, float sound, float engine, float music);
