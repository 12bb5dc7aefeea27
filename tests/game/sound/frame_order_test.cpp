// The console sound view's frame order, on a stand-in view: render runs the
// sample layer's maintenance, then the mixers' mix, then forgets the memory
// manager's fetches; update (after the sound objects' channel requests) runs
// the mixers' prepare, then sends the fetches. The stand-in isolates that
// order from the sound objects; console_sound_view_test checks the real view.
#include <gtest/gtest.h>

#include <vector>

#include "game/sound/ovra_sound_reader.h"
#include "game_sound_fixture.h"
#include "platform/iop/iop_memory.h"

namespace {

class StandInSoundView {
 public:
  StandInSoundView(CPS2AudioMemoryManager& amm, CMixer& mixer) : amm_(amm), mixer_(mixer) {}
  void render() {
    ovSoundMaintenance();
    mixer_.mix();
    amm_.cleanupRequests();
  }
  // `requests` stands for the sound objects' update: channel requests and fetches.
  template <typename F>
  void update(F requests) {
    requests();
    mixer_.prepare();
    amm_.processRequests();
  }

 private:
  CPS2AudioMemoryManager& amm_;
  CMixer& mixer_;
};

using FrameOrderTest = GameSoundTest;

TEST_F(FrameOrderTest, UpdateStartsAndFetchesRenderHandsOverAndForgets) {
  void* master = samplesImage(1, true);
  const int id = CSoundFactory::loadSound(master, 0, 1);
  const uint32_t block = sceSifAllocIopHeap(256);
  auto* kept = new CSoundStorage();
  kept->pSound = block;
  kept->soundFlags = 0x40 | 7;
  const int keptId = soundStore().add(kept);
  CPS2AudioMemoryManager amm;
  CMixer mixer(8, 7);
  mixer.soundGroupLimits[1] = 8;
  StandInSoundView view(amm, mixer);
  COvraSoundReader reader(id);
  reader.loop = 1;
  reader.group = 1;
  CAudioBuffer buffer(128, 1);

  view.render();
  ammClearCallLog();
  view.update([&] {
    mixer.getChannelParams(mixer.allocateChannel(&reader)).volume = 1.0f;
    amm.fetchIntoBuffer(keptId, buffer, 0, 64);
  });
  ASSERT_NE(reader.instance, nullptr) << "prepare started the reader's sample";
  const int voice = reader.instance->channel;
  EXPECT_FALSE(keyedOn(voice)) << "nothing reaches the voice before the next render";
  ASSERT_EQ(ammCallLog().size(), 1u) << "the fetch went at the end of the update";
  EXPECT_EQ(amm.requests.size(), 1u) << "and is kept until the next render";

  view.render();
  EXPECT_TRUE(keyedOn(voice)) << "the render's maintenance handed the start to the voice";
  EXPECT_TRUE(amm.requests.empty());
  EXPECT_EQ(mixer.channels[0], nullptr);
  EXPECT_FALSE(reader.finished());
  reader.reset();
  view.render();
  sceSifFreeIopHeap(block);
}

}  // namespace
