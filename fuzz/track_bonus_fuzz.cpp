// Track bonus blocks (world file label 0, sub-file 2): added by
// CTrackBonus::addTrackBonusBlock from the loaded world in place, then every
// award tested against a rider for a few pictures, as the race does.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/base/heap.h"
#include "fuzz/fuzz_support.h"
#include "game/records/race_stats.h"
#include "game/records/racer_bike.h"
#include "game/records/track_bonus.h"

namespace {

// Position, time and distance are fixed, while flags, nitros and stats are handed out by
// reference, so a change made during one update is still there at the next.
class Rider : public IRacerBike {
 public:
  const qmVector3d& racerPosition() const override { return position_; }
  uint32_t& racerFlags() override { return flags_; }
  bool racerIsCPU() const override { return false; }
  int32_t& racerNitrosAvailable() override { return nitros_; }
  uint32_t racerCurrentCheckPoint() const override { return 3; }
  float racerCurWayTime() const override { return 12.5f; }
  float racerStuntAdvantageScale() const override { return 1.0f; }
  float getDistToGround() override { return 250.0f; }
  CStats& racerStats() override { return stats_; }

 private:
  qmVector3d position_{100.0f, -50.0f, 200.0f};
  uint32_t flags_ = 0;
  int32_t nitros_ = 1;
  CStats stats_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Constructed before the block is allocated and destroyed after x_free, so the block itself does
  // not upset the count.
  fuzz::HeapCheck check("track bonus");
  void* block = fuzz::heapCopy(data, size);
  // The count is static and outlives an input; from zero, the total can be compared with this
  // block's return value.
  CTrackBonus::numTrackBonuses = 0;
  const int32_t added = CTrackBonus::addTrackBonusBlock(block, static_cast<int32_t>(size));
  if (added < 0 || added != CTrackBonus::getNumTrackBonusAwards()) fuzz::fail("the award count disagrees");
  for (int32_t i = 0; i < added; ++i) {
    // strnlen gives 100 when no zero lies in the first 100 bytes; 99 characters and a zero pass.
    if (strnlen(CTrackBonus::trackBonusAwards[i].bonusFlavorText, 100) >= 100 ||
        strnlen(CTrackBonus::trackBonusAwards[i].bonusFlavorRecText, 100) >= 100)
      fuzz::fail("an award text is not terminated");
  }
  {
    Rider rider;
    CTrackBonus bonus;
    for (int k = 0; k < 3; ++k) bonus.update(&rider);
  }
  // Cleared before the block is freed, so no award stays counted after its source is gone.
  CTrackBonus::numTrackBonuses = 0;
  x_free(block);
  return 0;
}
