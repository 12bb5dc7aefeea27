// The 15 sound streams under "AUDIO\" (".STM", 22,050 Hz stereo), made by a
// small sequencer and a few ambience generators, deterministic:
//   the nine race songs (drums, bass, pad and lead; each its own key and
//   tempo between 110 and 160 beats a minute, 20-30 s);
//   NIGHT (crickets and wind), DESERT (gusting wind), STADIUM (crowd murmur),
//   DAYTIME1 (birds and breeze): seamless loops of 12-20 s;
//   MENUTUNE, a calm seamless loop; TITLE, a fanfare.
// Every stream is levelled to about -18 dBFS RMS with peaks at most 30,000.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qmbuild/data_folder.h"

namespace qmbuild {

struct MusicStream {
  std::string name;              // "QUARLEN" (the file is "AUDIO\QUARLEN.STM")
  bool loop = false;             // made to wrap without a seam
  double bpm = 0.0;              // the songs' tempo; 0 for the rest
  std::vector<int16_t> samples;  // interleaved left, right
};

constexpr uint32_t kMusicRate = 22050;

// The streams in the order above.
std::vector<MusicStream> makeMusicStreams();
// Writes them as "AUDIO\<name>.STM"; false (a message on stderr) when one cannot be written.
bool writeMusicFiles(DataFolder& folder);

}  // namespace qmbuild
