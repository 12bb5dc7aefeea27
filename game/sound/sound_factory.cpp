/*
 * Loads samples and envelope maps from a master file into two stores and hands out ids, readers
 * and one-shot voices from them. loadSound checks a sub-file before storing it and returns the id
 * that the lookups, getReader and the trigger calls take. Readers keep only the id and look the
 * sample up again, so a sound must stay stored while it is in use. deleteAll empties both stores,
 * after which loading starts over.
 */
#include "game/sound/sound_factory.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "game/model/file_manager.h"
#include "game/sound/ovra_sound_reader.h"

// Names the map getDefaultEnvelopes returns: 0 at the start, the newest map after a successful
// initDefaultEnvelopes, and -1 after deleteAll.
int32_t CSoundFactory::defEnvId = 0;

namespace {

constexpr size_t kSoundStoreReserve = 120;
constexpr size_t kEnvelopeStoreReserve = 100;

_Sample* sampleOf(int id) {
  auto* storage = dynamic_cast<COvraSoundStorage*>(CSoundFactory::getSoundById(id));
  return storage != nullptr ? storage->sample : nullptr;
}

// Starts a voice and keeps no pointer to it, so the caller cannot stop or adjust it later. A null
// pan means the sample's own. With no sample or no free voice it logs and gives up without a
// retry.
void playOnce(int id, const _Pan5Dot1* pan) {
  _Sample* s = sampleOf(id);
  if (s == nullptr) {
    x_printf("CSoundFactory: no loaded sound %d to play\n", id);
    return;
  }
  _Pan5Dot1 own;
  ovSoundGetSamplePan(s, &own);
  _SampleInstance* i = ovSoundCreateSampleInstance(s, ovSoundGetSampleRate(s), -1, pan != nullptr ? pan : &own);
  if (i == nullptr) {
    x_printf("CSoundFactory: no free voice for sound %d\n", id);
    return;
  }
  ovSoundStartSampleInstance(i);
}

}  // namespace

int CSoundFactory::loadSound(void* master, int subFile, unsigned int loc) {
  if (master == nullptr || subFile < 0) {
    x_printf("CSoundFactory: no master file to load sound %d from\n", subFile);
    return -1;
  }
  CFileManager* files = CFileManager::getFileManager();
  const int32_t size = files->getSubFileLength(master, static_cast<unsigned>(subFile));
  if (size < 0) return -1;
  const auto* bytes = static_cast<const char*>(files->loadSubFile(master, static_cast<unsigned>(subFile)));
  // The size must cover a whole header before anything is read; this also keeps the subtraction in
  // the next check from going negative.
  if (bytes == nullptr || size < static_cast<int32_t>(sizeof(_SampleHeaderDisc))) {
    x_printf("CSoundFactory: sound sub-file %d has %d bytes, less than a sample header; refused\n", subFile, size);
    return -1;
  }
  int32_t length = 0;
  // Copied out byte by byte, so the read does not depend on how the buffer is aligned.
  std::memcpy(&length, bytes, sizeof length);
  // The claimed length must fit in what follows the header: if 900 bytes follow it, 900 passes
  // while 901, 0 and negative lengths are refused.
  if (length <= 0 || length > size - static_cast<int32_t>(sizeof(_SampleHeaderDisc))) {
    x_printf("CSoundFactory: sound sub-file %d claims %d bytes of data but holds %d; refused\n", subFile, length,
             size - static_cast<int32_t>(sizeof(_SampleHeaderDisc)));
    return -1;
  }
  auto* storage = new COvraSoundStorage(reinterpret_cast<const _SampleHeaderDisc*>(bytes), loc);
  // The constructor reports failure only through a null sample, so the storage is deleted here
  // before it can get an id.
  if (storage->sample == nullptr) {
    x_printf("CSoundFactory: sound sub-file %d could not be registered or given memory (loc %u); refused\n", subFile,
             loc);
    delete storage;
    return -1;
  }
  // Reserving ahead spares the array from regrowing during the first 120 sounds. deleteAll gives
  // the memory back, so the next load reserves again.
  if (soundStore().data.capacity() < kSoundStoreReserve) soundStore().data.reserve(kSoundStoreReserve);
  return soundStore().add(storage);
}

CSoundStorage* CSoundFactory::getSoundById(int id) { return soundStore().get(id); }

uint32_t CSoundFactory::getFlagsForSoundId(int id) {
  const CSoundStorage* s = getSoundById(id);
  return s != nullptr ? s->soundFlags : 0;
}

CSoundReader* CSoundFactory::getReader(int id) {
  const uint32_t flags = getFlagsForSoundId(id);
  // An id with no sound has flags of 0. The caller gets a new reader and owns it, or null if the
  // sound is absent or of another type, so the result needs a check.
  if (id < 0 || (flags & kSoundTypeMask) != kSoundTypeOvra) return nullptr;
  return new COvraSoundReader(id);
}

void CSoundFactory::triggerOvraSound(int id) { playOnce(id, nullptr); }

void CSoundFactory::triggerStereoOvraSound(int leftId, int rightId) {
  // Hard left and hard right replace the samples' own pans. The sides are two separate voices, so
  // one can play even if the other finds none free.
  static const _Pan5Dot1 kPanLeft = {-1.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  static const _Pan5Dot1 kPanRight = {1.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  playOnce(leftId, &kPanLeft);
  playOnce(rightId, &kPanRight);
}

void CSoundFactory::initDefaultEnvelopes(void* master) {
  if (master == nullptr) {
    x_printf("CSoundFactory: no audio master file; envelopes keep their defaults\n");
    return;
  }
  CFileManager* files = CFileManager::getFileManager();
  const int32_t size = files->getSubFileLength(master, kDefaultEnvelopeSubFile);
  const auto* bytes = static_cast<const char*>(files->loadSubFile(master, kDefaultEnvelopeSubFile));
  if (bytes == nullptr || size < 0) {
    x_printf("CSoundFactory: the audio master file has no envelope map; envelopes keep their defaults\n");
    return;
  }
  auto* map = new CEnvelopeMap();
  const char* p = bytes;
  // A map that fails to load is deleted and defEnvId is left alone, so the previous default stays
  // in force.
  if (!map->load(p, bytes + size)) {
    delete map;
    return;
  }
  if (envelopeStore().data.capacity() < kEnvelopeStoreReserve) envelopeStore().data.reserve(kEnvelopeStoreReserve);
  // Calling this again adds another map and moves the default to it; the older one stays in the
  // store until deleteAll.
  defEnvId = envelopeStore().add(map);
}

CEnvelopeMap* CSoundFactory::getDefaultEnvelopes() { return envelopeStore().get(defEnvId); }

void CSoundFactory::deleteAll() {
  // Frees the objects before their arrays are dropped. Pointers obtained earlier from getSoundById
  // or getDefaultEnvelopes dangle after this.
  for (CSoundStorage* s : soundStore().data) delete s;
  for (CEnvelopeMap* m : envelopeStore().data) delete m;
  // The arrays go too, so the heap is as it was before the first race.
  std::vector<CSoundStorage*>().swap(soundStore().data);
  std::vector<CEnvelopeMap*>().swap(envelopeStore().data);
  defEnvId = -1;
}
