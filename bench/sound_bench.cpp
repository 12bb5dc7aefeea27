// Ten seconds of a race's sound: 24 voices (eight looped engines retuned every
// picture, four crowd takes in two stereo pairs, twelve impacts fired in turn)
// through the readers, the mixer, the sample layer's maintenance and the sound
// processor's mix, 30 pictures of two vertical blanks a second. Prints the
// seconds of sound made per second of host time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/sound/sound.h"
#include "game/model/file_manager.h"
#include "game/sound/mixer.h"
#include "game/sound/ovra_sound_reader.h"
#include "game/sound/sound_factory.h"
#include "game/sound/stereo_sound_reader.h"
#include "platform/cdvd/cdvd.h"
#include "platform/iop/iop_modules.h"
#include "platform/kernel/vblank.h"
#include "platform/spu/mix_clock.h"
#include "platform/spu/sdr_remote.h"
#include "ratio_reporter.h"
#include "tools/qmbuild/master_file_writer.h"
#include "tools/qmbuild/sound/audio_files.h"
#include "tools/qmbuild/sound/crowd_announcer.h"
#include "tools/qmbuild/sound/effect_sounds.h"
#include "tools/qmbuild/sound/engine_sounds.h"

namespace {

constexpr int kSeconds = 10;
constexpr int kPicturesPerSecond = 30;

// The I/O processor booted with the sound driver, the sample layer started, and the
// race's kinds of samples loaded: 8 engines (heap copies), 4 crowd takes and 3 impacts
// (I/O-processor blocks).
struct RaceSound {
  std::string folder;
  void* image = nullptr;
  std::vector<int> engines, crowd, impacts;

  bool start() {
    folder = (std::filesystem::temp_directory_path() / "qm_sound_bench").string();
    std::filesystem::create_directories(folder + "/SYSTEM");
    for (const char* name : {"IOPRP22.IMG", "LIBSD.IRX", "SDRDRV.IRX"})
      std::ofstream(folder + "/SYSTEM/" + name) << name;
    cdvdSetHostFolder(folder.c_str());
    sceCdInit(0);
    sdrRegisterModule();
    if (sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1") != 1 ||
        sceSifLoadModule("cdrom0:\\SYSTEM\\LIBSD.IRX", 0, nullptr) <= 0 ||
        sceSifLoadModule("cdrom0:\\SYSTEM\\SDRDRV.IRX", 0, nullptr) <= 0)
      return false;
    spuPowerOnNow();
    ovSoundSetMaxSamples(120);
    ovSoundSetSpeakerConfig(3);
    ovSoundInit();

    std::vector<SynthSample> samples;
    const std::vector<SynthSample> engine = engineSounds(kEngineClasses[0], 100);
    for (int k = 0; k < 8; ++k) samples.push_back(engine[size_t(k % 2 == 0 ? 8 : 9)]);  // the idles
    for (uint32_t k = 0; k < 4; ++k)
      samples.push_back({"cheer", crowdTake(1.5, true, 1000 + k), false, k % 2 ? 1.0f : -1.0f});
    for (double hz : {45.0, 70.0, 90.0}) samples.push_back({"impact", thumpSound(hz, 0.3, 0.05, 7), false, 0.0f});
    std::vector<std::vector<uint8_t>> subFiles;
    for (const SynthSample& s : samples) {
      subFiles.emplace_back();
      std::string error;
      if (!encodeSynthSample(s, subFiles.back(), &error)) return false;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!masterWriteContainer(subFiles, {}, bytes, &error)) return false;
    image = x_fn_malloc(static_cast<int>(bytes.size()), "bench sounds", 0);
    std::memcpy(image, bytes.data(), bytes.size());
    for (int k = 0; k < 8; ++k) engines.push_back(CSoundFactory::loadSound(image, k, 1));
    for (int k = 8; k < 12; ++k) crowd.push_back(CSoundFactory::loadSound(image, k, 3));
    for (int k = 12; k < 15; ++k) impacts.push_back(CSoundFactory::loadSound(image, k, 3));
    return true;
  }
  void stop() {
    CSoundFactory::deleteAll();
    x_free(image);
    ovSoundShutdown();
    cdvdSetHostFolder(nullptr);
    std::filesystem::remove_all(folder);
  }
};

RaceSound g_race;

void pumpBlanks(int n) {
  const uint64_t target = kernelVblankCount() + static_cast<uint64_t>(n);
  while (kernelVblankCount() < target) kernelVblankPump();
}

void BM_TenSecondsOfRaceSound(benchmark::State& state) {
  CMixer mixer(24, 7);
  mixer.soundGroupLimits[1] = 8;
  mixer.soundGroupLimits[2] = 12;
  mixer.soundGroupLimits[3] = 4;
  std::vector<std::unique_ptr<CSoundReader>> readers;
  std::vector<CSoundParams> params;
  for (int id : g_race.engines) {
    readers.emplace_back(new COvraSoundReader(id));
    readers.back()->loop = 1;
    readers.back()->group = 1;
  }
  for (size_t k = 0; k < 4; k += 2) {
    readers.emplace_back(new CStereoSoundReader(g_race.crowd[k], g_race.crowd[k + 1]));
    readers.back()->group = 3;
  }
  for (int k = 0; k < 12; ++k) {
    readers.emplace_back(new COvraSoundReader(g_race.impacts[size_t(k % 3)]));
    readers.back()->group = 2;
  }
  params.resize(readers.size());
  int picture = 0;
  double voiceFrames = 0;
  for (auto _ : state) {
    for (int p = 0; p < kSeconds * kPicturesPerSecond; ++p, ++picture) {
      // Render: the sample layer takes last picture's settings, then the mixer ends the picture.
      ovSoundMaintenance();
      mixer.mix();
      // Update: every reader asks for a channel; impacts and crowd start again when done.
      for (size_t r = 0; r < readers.size(); ++r) {
        CSoundReader* reader = readers[r].get();
        if (reader->finished() && (r < 8 || (picture + static_cast<int>(r)) % 4 == 0)) reader->reset();
        if (reader->finished()) continue;
        CSoundParams& q = params[r];
        q.volume = 0.3f + 0.05f * static_cast<float>(r % 10);
        q.pan = static_cast<float>((picture + static_cast<int>(r) * 7) % 100) / 100.0f;
        q.pitchMultiplier =
            r < 8 ? 1.0f + 0.5f * static_cast<float>((picture + static_cast<int>(r) * 11) % 60) / 60.0f : 1.0f;
        reader->priority = static_cast<int>(1000.0f * (1.0f - q.volume));
        const int c = mixer.allocateChannel(reader);
        if (c >= 0) mixer.getChannelParams(c) = q;
      }
      mixer.prepare();
      for (const _SampleInstance& i : ovSoundState().instances) voiceFrames += (i.status & INSTANCE_USED) ? 1 : 0;
      pumpBlanks(2);
    }
    spuCatchUp();
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kSeconds, benchmark::Counter::kIsRate);
  // How many voices were busy, on average over the pictures.
  state.counters["voices"] = voiceFrames / static_cast<double>(picture);
  for (auto& r : readers) r->stop();
  ovSoundMaintenance();
}
BENCHMARK(BM_TenSecondsOfRaceSound)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  x_Init();
  if (!g_race.start()) {
    std::fprintf(stderr, "sound_bench: the sound system could not be set up\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ms = reporter.time("BM_TenSecondsOfRaceSound");
  if (ms > 0.0) std::printf("race sound, seconds of sound per second: %.2f\n", kSeconds * 1000.0 / ms);
  g_race.stop();
  benchmark::Shutdown();
  return 0;
}
