// Stored sounds, the factory and the id table, loaded from the master files qmbuild
// writes; the race's loading and unloading steps over three races.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engine/base/disc_device.h"
#include "game/model/file_manager.h"
#include "game/sound/ovra_sound_reader.h"
#include "game/sound/sound_loading.h"
#include "game_sound_fixture.h"
#include "rigs/heap_guard.h"
#include "platform/iop/iop_memory.h"
#include "platform/kernel/bus.h"
#include "tools/qmbuild/sound/audio_files.h"
#include "tools/qmbuild/sound/envelope_map.h"

namespace {

// Builds the master once, on the first call, and hands out the same bytes afterwards; the
// reference stays valid because the vector is static. A failed build is recorded as a test
// failure, but whatever bytes there are still come back.
const std::vector<uint8_t>& generatedMaster() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(audioMasterFile(out, &error)) << error;
    return out;
  }();
  return bytes;
}

// Walks the used list and counts only blocks whose status is 1. The race test compares this number
// before and after a race to find sound memory that was not given back.
int soundRamBlocksInUse() {
  int n = 0;
  for (const _SoundMCB* b = ovSoundState().usedMCB; b != nullptr; b = b->next) n += b->status == 1 ? 1 : 0;
  return n;
}

using SoundStoreTest = GameSoundTest;

TEST_F(SoundStoreTest, TheGeneratedMasterLoadsEveryGameSoundWhereItBelongs) {
  void* master = image(generatedMaster());
  CSoundFactory::initDefaultEnvelopes(master);
  CQMSoundIDs::loadSounds(master, amm_);
  struct Named {
    const char* name;
    int id, expected;
  };
  // Ids follow the order of loading, so each expected id is also the sub-file's number in the
  // master. The last entry is a name for which the master has no sound, so its id must stay -1.
  for (const Named& n :
       {Named{"idle125_1", CQMSoundIDs::idle125_1Id, 0}, Named{"accel125_1s", CQMSoundIDs::accel125_1sId, 6},
        Named{"idle250_1", CQMSoundIDs::idle250_1Id, 19}, Named{"idle400_1", CQMSoundIDs::idle400_1Id, 36},
        Named{"grunt_1", CQMSoundIDs::grunt_1Id, 56}, Named{"landing", CQMSoundIDs::landingId, 64},
        Named{"countL", CQMSoundIDs::countLId, 75}, Named{"countR", CQMSoundIDs::countRId, 76},
        Named{"selectL", CQMSoundIDs::selectLId, 88}, Named{"selectR", CQMSoundIDs::selectRId, 89},
        Named{"sust250_6", CQMSoundIDs::sust250_6Id, -1}}) {
    EXPECT_EQ(n.id, n.expected) << n.name;
  }
  // Stops the test here on a wrong count, since the loop below looks up ids 0 to 89.
  ASSERT_EQ(soundStore().data.size(), 90u);
  ASSERT_NE(CSoundFactory::getDefaultEnvelopes(), nullptr);
  // Where each sub-file's data went, by its id's sub-file.
  CFileManager files;
  for (int id = 0; id < 90; ++id) {
    auto* s = dynamic_cast<COvraSoundStorage*>(CSoundFactory::getSoundById(id));
    ASSERT_NE(s, nullptr);
    const _Sample& sample = *s->sample;
    SCOPED_TRACE(id);
    // Location 0 is sound memory: the sample must have an address there and be marked resident.
    if (s->ovraSndLoc == 0) {
      EXPECT_NE(sample.soundRam, 0u);
      EXPECT_TRUE(sample.status & SAMPLE_RESIDENT);
    } else if (s->ovraSndLoc == 3) {
      // Location 3 is the I/O processor's memory, where storage and sample must name the same
      // block.
      EXPECT_EQ(sample.iopRam, s->pSound);
      EXPECT_NE(s->pSound, 0u);
    } else {
      // Only location 1 is left, a copy in main memory. The sample holds a pointer and the storage
      // a bus address, so the pointer is converted before they are compared.
      EXPECT_EQ(s->ovraSndLoc, 1);
      EXPECT_EQ(busAddr(sample.mainRam), s->pSound);
    }
    EXPECT_EQ(s->nSamples, static_cast<uint32_t>(sample.header.length));
  }
  // Sub-files 0-55 in sound memory, 56-83 in I/O blocks, 84-89 as heap copies.
  auto locOf = [](int id) { return dynamic_cast<COvraSoundStorage*>(CSoundFactory::getSoundById(id))->ovraSndLoc; };
  // Checks known names from each of the three ranges, so a shift in the order of sub-files shows
  // up here.
  EXPECT_EQ(locOf(CQMSoundIDs::sust400_8Id), 0);
  EXPECT_EQ(locOf(CQMSoundIDs::brakeId), 3);
  EXPECT_EQ(locOf(CQMSoundIDs::trophyRId), 3);
  EXPECT_EQ(locOf(CQMSoundIDs::pauseLId), 1);
  // The L and R halves carry their pan.
  EXPECT_EQ(
      dynamic_cast<COvraSoundStorage*>(CSoundFactory::getSoundById(CQMSoundIDs::countLId))->sample->header.pan.panLR,
      -1.0f);
  EXPECT_EQ(
      dynamic_cast<COvraSoundStorage*>(CSoundFactory::getSoundById(CQMSoundIDs::countRId))->sample->header.pan.panLR,
      1.0f);
}

TEST_F(SoundStoreTest, SlotsBanksAndReadersAtTheirEdges) {
  // The last sub-file of a bank is not loaded as a sound, so three sub-files fill slots 0 and 1.
  void* bank = image(container({sampleSubFile(), sampleSubFile(), {}}));
  CQMSoundIDs::loadWorldSounds(bank, amm_);
  EXPECT_GE(CQMSoundIDs::getGlobalIdFromWorldId(0), 0);
  EXPECT_GE(CQMSoundIDs::getGlobalIdFromWorldId(1), 0);
  // Slots 2 and 29 exist but are empty, while -1 and 30 lie outside the table of 30; both kinds
  // must answer -1.
  for (int slot : {-1, 2, 29, 30}) EXPECT_EQ(CQMSoundIDs::getGlobalIdFromWorldId(slot), -1) << slot;

  const size_t before = soundStore().data.size();
  // The single sub-file is also the last one, so nothing is left to load. The earlier sounds stay
  // in the store, but no slot leads to them any more.
  CQMSoundIDs::loadWorldSounds(image(container({sampleSubFile()})), amm_);
  EXPECT_EQ(soundStore().data.size(), before) << "a bank of one sub-file loads nothing";
  EXPECT_EQ(CQMSoundIDs::getGlobalIdFromWorldId(0), -1) << "and empties the slots";

  // A storage of flags 0, and unknown ids: no reader.
  auto* silent = new CSoundStorage();
  const int silentId = soundStore().add(silent);
  EXPECT_EQ(CSoundFactory::getReader(silentId), nullptr);
  EXPECT_EQ(CSoundFactory::getReader(-1), nullptr);
  EXPECT_EQ(CSoundFactory::getReader(1000), nullptr);
  EXPECT_EQ(CSoundFactory::getFlagsForSoundId(1000), 0u);
  CSoundReader* r = CSoundFactory::getReader(0);
  ASSERT_NE(dynamic_cast<COvraSoundReader*>(r), nullptr);
  // The reader from the factory belongs to the caller.
  delete r;
}

TEST_F(SoundStoreTest, DamagedSubFilesAndFullTablesAreRefusedWithALine) {
  std::vector<uint8_t> longClaim = sampleSubFile();
  const int32_t tooLong = 1 << 20;
  // The first four bytes of a sub-file hold its data length, so this header claims 1048576 bytes,
  // far more than follow it.
  std::memcpy(longClaim.data(), &tooLong, 4);
  std::vector<uint8_t> negative = sampleSubFile();
  const int32_t minus = -16;
  std::memcpy(negative.data(), &minus, 4);
  // Sub-file 0 is too short for a header, 1 and 2 claim impossible lengths, and 3 is sound and
  // serves the later steps.
  void* master = image(container({std::vector<uint8_t>(63, 0), longClaim, negative, sampleSubFile()}));
  struct Case {
    int subFile;
    const char* line;
  };
  // Sub-file 9 is past the end of this container of four. It must be refused too, but the test
  // asks for no particular line.
  for (const Case& c : {Case{0, "less than a sample header"}, Case{1, "claims 1048576 bytes"},
                        Case{2, "claims -16 bytes"}, Case{9, nullptr}}) {
    // Clearing first makes the count of lines belong to this case alone.
    console().clear();
    EXPECT_EQ(CSoundFactory::loadSound(master, c.subFile, 1), -1);
    if (c.line != nullptr) {
      EXPECT_EQ(printed(c.line), 1) << console();
    }
  }
  console().clear();
  EXPECT_EQ(CSoundFactory::loadSound(nullptr, 0, 1), -1);
  CQMSoundIDs::loadSounds(nullptr, amm_);
  EXPECT_EQ(CQMSoundIDs::idle125_1Id, -1);
  EXPECT_EQ(printed("no audio master file"), 1);

  // Unknown ids and a full voice table: triggers do nothing but say so.
  console().clear();
  CSoundFactory::triggerOvraSound(77);
  EXPECT_EQ(printed("no loaded sound 77"), 1);
  const int id = CSoundFactory::loadSound(master, 3, 1);
  // Id 0 proves that none of the refused loads left an entry in the store.
  ASSERT_EQ(id, 0);
  // No frame runs in between, so no voice ends and the table fills up completely.
  for (int k = 0; k < kSoundInstanceCount; ++k) CSoundFactory::triggerOvraSound(id);
  EXPECT_EQ(usedVoices(), kSoundInstanceCount);
  CSoundFactory::triggerStereoOvraSound(id, id);
  // A stereo trigger asks for two voices, one per side, and each refusal prints its own line.
  EXPECT_EQ(printed("no free voice"), 2);
  // Gives all voices back before the bank tests below.
  for (_SampleInstance& i : ovSoundState().instances) ovSoundDestroySampleInstance(&i);

  // A bank of 40 samples fills 30 slots; a nearly full sample table stops it early.
  std::vector<std::vector<uint8_t>> many(41, sampleSubFile(2));
  // The empty last sub-file is not loaded, so 41 sub-files offer 40 samples to 30 slots.
  many.back().clear();
  void* big = image(container(many));
  console().clear();
  CQMSoundIDs::loadWorldSounds(big, amm_);
  EXPECT_GE(CQMSoundIDs::getGlobalIdFromWorldId(29), 0);
  EXPECT_EQ(printed("only 30 slots are loaded"), 1);
  while (freeSampleSlots() > 10) CSoundFactory::loadSound(master, 3, 1);
  // Ten sample places are free at this point, so the bank can fill slots 0 to 9 and must stop at
  // slot 10.
  console().clear();
  CQMSoundIDs::loadWorldSounds(big, amm_);
  EXPECT_EQ(printed("the sample table is full"), 1);
  EXPECT_GE(CQMSoundIDs::getGlobalIdFromWorldId(9), 0);
  EXPECT_EQ(CQMSoundIDs::getGlobalIdFromWorldId(10), -1);
  EXPECT_EQ(freeSampleSlots(), 0);
}

// Three races' worth of loading and unloading: every sample, copy, block and map goes
// back each time; a restart keeps them; a race without the stadium file runs on 95.
TEST_F(SoundStoreTest, RacesLoadKeepAndFreeTheirSounds) {
  // Ninety small sounds, with the envelope map added behind them as the last sub-file of the
  // master.
  std::vector<std::vector<uint8_t>> game(90, sampleSubFile(4));
  game.push_back(writeEnvelopeMap(defaultEnvelopeCurves()));
  disc_.add("AUDIO/qm02Audi.bin", container(game));
  disc_.add("AUDIO/indoor.bin", container(std::vector<std::vector<uint8_t>>(22, sampleSubFile(4))));
  // Five looped sounds and an empty last sub-file, so this bank fills slots 0 to 4.
  std::vector<std::vector<uint8_t>> bank(5, sampleSubFile(4, true));
  bank.emplace_back();
  disc_.add("WORLD/SNDS/snd_i04.bin", container(bank));
  disc_.add("AUDIO/defobsnd.bin", container(bank));
  disc_.mount();
  PS2CD_Init();
  CFileManager files;
  // These counts are taken before any race, and each race must bring them back exactly.
  const int iopBlocks = iopHeapBlockCount();
  const int slots = freeSampleSlots();
  const int ramBlocks = soundRamBlocksInUse();
  // Stored sounds are 90 from the game, 5 from the world bank and, indoors, 22 from the stadium
  // file: 117 or 95. The indoor track comes round again to show that the outdoor race left nothing
  // behind.
  for (const auto& [world, indoor, stored] :
       {std::tuple{"i04.bin", true, 117u}, std::tuple{"o09.bin", false, 95u}, std::tuple{"i04.bin", true, 117u}}) {
    SCOPED_TRACE(world);
    HeapGuard guard;
    CPS2AudioMemoryManager* amm = nullptr;
    // A race, then its restart (built on what the first one kept), then the end.
    for (const auto& [built, ended] : {std::pair{false, true}, std::pair{true, false}}) {
      // In the first pass there is no manager yet and one is made; the restart hands in the one
      // that was kept.
      amm = soundStartMemoryManager(built, amm);
      CMixer* mixer = soundLoadGameSounds(files, *amm, built);
      soundLoadTrackSounds(files, *amm, world, indoor, built);
      // The same total is expected in both passes, so a restart must not load its sounds a second
      // time.
      EXPECT_EQ(soundStore().data.size(), stored);
      EXPECT_EQ(envelopeStore().data.size(), 1u);
      EXPECT_GE(CQMSoundIDs::getGlobalIdFromWorldId(4), 0);
      EXPECT_EQ(CQMSoundIDs::cheer_1LId >= 0, indoor);
      // Each pass gets its own mixer, and the caller has to delete it, restart or not.
      delete mixer;
      // The flag is true after the first pass, which keeps memory and stores for the restart, and
      // false after the second, which frees them.
      soundFreeMemoryManager(ended, amm);
      soundFreeStores(ended);
    }
    // The call that frees the manager also clears the caller's pointer.
    EXPECT_EQ(amm, nullptr);
    EXPECT_TRUE(soundStore().data.empty());
    EXPECT_EQ(envelopeStore().data.size(), 0u);
    EXPECT_EQ(iopHeapBlockCount(), iopBlocks);
    EXPECT_EQ(freeSampleSlots(), slots);
    EXPECT_EQ(soundRamBlocksInUse(), ramBlocks);
  }
  // An indoor track without the stadium file: one line, the crowd's ids stay -1, 95 sounds.
  std::filesystem::remove(std::filesystem::path(disc_.path()) / "AUDIO" / "indoor.bin");
  // The disc is mounted again so that the file's removal takes effect.
  disc_.mount();
  PS2CD_Init();
  console().clear();
  CPS2AudioMemoryManager* amm = soundStartMemoryManager(false, nullptr);
  // The mixer is not needed for this check, so it is deleted at once; the sounds stay in the
  // store.
  delete soundLoadGameSounds(files, *amm, false);
  soundLoadTrackSounds(files, *amm, "i04.bin", true, false);
  // 90 game sounds and 5 from the world bank: a missing stadium file must not stop the bank from
  // loading.
  EXPECT_EQ(soundStore().data.size(), 95u);
  EXPECT_EQ(CQMSoundIDs::cheer_1LId, -1);
  EXPECT_EQ(printed("no stadium sound file"), 1);
  soundFreeMemoryManager(false, amm);
  soundFreeStores(false);
  // The race without its stadium file must give back its sample places like the others.
  EXPECT_EQ(freeSampleSlots(), slots);
}

}  // namespace
