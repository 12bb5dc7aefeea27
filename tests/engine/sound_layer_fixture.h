// The sample layer started on a ready sound processor, for the engine's sound tests.
//
// SoundLayerTest starts the layer (120 samples, the speaker configuration in
// config_) with the remote library's logs on, keeps sample data alive for the
// test, and captures console lines. frame() is one picture: the sample layer's
// maintenance, then two vertical blanks, as the engine's frame pacing will run it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/device_table.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_hardware.h"
#include "sound_fixture.h"

class SoundLayerTest : public SoundProcessorTest {
 protected:
  void SetUp() override {
    ovSoundShutdown();
    SoundProcessorTest::SetUp();
    if (HasFatalFailure()) return;
    ovSoundSetMaxSamples(120);
    ovSoundSetSpeakerConfig(config_);
    ovSoundSetMasterVolume(1.0f);
    sdrSetLogging(true);
    ovSoundInit();
    ASSERT_EQ(ovSoundHardwareState().soundHardwareInitialized, 1);
    saved_ = x_DeviceTable()->FnPrint;
    x_DeviceTable()->FnPrint = [](const char* text) { console().append(text); };
    console().clear();
  }
  void TearDown() override {
    x_DeviceTable()->FnPrint = saved_;
    ovSoundShutdown();
    SoundProcessorTest::TearDown();
  }

  static std::string& console() {
    static std::string text;
    return text;
  }

  // Registers a sample of `blocks` square-wave blocks (squareBlocks) at `place`.
  _Sample* makeSample(int blocks, bool looped, int place = SAMPLE_PLACE_MAIN_RAM, uint32_t address = 0,
                      int rate = 48000, uint32_t envelope = 1) {
    return makeSampleFrom(squareBlocks(blocks, looped), looped, place, address, rate, envelope);
  }
  _Sample* makeSampleFrom(std::vector<uint8_t> blocks, bool looped, int place, uint32_t address, int rate,
                          uint32_t envelope) {
    _SampleHeaderDisc h{};
    h.length = static_cast<int32_t>(blocks.size());
    h.looped = looped ? 1 : 0;
    h.sampleRate = rate;
    h.envelope = envelope;
    h.pan = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    data_.push_back(std::move(blocks));
    return ovSoundCreateSampleFromPointer(&h, data_.back().data(), place, address);
  }

  void frame(int blanks = 2) {
    ovSoundMaintenance();
    pumpBlanks(blanks);
  }
  // Made at `rate`, started, and seen playing by a maintenance.
  _SampleInstance* startPlaying(_Sample* s, int rate = 22050) {
    _SampleInstance* i = ovSoundCreateSampleInstance(s, rate, -1, nullptr);
    EXPECT_NE(i, nullptr);
    ovSoundStartSampleInstance(i);
    frame();
    frame();
    EXPECT_TRUE(i != nullptr && (i->status & INSTANCE_PLAYING));
    return i;
  }

  // Values of the records with this func and entry that reached the processor, in order.
  static std::vector<uint32_t> sent(uint16_t func, uint16_t entry) {
    std::vector<uint32_t> out;
    for (const SdrCommandRecord& r : sdrCommandLog())
      if (r.executed && r.command.func == func && r.command.entry == entry) out.push_back(r.command.value);
    return out;
  }
  // Whether any key-on record that reached the processor had bit `voice`.
  static bool keyedOn(int voice) {
    for (uint16_t core : {0, 1})
      for (uint32_t mask : sent(2, static_cast<uint16_t>(0x1500 | core)))
        if (mask & (1u << voice)) return true;
    return false;
  }
  // The value queued in a list for func and entry, or -1.
  static int64_t queued(int list, uint16_t func, uint16_t entry) {
    const _BatchList& b = ovSoundHardwareState().Batch[list];
    for (uint32_t i = 0; i < b.count; ++i)
      if (b.commands[i].func == func && b.commands[i].entry == entry) return b.commands[i].value;
    return -1;
  }
  static void clearLists() {
    for (_BatchList& b : ovSoundHardwareState().Batch) b.count = 0;
  }
  static uint16_t voiceEntry(int reg, int voice, int core) {
    return static_cast<uint16_t>((reg << 8) | (voice << 1) | core);
  }

  int config_ = 1;
  std::vector<std::vector<uint8_t>> data_;
  void (*saved_)(const char*) = nullptr;
};
