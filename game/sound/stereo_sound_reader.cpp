/*
 * Makes two readers act as one by forwarding each call to whichever sides exist, left before
 * right. The pair owns both sides, and its flags are a copy that has to be taken again whenever
 * the sides are set.
 */
#include "game/sound/stereo_sound_reader.h"

#include "game/sound/sound_factory.h"

CStereoSoundReader::CStereoSoundReader(int leftId, int rightId)
    : CSoundReader(-1), left(CSoundFactory::getReader(leftId)), right(CSoundFactory::getReader(rightId)) {
  takeFlags();
}

// The right side's flags stand in when only the right is present.
void CStereoSoundReader::takeFlags() { flags = left != nullptr ? left->flags : right != nullptr ? right->flags : 0; }

CStereoSoundReader::~CStereoSoundReader() {
  delete left;
  delete right;
}

void CStereoSoundReader::stop() {
  for (CSoundReader* r : {left, right})
    if (r != nullptr) r->stop();
}

void CStereoSoundReader::reset() {
  for (CSoundReader* r : {left, right})
    if (r != nullptr) r->reset();
}

bool CStereoSoundReader::finished() {
  return (left == nullptr || left->finished()) && (right == nullptr || right->finished());
}

// Both sides get the same object by reference, so a change the left makes is seen by the right.
void CStereoSoundReader::preMaintenance(CSoundParams& params) {
  for (CSoundReader* r : {left, right})
    if (r != nullptr) r->preMaintenance(params);
}

void CStereoSoundReader::postMaintenance() {
  for (CSoundReader* r : {left, right})
    if (r != nullptr) r->postMaintenance();
}

CSoundReader* CStereoSoundReader::clone() {
  auto* copy = new CStereoSoundReader();
  // Each side is cloned rather than shared, since both pairs delete their sides. The flags can be
  // taken only after this.
  copy->left = left != nullptr ? left->clone() : nullptr;
  copy->right = right != nullptr ? right->clone() : nullptr;
  copy->takeFlags();
  _clone(copy);
  return copy;
}
