// Ten seconds of a race's sound, two ways. The readers alone: 24 voices (eight looped engines retuned every
// picture, four crowd takes in two stereo pairs, twelve impacts fired in turn)
// through the readers, the mixer, the sample layer's maintenance and the sound
// processor's mix, 30 pictures of two vertical blanks a second. And a race's
// sound view: 8 bikes (one human) with their engine and event sounds, the
// stadium's crowd and announcer, and a music stream read, resampled and mixed
// by the audio-memory module's stream player. Prints the seconds of sound made
// per second of host time for each.
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "game/bike/phys_bike.h"
#include "game/model/file_manager.h"
#include "game/model/model.h"
#include "game/model/race_hooks.h"
#include "game/records/racer_bike.h"
#include "game/sound/audio_memory_manager.h"
#include "game/sound/console_sound_view.h"
#include "game/sound/mixer.h"
#include "game/sound/ovra_sound_reader.h"
#include "game/sound/race_sounds.h"
#include "game/sound/sound_factory.h"
#include "game/sound/sound_ids.h"
#include "game/sound/sound_object.h"
#include "game/sound/stereo_sound_reader.h"
#include "platform/cdvd/cdvd.h"
#include "platform/iop/iop_modules.h"
#include "platform/kernel/vblank.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/mix_clock.h"
#include "platform/spu/sdr_remote.h"
#include "ratio_reporter.h"
#include "tools/qmbuild/master_file_writer.h"
#include "tools/qmbuild/music/music.h"
#include "tools/qmbuild/music/stm_file.h"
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
  std::vector<void*> files;
  std::unique_ptr<CPS2AudioMemoryManager> amm;  // made once the module is loaded

  bool start() {
    folder = (std::filesystem::temp_directory_path() / "qm_sound_bench").string();
    std::filesystem::create_directories(folder + "/SYSTEM");
    for (const char* name : {"IOPRP22.IMG", "LIBSD.IRX", "SDRDRV.IRX", "VDRN_AMM.IRX"})
      std::ofstream(folder + "/SYSTEM/" + name) << name;
    // The race's music: the first song as a stream on the disc.
    std::filesystem::create_directories(folder + "/AUDIO");
    {
      std::vector<uint8_t> stream;
      std::string error;
      if (!qmbuild::writeStmFile(2, qmbuild::kMusicRate, qmbuild::makeMusicStreams()[0].samples, stream, &error))
        return false;
      std::ofstream(folder + "/AUDIO/QUARLEN.STM", std::ios::binary)
          .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    }
    cdvdSetHostFolder(folder.c_str());
    sceCdInit(0);
    sdrRegisterModule();
    if (sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1") != 1 ||
        sceSifLoadModule("cdrom0:\\SYSTEM\\LIBSD.IRX", 0, nullptr) <= 0 ||
        sceSifLoadModule("cdrom0:\\SYSTEM\\SDRDRV.IRX", 0, nullptr) <= 0)
      return false;
    ammRegisterModule();
    if (sceSifLoadModule("cdrom0:\\SYSTEM\\VDRN_AMM.IRX", 0, nullptr) <= 0)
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
    // The game's own sound files for the sound view: the audio master file and the stadium's.
    for (bool (*make)(std::vector<uint8_t>&, std::string*) : {audioMasterFile, stadiumFile}) {
      std::vector<uint8_t> file;
      if (!make(file, &error)) return false;
      void* at = x_fn_malloc(static_cast<int>(file.size()), "bench sound file", 0);
      std::memcpy(at, file.data(), file.size());
      files.push_back(at);
    }
    amm = std::make_unique<CPS2AudioMemoryManager>();
    return true;
  }
  // The race's sounds in place of the readers' benchmark's own (the sample table holds 120).
  void loadGameSounds() {
    CSoundFactory::deleteAll();
    CQMSoundIDs::forgetAll();
    CQMSoundIDs::loadSounds(files[0], *amm);
    CSoundFactory::initDefaultEnvelopes(files[0]);
    CQMSoundIDs::loadIndoorSounds(files[1], *amm);
  }
  void stop() {
    CSoundFactory::deleteAll();
    x_free(image);
    for (void* f : files) x_free(f);
    ovSoundShutdown();
    cdvdSetHostFolder(nullptr);
    std::filesystem::remove_all(folder);
  }
};

RaceSound* g_raceSound = nullptr;
#define g_race (*g_raceSound)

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

// A model object that stands for the race's camera.
class Listener : public CModelObject {
 public:
  Listener() : CModelObject(-1) {
    position = qmVector3d(0, 0, 0);
    Q_Identity(&qOrientation);
  }
};

void BM_TenSecondsOfARaceSoundView(benchmark::State& state) {
  g_race.loadGameSounds();
  CModel* model = CModel::getModelPtr();
  const int listener = model->addObject(new Listener());
  std::vector<PhysBike*> bikes;
  CMixer mixer(8, 7);
  mixer.soundGroupLimits[1] = 3;
  mixer.soundGroupLimits[2] = 2;
  mixer.soundGroupLimits[3] = 3;
  uint32_t started = 1;
  raceHooks.gameStarted = &started;
  int picture = 0;
  double voiceFrames = 0;
  {
    CPS2SoundView view(g_race.amm.get());
    view.addMixer(&mixer);
    view._cameraID = listener;
    SoundSettings settings;
    for (int b = 0; b < 8; ++b) {
      auto* bike = new PhysBike(-1, -1, nullptr, b == 0 ? 0 : 1, static_cast<unsigned>(b));
      bike->position = qmVector3d(300.0f * static_cast<float>(b % 3), 0, 800.0f * static_cast<float>(b));
      const int id = model->addObject(bike);
      const int rider = model->addObject(new Listener());
      raceAddRacerSounds(&view, id, rider, 1 + b % 3, b == 0, settings);
      bikes.push_back(bike);
    }
    settings.crowdFreq = 0.05f;
    raceAddStadiumSounds(&view, settings);
    view.setPlaylist(1, &kRaceMusic[0]);
    view.setVolume(0.8f, 0.8f);
    float time = 0.0f;
    for (auto _ : state) {
      for (int p = 0; p < kSeconds * kPicturesPerSecond; ++p, ++picture) {
        // Every bike: throttle for two seconds, off for one, a landing and a powerslide now and then.
        for (size_t b = 0; b < bikes.size(); ++b) {
          const int phase = (picture + static_cast<int>(b) * 13) % 90;
          uint32_t flags = phase < 60 ? 1u << BIKE_ACCEL : 1u << BIKE_DECEL;
          if (phase == 30) flags |= 1u << BIKE_LAND;
          if (phase > 40 && phase < 50) flags |= 1u << BIKE_POWERSLIDE_LEFT;
          bikes[b]->viewFlags = flags;
          bikes[b]->linearVelocityMag = static_cast<float>(phase) / 10.0f;
          bikes[b]->landingImpactScale = 0.7f;
          bikes[b]->position.z += phase < 60 ? 20.0f : -10.0f;
        }
        view.render();
        time += 0.03334f;
        view.update(time);
        for (const _SampleInstance& i : ovSoundState().instances) voiceFrames += (i.status & INSTANCE_USED) ? 1 : 0;
        pumpBlanks(2);
      }
      spuCatchUp();
    }
    view.render();
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kSeconds, benchmark::Counter::kIsRate);
  state.counters["voices"] = voiceFrames / static_cast<double>(std::max(picture, 1));
  raceHooks.gameStarted = nullptr;
  CSoundObject::clearParmCache();
  delete model;
  ovSoundMaintenance();
}
BENCHMARK(BM_TenSecondsOfARaceSoundView)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  x_Init();
  RaceSound race;
  g_raceSound = &race;
  if (!g_race.start()) {
    std::fprintf(stderr, "sound_bench: the sound system could not be set up\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ms = reporter.time("BM_TenSecondsOfRaceSound");
  if (ms > 0.0) std::printf("race sound, seconds of sound per second: %.2f\n", kSeconds * 1000.0 / ms);
  const double viewMs = reporter.time("BM_TenSecondsOfARaceSoundView");
  if (viewMs > 0.0)
    std::printf("race sound view with music, seconds of sound per second: %.2f\n", kSeconds * 1000.0 / viewMs);
  g_race.stop();
  benchmark::Shutdown();
  return 0;
}
