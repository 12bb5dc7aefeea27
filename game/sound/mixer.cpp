/*
 * Hands playback channels to readers and drives the holders through one frame. Callers allocate a
 * channel and fill its parameters, prepare() passes those to the readers, and mix() closes the
 * frame by emptying the table, so a reader has to ask again each frame to stay heard. locked is 1
 * from prepare() until mix() ends.
 */
#include "game/sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "game/sound/sound_reader.h"

CMixer::CMixer(int n, unsigned int type)
    : nChannels(n > 0 ? n : 0),
      soundType(type & 0xF),
      channels(static_cast<std::size_t>(nChannels), nullptr),
      channelParams(static_cast<std::size_t>(nChannels)) {}

int CMixer::findFreeChannel(CSoundReader* reader) {
  if (reader == nullptr) return -1;
  // Indexing the map adds a limit of 0 for an unknown group, and held < 0 is never true, so such a
  // reader gets no channel.
  const int limit = soundGroupLimits[reader->group];
  int firstEmpty = -1;
  int held = 0;
  int steal = -1;
  // Starting from the asker's own number means only a strictly larger one is displaced. An asker
  // at 500 facing 300, 700 and 900 in its full group takes the channel of 900.
  uint32_t best = static_cast<uint32_t>(reader->priority);
  for (int c = 0; c < nChannels; ++c) {
    CSoundReader* r = channels[static_cast<std::size_t>(c)];
    if (r == reader) return c;
    if (r == nullptr) {
      if (firstEmpty < 0) firstEmpty = c;
      continue;
    }
    if (r->group != reader->group) continue;
    ++held;
    if (static_cast<uint32_t>(r->priority) > best) {
      best = static_cast<uint32_t>(r->priority);
      steal = c;
    }
  }
  // Below the limit but with no empty channel, it still takes only from its own group, never from
  // another.
  if (held < limit) return firstEmpty >= 0 ? firstEmpty : steal;
  return steal;
}

int CMixer::allocateChannel(CSoundReader* reader) {
  const int c = findFreeChannel(reader);
  if (c < 0) return -1;
  CSoundReader*& slot = channels[static_cast<std::size_t>(c)];
  // The displaced reader is not maintained again this frame: its voice must not play on unowned.
  if (slot != nullptr && slot != reader) slot->stop();
  slot = reader;
  return c;
}

CSoundParams& CMixer::getChannelParams(int channel) {
  static CSoundParams spare;
  // The spare is cleared on each bad index, so what one caller wrote there does not reach the
  // next.
  if (channel < 0 || channel >= nChannels) return spare = CSoundParams{};
  return channelParams[static_cast<std::size_t>(channel)];
}

void CMixer::prepare() {
  locked = 1;
  // The main volume scales every channel's own volume; outside [0, 1] it is held there, NaN as 0.
  const float main = std::isnan(mainVolume) ? 0.0f : std::clamp(mainVolume, 0.0f, 1.0f);
  for (int c = 0; c < nChannels; ++c) {
    CSoundReader* r = channels[static_cast<std::size_t>(c)];
    if (r == nullptr || r->finished()) continue;
    // Works on a copy, so the main volume is not multiplied into the stored parameters again on a
    // later call.
    CSoundParams params = channelParams[static_cast<std::size_t>(c)];
    params.volumeScale *= main;
    r->preMaintenance(params);
  }
}

void CMixer::mix() {
  for (CSoundReader* r : channels)
    if (r != nullptr && !r->finished()) r->postMaintenance();
  for (CSoundReader*& r : channels) r = nullptr;
  locked = 0;
}
