// Damaged copies of the sound files through the game's sound loaders: the
// audio master file (container check, then the default envelope map and the
// 90 game sounds), a track bank (the track slots) and the envelope map alone.
// Every copy is refused with its line or loads within its bytes (exact-size
// heap copies), and leaves the heap, the I/O processor's memory and the
// sample table as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/heap.h"
#include "game/model/file_manager.h"
#include "game/sound/envelope.h"
#include "platform/iop/iop_memory.h"
#include "tests/game/sound/game_sound_fixture.h"
#include "rigs/heap_guard.h"
#include "tests/tools/damaged/damage.h"
#include "tools/qmbuild/sound/audio_files.h"
#include "tools/qmbuild/sound/envelope_map.h"

namespace {

class DamagedSoundFileTest : public GameSoundTest {
 protected:
  // The copy as loadFile hands it out, or null (freed) when the container check refuses it.
  static void* loaded(const damage::Copy& c) {
    void* image = x_fn_malloc(static_cast<int>(c.bytes.size()), "damaged sound file", 0);
    if (!c.bytes.empty()) std::memcpy(image, c.bytes.data(), c.bytes.size());
    if (c.bytes.empty() || masterFileFault(image, c.bytes.size()) != nullptr) {
      x_free(image);
      return nullptr;
    }
    return image;
  }
  void expectNothingLeft(int iopBlocks, int slots) {
    CSoundFactory::deleteAll();
    CQMSoundIDs::forgetAll();
    EXPECT_EQ(iopHeapBlockCount(), iopBlocks);
    EXPECT_EQ(freeSampleSlots(), slots);
  }
};

TEST_F(DamagedSoundFileTest, TheAudioMasterFileLoadsOrRefusesEachSound) {
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(audioMasterFile(good, &error)) << error;
  const int iopBlocks = iopHeapBlockCount(), slots = freeSampleSlots();
  int wholeLoads = 0;
  damage::forEachDamagedCopy(good, 4301, 4096, 150, [&](const damage::Copy& c) {
    SCOPED_TRACE(c.name);
    {
      HeapGuard guard;
      void* master = loaded(c);
      if (master != nullptr) {
        console().clear();
        const int n = CFileManager().getSubFileCount(master);
        CSoundFactory::initDefaultEnvelopes(master);
        if (CSoundFactory::getDefaultEnvelopes() == nullptr) {
          EXPECT_EQ(printed("envelope"), 1) << console();
        }
        CQMSoundIDs::loadSounds(master, amm_);
        const int loadedSounds = static_cast<int>(soundStore().data.size());
        const int missing = n < 90 ? 90 - n : 0;
        EXPECT_EQ(loadedSounds + printed("CSoundFactory: sound sub-file") + missing, 90) << console();
        wholeLoads += loadedSounds == 90 ? 1 : 0;
        x_free(master);
      }
      expectNothingLeft(iopBlocks, slots);
    }
  });
  EXPECT_GT(wholeLoads, 0) << "some corruptions only touch sample data";
}

TEST_F(DamagedSoundFileTest, ATrackBankFillsItsSlotsOrRefusesThem) {
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(trackBankFile('o', good, &error)) << error;
  const int iopBlocks = iopHeapBlockCount(), slots = freeSampleSlots();
  damage::forEachDamagedCopy(good, 4302, 256, 300, [&](const damage::Copy& c) {
    SCOPED_TRACE(c.name);
    HeapGuard guard;
    void* bank = loaded(c);
    if (bank != nullptr) {
      console().clear();
      CQMSoundIDs::loadWorldSounds(bank, amm_);
      const int n = CFileManager().getSubFileCount(bank);
      int filled = 0;
      for (int slot = 0; slot < CQMSoundIDs::kWorldSlots; ++slot)
        filled += CQMSoundIDs::getGlobalIdFromWorldId(slot) >= 0;
      const int tried = std::min(std::max(n - 1, 0), CQMSoundIDs::kWorldSlots);
      EXPECT_EQ(filled + printed("CSoundFactory: sound sub-file"), tried) << console();
      x_free(bank);
    }
    expectNothingLeft(iopBlocks, slots);
  });
}

TEST_F(DamagedSoundFileTest, TheEnvelopeMapLoadsWithinItsBytesOrIsRefused) {
  const std::vector<uint8_t> good = writeEnvelopeMap(defaultEnvelopeCurves());
  damage::forEachDamagedCopy(good, 4303, 64, 600, [&](const damage::Copy& c) {
    SCOPED_TRACE(c.name);
    HeapGuard guard;
    console().clear();
    auto* bytes = static_cast<char*>(x_fn_malloc(static_cast<int>(c.bytes.size()), "damaged map", 0));
    if (!c.bytes.empty()) std::memcpy(bytes, c.bytes.data(), c.bytes.size());
    const char* p = bytes;
    CEnvelopeMap map;
    const bool ok = map.load(p, bytes + c.bytes.size());
    EXPECT_EQ(printed("the envelope map is damaged"), ok ? 0 : 1);
    EXPECT_LE(p, bytes + c.bytes.size());
    if (ok) {
      for (const auto& [outer, inners] : map.data)
        for (const auto& [inner, e] : inners) EXPECT_TRUE(std::isfinite(e->evaluate(3.0f)));
    }
    map.clear();
    x_free(bytes);
  });
}

}  // namespace

namespace {

// Byte offsets of every point's x in an envelope map.
std::vector<size_t> pointXOffsets(const std::vector<uint8_t>& map) {
  std::vector<size_t> out;
  size_t at = 0;
  auto u32 = [&]() {
    uint32_t v = 0;
    std::memcpy(&v, &map[at], 4);
    at += 4;
    return v;
  };
  const uint32_t outer = u32();
  for (uint32_t o = 0; o < outer; ++o) {
    u32();
    const uint32_t inner = u32();
    for (uint32_t i = 0; i < inner; ++i) {
      at += 8;  // key, default
      const uint32_t n = u32();
      for (uint32_t k = 0; k < n; ++k, at += 8) out.push_back(at);
    }
  }
  return out;
}

// A point moved a denormal away from its neighbour (or from the line's start
// at 0) once made the slope overflow: the value was inf or NaN (inf x 0).
TEST(DamagedEnvelopeMap, PointsADenormalApartStillGiveFiniteValues) {
  const std::vector<uint8_t> good = writeEnvelopeMap(defaultEnvelopeCurves());
  const std::vector<size_t> xs = pointXOffsets(good);
  ASSERT_GT(xs.size(), 10u);
  const uint32_t bits[] = {0x00000001u, 0x80000001u, 0x00000010u, 0x00800000u};
  const float inputs[] = {-1e30f, -100000.0f, -20.0f, -1.0f, 0.0f, 1e-45f, 1.0f, 20.0f, 1e30f};
  for (size_t at : xs) {
    for (uint32_t b : bits) {
      SCOPED_TRACE("x at byte " + std::to_string(at) + " = bits " + std::to_string(b));
      std::vector<uint8_t> bytes = good;
      std::memcpy(&bytes[at], &b, 4);
      const char* p = reinterpret_cast<const char*>(bytes.data());
      CEnvelopeMap map;
      ASSERT_TRUE(map.load(p, p + bytes.size()));
      for (const auto& [outer, inners] : map.data)
        for (const auto& [inner, e] : inners)
          for (float x : inputs) EXPECT_TRUE(std::isfinite(e->evaluate(x))) << outer << "/" << inner << " at " << x;
      map.clear();
    }
  }
}

}  // namespace
