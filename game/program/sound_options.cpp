/*
 * Records the sound mix for the length of a run through one sink that lives at file scope. Parsing
 * just stores the path, starting opens the file and makes it the mix's sink, and finishing
 * detaches and closes it. The path decides both ends, so finish needs the same options as start.
 */
#include "game/program/sound_options.h"

#include <cstdio>
#include <cstring>

#include "engine/sound/sound.h"
#include "platform/iop/iop_memory.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/mix_clock.h"
#include "platform/spu/sdr_remote.h"
#include "platform/spu/sink.h"

const char kSoundOptionsUsage[] = "  --wav FILE   record the sound mix to FILE (WAV, 48 kHz, 16-bit stereo)\n";

namespace {
WavSink g_wav;
}  // namespace

int soundOptionsParse(int argc, char** argv, int* i, SoundOptions* options) {
  if (std::strcmp(argv[*i], "--wav") != 0) return 0;
  if (*i + 1 == argc) {
    std::fprintf(stderr, "qmrace: --wav needs a file name\n");
    return -1;
  }
  // Steps onto the value, leaving the caller's loop to move past it; the pointer is kept, not
  // copied, so argv must outlive the options.
  options->wavPath = argv[++*i];
  return 1;
}

bool soundOptionsStart(const SoundOptions& options) {
  sdrRegisterModule();
  ammRegisterModule();
  if (options.wavPath == nullptr) return true;
  if (!g_wav.open(options.wavPath)) {
    std::fprintf(stderr, "qmrace: cannot record the sound to '%s'\n", options.wavPath);
    return false;
  }
  spuSetSink(&g_wav);
  return true;
}

bool soundStartUp() {
  ovSoundSetMaxSamples(120);
  ovSoundSetSpeakerConfig(3);
  ovSoundInit();
  // What the front end does before it starts: the processor initialised, both cores' masters full.
  if (sceSdRemoteInit() == -1 || sceSdRemote(1, kSdRequestInit, 0) == -1 || sceSifInitIopHeap() < 0) return false;
  for (uint32_t parameter : {0x980u, 0xA80u, 0x981u, 0xA81u})
    if (sceSdRemote(1, kSdRequestSetParam, parameter, 0x3FFF) == -1) return false;
  return true;
}

bool soundOptionsFinish(const SoundOptions& options) {
  if (options.wavPath == nullptr) return true;
  // Catch up while the sink is still attached, or the last samples would miss the file.
  spuCatchUp();
  spuSetSink(nullptr);
  return g_wav.close();
}
