// The sample layer on a ready sound processor with "VDRN_AMM.IRX" loaded, for
// the game's sound tests.
//
// GameSoundTest adds the audio-memory module to the disc, loads it (server
// 1), forgets any binding of an earlier test and clears its call log. Sample
// sub-files and containers come from qmbuild's writers; images are copied to
// the engine heap as the file manager would load them. TearDown deletes every
// stored sound and map and forgets the ids.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/heap.h"
#include "engine/sound_layer_fixture.h"
#include "game/model/file_manager.h"
#include "game/sound/audio_memory_manager.h"
#include "game/sound/mixer.h"
#include "game/sound/sound_factory.h"
#include "game/sound/sound_ids.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/amm_transfer.h"
#include "tools/qmbuild/master_file_writer.h"
#include "tools/qmbuild/sample_file.h"

// The loaders take a memory manager they do not use.
class NoAmm : public CAudioMemoryManager {
 public:
  void fetchIntoBuffer(int, CAudioBuffer&, unsigned, unsigned) override {}
  void getPadLengths(int, const CAudioBuffer&, unsigned, unsigned, unsigned& f, unsigned& b) const override {
    f = b = 0;
  }
  uint32_t allocateSoundMemory(char*, int, unsigned&) override { return 0; }
  void freeSoundMemory(uint32_t, int, unsigned) override {}
};

class GameSoundTest : public SoundLayerTest {
 protected:
  void SetUp() override {
    SoundLayerTest::SetUp();
    if (HasFatalFailure()) return;
    console().reserve(1 << 20);      // so that printing never takes a heap block inside a HeapGuard
    CFileManager::getFileManager();  // made once for the run, as the program does at start
    disc_.addText("SYSTEM/VDRN_AMM.IRX", "VDRN_AMM.IRX\n");
    disc_.mount();
    ammRegisterModule();
    ASSERT_GT(sceSifLoadModule("cdrom0:\\SYSTEM\\VDRN_AMM.IRX", 0, nullptr), 0);
    CPS2AudioMemoryManager::forgetBinding();
    ammClearCallLog();
    CSoundFactory::deleteAll();
    CQMSoundIDs::forgetAll();
    std::srand(1);
  }
  void TearDown() override {
    CSoundFactory::deleteAll();
    CQMSoundIDs::forgetAll();
    for (void* image : images_) x_free(image);
    images_.clear();
    SoundLayerTest::TearDown();
  }

  // A sample sub-file of `blocks` square-wave blocks.
  static std::vector<uint8_t> sampleSubFile(int blocks = 8, bool looped = false, int rate = 22050, float panLR = 0.0f) {
    SampleFileSpec spec;
    spec.sampleRate = rate;
    spec.envelope = 1;
    spec.pan = {panLR, 0.0f, 1.0f, 0.0f, 0.0f};
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(writeSampleFile(spec, squareBlocks(blocks, looped), out, &error)) << error;
    return out;
  }
  static std::vector<uint8_t> container(const std::vector<std::vector<uint8_t>>& subFiles) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(masterWriteContainer(subFiles, {}, out, &error)) << error;
    return out;
  }
  // The bytes on the engine heap, freed at TearDown unless the test frees them.
  void* image(const std::vector<uint8_t>& bytes) {
    void* p = x_fn_malloc(static_cast<int>(bytes.size()), "test image", 0);
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    images_.push_back(p);
    return p;
  }
  // A master image of `n` plain samples; `looped` for all.
  void* samplesImage(int n, bool looped = false) {
    std::vector<std::vector<uint8_t>> subFiles(static_cast<size_t>(n), sampleSubFile(8, looped));
    return image(container(subFiles));
  }
  // Loads sub-file i of `master` at loc 1 for i in 0..n-1; returns the ids.
  std::vector<int> loadAll(void* master, int n, unsigned loc = 1) {
    std::vector<int> ids;
    for (int i = 0; i < n; ++i) ids.push_back(CSoundFactory::loadSound(master, i, loc));
    return ids;
  }
  static int usedVoices() {
    int n = 0;
    for (const _SampleInstance& i : ovSoundState().instances) n += (i.status & INSTANCE_USED) ? 1 : 0;
    return n;
  }
  static int freeSampleSlots() {
    int n = 0;
    for (int k = 0; k < ovSoundState().maxSamples; ++k) n += (ovSoundState().samples[k].status & SAMPLE_USED) ? 0 : 1;
    return n;
  }
  static int printed(const char* needle) {
    int n = 0;
    for (size_t at = console().find(needle); at != std::string::npos; at = console().find(needle, at + 1)) ++n;
    return n;
  }

  std::vector<void*> images_;
  NoAmm amm_;
};
