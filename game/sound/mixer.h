// CMixer: a fixed number of playback channels shared out afresh every frame
// among the sound readers that want to be heard.
//
// Sound objects ask for channels during the sound view's update
// (allocateChannel, then fill getChannelParams); prepare() drives the winners
// (pre-maintenance: start or update their samples); mix(), in the next
// render, lets them notice ended samples and empties every channel. A group
// holds at most soundGroupLimits[group] channels (no entry: none); a full
// group can only replace its own member with the largest priority number
// above the asker's, compared unsigned (quieter sounds have larger numbers).
// prepare() plays each channel at its own volume times the mixer's
// mainVolume (1.0 unless a caller lowers it).
// A reader that loses its channel to a later asker in the same frame is
// stopped at once, so its voice never plays on past the group's limit. The
// mixer does not own its readers.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "game/sound/sound_params.h"

class CSoundReader;

class CMixer {
 public:
  CMixer(int nChannels, unsigned int type);
  virtual ~CMixer() = default;
  virtual void prepare();
  virtual void mix();

  // The channel the reader now holds, or -1.
  int allocateChannel(CSoundReader* reader);
  // The channel rule alone: where the reader would go, or -1.
  int findFreeChannel(CSoundReader* reader);
  CSoundParams& getChannelParams(int channel);

  float mainVolume = 1.0f;  // scales every channel's volume in prepare (held to [0, 1]); nothing lowers it yet
  int nChannels;
  uint32_t soundType;
  uint8_t locked = 0;
  std::vector<CSoundReader*> channels;
  std::vector<CSoundParams> channelParams;
  std::map<int, int> soundGroupLimits;
};
