/*
 * Chains sub-readers into one reader by passing the maintenance calls to whichever one curSnd
 * names. preMaintenance moves on when that one has finished: advance picks the successor, from the
 * list order or from shuffle, and rewinds it before it plays. curSnd is -1 from a reset until a
 * sound is picked. The composite owns its sub-readers, so clone makes new ones instead of sharing
 * pointers.
 */
#include "game/sound/complex_sound_reader.h"

#include <algorithm>
#include <cstdlib>

#include "engine/base/device_table.h"

namespace {
// The draw table of a refill (shared, as only one refill runs at a time).
int g_work[CComplexSoundReader::kMaxSounds];
// g_drawn[i] is set once g_work[i] has been taken in the current refill.
bool g_drawn[CComplexSoundReader::kMaxSounds];
}  // namespace

CComplexSoundReader::CComplexSoundReader() : CSoundReader(-1) { flags = 0; }

CComplexSoundReader::~CComplexSoundReader() {
  for (CSoundReader* r : sounds) delete r;
}

// The caller must not use the pointer afterwards unless it knows the list had room, since a
// refused reader is deleted here. The limit also keeps shuffle's writes inside g_work.
void CComplexSoundReader::addSound(CSoundReader* reader) {
  if (reader == nullptr) return;
  if (static_cast<int>(sounds.size()) >= kMaxSounds) {
    x_printf("CComplexSoundReader: a composite holds at most %d sounds; the extra one is dropped\n", kMaxSounds);
    delete reader;
    return;
  }
  sounds.push_back(reader);
  if (flags == 0) flags = reader->flags & 0xF;
}

// Shuffling draws at once from the sounds already in the list, so add the sub-readers first. With
// fewer than two there is nothing to draw, and curSnd stays as it is.
void CComplexSoundReader::setRandomize(bool on) {
  randomize = on ? 1 : 0;
  if (on) shuffle();
}

void CComplexSoundReader::stop() {
  for (CSoundReader* r : sounds) r->stop();
}

// shufflePos is kept, so repeated resets of a shuffled one-shot walk through the same refill
// before a new one is made. With curSnd at -1, a refill made here takes in the whole list.
void CComplexSoundReader::reset() {
  for (CSoundReader* r : sounds) r->reset();
  curSnd = -1;
  if (randomize) shuffle();
  _finished = 0;
}

bool CComplexSoundReader::disabled(int from, int to) const {
  if (from < 0 || to < 0) return false;
  const CSoundReader* a = sounds[static_cast<size_t>(from)];
  const CSoundReader* b = sounds[static_cast<size_t>(to)];
  return std::any_of(disabledCombos.begin(), disabledCombos.end(),
                     [&](const auto& pair) { return pair.first == a && pair.second == b; });
}

// With 4 sounds and curSnd 2, g_work becomes {0, 1, 3}. If the draws give 1, 1 and 0, the first
// takes slot 1, the second finds it used and moves on to slot 2, and the third takes slot 0, so
// the order is 1, 3, 0.
void CComplexSoundReader::shuffle() {
  const int n = static_cast<int>(sounds.size());
  if (n < 2) return;
  if (shufflePos < 0 || shufflePos >= static_cast<int>(shuffled.size())) {
    shuffled.clear();
    int m = 0;
    for (int i = 0; i < n; ++i)
      if (i != curSnd) g_work[m++] = i;
    std::fill(g_drawn, g_drawn + m, false);
    // At least one slot is undrawn while remaining is above 0, so the search below ends.
    for (int remaining = m; remaining > 0; --remaining) {
      int at = std::rand() % remaining;
      while (g_drawn[at]) at = (at + 1) % m;
      g_drawn[at] = true;
      shuffled.push_back(g_work[at]);
    }
    shufflePos = 0;
  }
  curSnd = shuffled[static_cast<size_t>(shufflePos)];
  ++shufflePos;
}

void CComplexSoundReader::advance() {
  const int n = static_cast<int>(sounds.size());
  if (randomize) {
    if (!loop) {
      _finished = 1;
      return;
    }
    shuffle();
  } else {
    int steps = 0;
    for (;;) {
      const int before = curSnd;
      ++curSnd;
      if (curSnd >= n) {
        if (!loop) {
          _finished = 1;
          return;
        }
        curSnd = 0;
      }
      if (!disabled(before, curSnd)) break;
      // Counts refused steps, so a list whose every step is disabled ends after n of them.
      if (++steps >= n) {
        x_printf("CComplexSoundReader: no sound may follow another in this looping list; it ends\n");
        _finished = 1;
        return;
      }
    }
  }
  sounds[static_cast<size_t>(curSnd)]->reset();
}

// The finished sub-reader is rewound before moving on, so it starts from its beginning when its
// turn comes again. advance may end the composite, hence the second test of _finished.
void CComplexSoundReader::preMaintenance(CSoundParams& params) {
  if (_finished || sounds.empty()) return;
  if (curSnd < 0) curSnd = 0;
  if (sounds[static_cast<size_t>(curSnd)]->finished()) {
    sounds[static_cast<size_t>(curSnd)]->reset();
    advance();
  }
  if (!_finished) sounds[static_cast<size_t>(curSnd)]->preMaintenance(params);
}

void CComplexSoundReader::postMaintenance() {
  if (_finished || curSnd < 0 || curSnd >= static_cast<int>(sounds.size())) return;
  sounds[static_cast<size_t>(curSnd)]->postMaintenance();
}

CSoundReader* CComplexSoundReader::clone() {
  auto* copy = new CComplexSoundReader();
  for (CSoundReader* r : sounds) copy->addSound(r->clone());
  // Each pair is copied once, naming the copy's own sub-readers, so it still applies
  // (and names nothing dangling) once the original is gone.
  auto index = [this](const CSoundReader* r) {
    // A reader that is no longer in the list gives sounds.size(), which the bounds test below
    // turns into a dropped pair.
    return static_cast<size_t>(std::find(sounds.begin(), sounds.end(), r) - sounds.begin());
  };
  for (const auto& [first, second] : disabledCombos) {
    const size_t a = index(first), b = index(second);
    if (a < copy->sounds.size() && b < copy->sounds.size()) copy->disableCombo(copy->sounds[a], copy->sounds[b]);
  }
  _clone(copy);
  copy->randomize = randomize;
  // Draws an order for the copy itself; the original's shuffled list and position are not taken
  // over.
  if (randomize) copy->shuffle();
  return copy;
}
