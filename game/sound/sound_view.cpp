#include "game/sound/sound_view.h"

#include <cstdio>

#include "engine/sound/sound.h"
#include "game/sound/audio_memory_manager.h"
#include "game/sound/mixer.h"
#include "game/sound/sound_reader.h"

namespace {

// "name 0.80": a float with the two decimals every log line uses.
std::string withValue(const char* name, float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %.2f", name, static_cast<double>(value));
  return text;
}

}  // namespace

uint32_t CSoundObject::parmCacheClears = 0;

CSoundObject::CSoundObject(int object, int kind, int channel) : object(object), kind(kind), channel(channel) {}

CSoundObject::~CSoundObject() { delete reader; }

void CSoundObject::clearParmCache() { ++parmCacheClears; }

CPS2SoundView::CPS2SoundView(CAudioMemoryManager* amm) : amm(amm) {}

CPS2SoundView::~CPS2SoundView() = default;

int CPS2SoundView::insertObject(CSoundObject* object) {
  if (object == nullptr) return -1;
  objects.emplace_back(object);
  log.push_back("insertObject " + std::string(object->className) + " " + std::to_string(object->object) +
                withValue(" volume", object->volume));
  return static_cast<int>(objects.size()) - 1;
}

void CPS2SoundView::addMixer(CMixer* mixer) {
  mixers.push_back(mixer);
  log.emplace_back("addMixer");
}

// Both run every picture: counted, not logged, so a long race keeps no growing log.
// The frame cycle of the engine's sample layer and the mixers runs for real:
// sounds played outside the mixers (the start cards, the menus) reach the
// sound processor through it.
void CPS2SoundView::render() {
  ++renders;
  ovSoundMaintenance();
  for (CMixer* m : mixers) m->mix();
  if (auto* ps2 = dynamic_cast<CPS2AudioMemoryManager*>(amm)) ps2->cleanupRequests();
}

void CPS2SoundView::update(float /*time*/) {
  ++updates;
  for (CMixer* m : mixers) m->prepare();
  if (auto* ps2 = dynamic_cast<CPS2AudioMemoryManager*>(amm)) ps2->processRequests();
}

void CPS2SoundView::setPlaylist(int count, const char* const* names) {
  playlist.clear();
  std::string line = "setPlaylist " + std::to_string(count);
  for (int i = 0; names != nullptr && i < count; ++i) {
    const char* name = names[i] != nullptr ? names[i] : "";
    playlist.emplace_back(name);
    line += " ";
    line += name;
  }
  log.push_back(std::move(line));
}

void CPS2SoundView::playlistSetSong(int index) {
  song = index;
  log.push_back("playlistSetSong " + std::to_string(index));
}

void CPS2SoundView::setVolume(float music, float effects) {
  musicVolume = music;
  effectsVolume = effects;
  char text[64];
  std::snprintf(text, sizeof text, "setVolume %.2f %.2f", static_cast<double>(music), static_cast<double>(effects));
  log.emplace_back(text);
}

void CPS2SoundView::pauseMusic(bool on) {
  musicPaused = on;
  log.push_back(on ? "pauseMusic 1" : "pauseMusic 0");
}

void CPS2SoundView::stopSFX(bool on) {
  sfxStopped = on;
  log.push_back(on ? "stopSFX 1" : "stopSFX 0");
}
