// The sound text "AUDIO\sound.txt": read by soundSettingsLoad from the disc as
// the race does; the mixing values must stay finite and in range, the group
// limits within the channels.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "game/sound/sound_settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::putOnDisc("AUDIO/sound.txt", data, size);
  fuzz::HeapCheck check("sound text");
  SoundSettings s;
  soundSettingsLoad(s);
  soundSettingsScale(s, 0.5f, 1.0f, 0.25f);
  for (float v : {s.musicVol, s.sfxVol, s.engineVol, s.checkpointVol, s.collisionVol, s.landingVol, s.announcerVol,
                  s.crowdVol, s.announcerFreq, s.crowdFreq})
    if (!std::isfinite(v) || v < 0.0f || v > 1.0f) fuzz::fail("a mixing value is out of range");
  for (int limit : s.limits)
    if (limit < 0 || limit > 8) fuzz::fail("a group limit is out of range");
  return 0;
}
