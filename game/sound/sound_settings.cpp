/*
 * Turns the text of the mixing file into a SoundSettings, accepting or refusing it one value at a
 * time. Loading fetches one bounded block and passes it to the parser, which takes tokens by
 * position and overwrites a field only when its token converts. Scaling multiplies the same struct
 * in place, so it belongs after a load, and a second call compounds the first.
 */
#include "game/sound/sound_settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/device_table.h"

namespace {

const char* const kNames[13] = {"music volume",        "sfx volume",          "engine volume",  "checkpoint volume",
                                "collision volume",    "landing volume",      "announcer volume", "crowd volume",
                                "announcer frequency", "crowd frequency",     "group 1 limit",  "group 2 limit",
                                "group 3 limit"};

float clampUnit(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

int soundSettingsParse(const char* text, size_t size, SoundSettings& s) {
  // This order is that of the file's tokens and of kNames; the three must change together.
  float* floats[10] = {&s.musicVol,     &s.sfxVol,      &s.engineVol,    &s.checkpointVol, &s.collisionVol,
                       &s.landingVol,   &s.announcerVol, &s.crowdVol,    &s.announcerFreq, &s.crowdFreq};
  size = std::min<size_t>(size, kSoundSettingsBytes);
  // The extra byte holds the terminator when all 256 bytes are in use.
  char buffer[kSoundSettingsBytes + 1];
  if (text != nullptr && size > 0) std::memcpy(buffer, text, size);
  buffer[text != nullptr ? size : 0] = '\0';
  const char* p = buffer;
  int taken = 0;
  for (int k = 0; k < 13; ++k) {
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '\0') {
      x_printf("%s: %s and after are missing; they keep their values\n", kSoundSettingsFile, kNames[k]);
      break;
    }
    const char* token = p;
    while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
    const std::size_t length = static_cast<std::size_t>(p - token);
    char word[64] = {};
    // A token longer than 63 characters is cut, but p is already past all of it, so its tail is
    // not read as the next value.
    std::memcpy(word, token, std::min<std::size_t>(length, sizeof word - 1));
    char* end = nullptr;
    errno = 0;
    if (k < 10) {
      const float v = std::strtof(word, &end);
      // Trailing characters refuse a token ("0.8x"), and so does 1e99, which strtof turns into
      // infinity. A refused token still uses up its position, so later values stay aligned.
      if (end == word || *end != '\0' || !std::isfinite(v)) {
        x_printf("%s: %s '%s' is not a number; it keeps its value\n", kSoundSettingsFile, kNames[k], word);
        continue;
      }
      *floats[k] = clampUnit(v);
    } else {
      const long v = std::strtol(word, &end, 10);
      // strtol reports a value outside long's range through errno, hence the reset above. "2.5" is
      // refused because parsing stops at the point.
      if (end == word || *end != '\0' || errno != 0) {
        x_printf("%s: %s '%s' is not a whole number; it keeps its value\n", kSoundSettingsFile, kNames[k], word);
        continue;
      }
      // Clamping before narrowing keeps large values from wrapping: 12 becomes 8, -1 becomes 0.
      s.limits[k - 10] = static_cast<int32_t>(std::clamp<long>(v, 0, 8));
    }
    ++taken;
  }
  return taken;
}

bool soundSettingsLoad(SoundSettings& settings) {
  void* file = x_fopen(kSoundSettingsFile, "rb");
  if (file == nullptr) {
    x_printf("%s cannot be opened; the mixing values keep their defaults\n", kSoundSettingsFile);
    return false;
  }
  char text[kSoundSettingsBytes] = {};
  const int got = x_fread(text, 1, kSoundSettingsBytes, file);
  x_fclose(file);
  soundSettingsParse(text, got > 0 ? static_cast<size_t>(got) : 0, settings);
  return true;
}

void soundSettingsScale(SoundSettings& s, float sound, float engine, float music) {
  s.musicVol *= music;
  s.sfxVol *= sound;
  s.checkpointVol *= sound;
  s.collisionVol *= sound;
  s.landingVol *= sound;
  s.announcerVol *= sound;
  s.crowdVol *= sound;
  s.engineVol *= engine;
}
