/*
 * Ties one reader to one engine voice that the engine may take back and reuse. Each frame
 * preMaintenance creates the voice or updates it, and postMaintenance then checks whether it has
 * ended. Before the voice is touched, ownedInstance confirms it is still this reader's and
 * otherwise drops the pointer, so a null instance means no voice is held, and _finished tells
 * whether the sound is over.
 */
#include "game/sound/ovra_sound_reader.h"

#include "game/sound/sound_factory.h"
#include "game/sound/sound_storage.h"

COvraSoundReader::COvraSoundReader(int id) : CSoundReader(id) {}

COvraSoundReader::~COvraSoundReader() {
  // A deleted reader's looped voice would otherwise play on with no owner.
  if (_SampleInstance* i = ownedInstance()) ovSoundDestroySampleInstance(i);
  instance = nullptr;
}

_Sample* COvraSoundReader::sample() const {
  auto* storage = dynamic_cast<COvraSoundStorage*>(CSoundFactory::getSoundById(soundId));
  return storage != nullptr ? storage->sample : nullptr;
}

_SampleInstance* COvraSoundReader::ownedInstance() {
  if (instance == nullptr) return nullptr;
  // The used bit catches a voice that was freed; the creation count catches one freed and then
  // made again, whose used bit is set once more.
  if (!(instance->status & INSTANCE_USED) || instance->creationCount != instanceCreation) instance = nullptr;
  return instance;
}

void COvraSoundReader::setParams(const CSoundParams& p) {
  _Sample* s = instance != nullptr ? instance->sample : nullptr;
  if (s == nullptr) return;
  _Pan5Dot1 own;
  ovSoundGetSamplePan(s, &own);
  _Pan5Dot1 pan;
  // Channel pans run from 0 to 1 and engine pans from -1 to 1: a pan of 0.75 becomes 0.5, and the
  // sample's own pan is added to that.
  pan.panLR = (p.pan * 2.0f - 1.0f) + own.panLR;
  pan.panFB = (p.fbPan * 2.0f - 1.0f) + own.panFB;
  pan.panVolume = p.volume * p.volumeScale * own.panVolume;
  pan.centerVolume = own.centerVolume * centerFactor;
  pan.lfeVolume = own.lfeVolume * lfeFactor;
  // The flag goes on the sample, not the instance, so other voices playing the same sample share
  // it.
  if (loop) s->status |= SAMPLE_LOOPED;
  // The rate is cut to a whole number: 22050 x 1.5 gives 33075.
  const int rate = static_cast<int>(static_cast<float>(ovSoundGetSampleRate(s)) * p.pitchMultiplier);
  ovSoundSetSampleInstancePan(instance, &pan, 1);
  ovSoundSetSampleInstanceRate(instance, rate, 1);
}

void COvraSoundReader::preMaintenance(CSoundParams& params) {
  // The pointer was set and ownedInstance() cleared it, so the voice was lost. A reader that never
  // had one skips this and tries to create it below.
  if (instance != nullptr && ownedInstance() == nullptr) {
    // Our voice was freed and handed to another reader: our sound is over.
    _finished = 1;
    return;
  }
  if (instance == nullptr) {
    _Sample* s = sample();
    if (s == nullptr) return;
    _Pan5Dot1 own;
    ovSoundGetSamplePan(s, &own);
    instance =
        ovSoundCreateSampleInstance(s, ovSoundGetSampleRate(s), static_cast<int>(ovSoundGetSampleEnvelope(s)), &own);
    if (instance == nullptr) return;
    instanceCreation = instance->creationCount;
    // Parameters go in before the start, so the voice does not begin with the sample's plain pan
    // and rate.
    setParams(params);
    ovSoundStartSampleInstance(instance);
    firstFrame = 1;
    // The start may have found no sound RAM and released the instance.
    ownedInstance();
    return;
  }
  setParams(params);
}

void COvraSoundReader::postMaintenance() {
  if (instance == nullptr) return;  // no voice yet: it tries again next frame
  _SampleInstance* i = ownedInstance();
  bool ended;
  if (i == nullptr) {
    ended = true;
  } else if (firstFrame) {
    // A voice just started is not yet required to show the playing bit; only the finished bit ends
    // it here. From the next check on, a missing playing bit ends it too.
    ended = (i->status & INSTANCE_FINISHED) != 0;
    if (!ended) firstFrame = 0;
  } else {
    ended = !(i->status & INSTANCE_PLAYING) || (i->status & INSTANCE_FINISHED);
  }
  if (ended) {
    instance = nullptr;
    _finished = 1;
  }
}

void COvraSoundReader::stop() {
  // Set even when no voice is held, so the mixer passes over this reader until reset() clears it.
  _finished = 1;
  if (_SampleInstance* i = ownedInstance()) ovSoundStopSampleInstance(i);
  instance = nullptr;
}

void COvraSoundReader::reset() {
  _finished = 0;
  if (_SampleInstance* i = ownedInstance()) ovSoundDestroySampleInstance(i);
  instance = nullptr;
}

CSoundReader* COvraSoundReader::clone() {
  auto* copy = new COvraSoundReader(soundId);
  _clone(copy);
  return copy;
}
