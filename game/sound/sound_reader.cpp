/*
 * Readers fetch their type flags from the sound store once, at construction; _clone copies the
 * mixer settings.
 */
#include "game/sound/sound_reader.h"

#include "game/sound/sound_factory.h"

CSoundReader::CSoundReader(int id) : soundId(id), flags(CSoundFactory::getFlagsForSoundId(id)) {}

void CSoundReader::_clone(CSoundReader* copy) const {
  if (copy == nullptr) return;
  copy->priority = priority;
  copy->group = group;
  copy->loop = loop;
}
