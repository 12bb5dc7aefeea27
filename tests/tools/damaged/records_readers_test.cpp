// Damaged copies of the stunt tree (CStuntMgr) and a track bonus block
// (CTrackBonus::addTrackBonusBlock, then every award tested). Each copy sits
// in a block of exactly its size outside the engine heap, so a read past it
// is caught; a copy is either taken whole or refused with one console line,
// and what is taken never reaches past its own bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/records/race_stats.h"
#include "game/records/racer_bike.h"
#include "game/records/stunt_tree.h"
#include "game/records/track_bonus.h"
#include "tests/game/model/console_capture.h"
#include "tests/tools/damaged/damage.h"
#include "tools/qmbuild/records/bonus_block_writer.h"
#include "tools/qmbuild/records/stunt_tree_writer.h"

namespace {

// The bytes of a damaged copy in a malloc block of exactly their size.
class ExactBlock {
 public:
  // An empty copy still gets one byte, because malloc(0) may return null; the caller passes the
  // real size, 0, separately. The memcpy is skipped then, since an empty vector's data() may be
  // null too.
  explicit ExactBlock(const std::vector<uint8_t>& bytes) : data_(std::malloc(bytes.empty() ? 1 : bytes.size())) {
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
  }
  ~ExactBlock() { std::free(data_); }
  // The destructor frees data_, so a copied ExactBlock would free the same block twice.
  ExactBlock(const ExactBlock&) = delete;
  ExactBlock& operator=(const ExactBlock&) = delete;
  void* data() const { return data_; }

 private:
  void* data_;
};

TEST(DamagedRecords, StuntTreesAreRefusedInOneLineOrWalkedWithinTheirNodes) {
  const std::vector<uint8_t> good = qmbuild::stuntTreeLayout(qmbuild::authoredStuntTree());
  int loaded = 0;
  const int bike = 5;
  for (const damage::Copy& c : damage::damagedCopies(good, 71, 64 * 11, 600)) {
    SCOPED_TRACE(c.name);
    ConsoleCapture console;
    ExactBlock block(c.bytes);
    // block is declared before trees, so the manager is destroyed first and its bytes outlive it.
    CStuntMgr trees(block.data(), static_cast<uint32_t>(c.bytes.size()), 1, &bike);
    // A tree with no nodes counts as refused, and the console must agree: exactly one refusal line
    // then, and none for a tree that loaded.
    const bool refused = trees.getNumNodes() == 0;
    EXPECT_EQ(ConsoleCapture::count("CStuntMgr: the stunt tree is refused: "), refused ? 1 : 0);
    if (!refused) ++loaded;
    auto* dirs = static_cast<stuntDir*>(std::malloc(sizeof(stuntDir) * kStuntInstructionEntries));
    // The bound is inclusive, so STUNT_INVALID itself is asked for too. Refused trees go through
    // the same loop, which exercises the lookups with no nodes.
    for (int32_t s = 0; s <= STUNT_INVALID; ++s) {
      for (unsigned seed : {0u, 1u}) {
        stuntType type = STUNT_TYPE_A;
        if (!trees.getInstructions(static_cast<stuntName>(s), dirs, type, seed)) continue;
        trees.reset(bike);
        trees.setStuntType(bike, type);
        // Entry 0 is never pressed. The walk ends at DIR_NUM_DIRS or, if the list has none, at the
        // end of the buffer: entries a, b, c, DIR_NUM_DIRS press b and then c.
        for (uint32_t k = 1; k < kStuntInstructionEntries && dirs[k] != DIR_NUM_DIRS; ++k)
          trees.addButtonPress(bike, dirs[k]);
        // The results are dropped; these two calls only have to stay within the nodes after the
        // presses.
        trees.getStunt(bike, 1, 15);
        trees.isReversed(bike);
      }
    }
    std::free(dirs);
  }
  EXPECT_GT(loaded, 0) << "damage that leaves the tree's shape whole still loads";
}

// The flags, nitros and stats are handed out by reference to this object's own members, so
// whatever an award changes ends with the Racer made for that copy.
class Racer : public IRacerBike {
 public:
  const qmVector3d& racerPosition() const override { return position_; }
  uint32_t& racerFlags() override { return flags_; }
  bool racerIsCPU() const override { return false; }
  int32_t& racerNitrosAvailable() override { return nitros_; }
  uint32_t racerCurrentCheckPoint() const override { return 0; }
  float racerCurWayTime() const override { return 0.0f; }
  float racerStuntAdvantageScale() const override { return 1.0f; }
  float getDistToGround() override { return 0.0f; }
  CStats& racerStats() override { return stats_; }

 private:
  qmVector3d position_{0.0f, 0.0f, 0.0f};
  uint32_t flags_ = 0;
  int32_t nitros_ = 0;
  CStats stats_;
};

TEST(DamagedRecords, BonusBlocksAddTerminatedAwardsOrNone) {
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(qmbuild::bonusBlockBytes(qmbuild::trackAwardSet(TRACKTYPE_FREESTYLE), 0, good, &error)) << error;
  int withAwards = 0;
  for (const damage::Copy& c : damage::damagedCopies(good, 73, 40, 400)) {
    SCOPED_TRACE(c.name);
    ConsoleCapture console;
    ExactBlock block(c.bytes);
    // The count is static and would carry over from the previous copy, so the comparison with
    // added below needs it to start at 0.
    CTrackBonus::numTrackBonuses = 0;
    const int32_t added = CTrackBonus::addTrackBonusBlock(block.data(), static_cast<int32_t>(c.bytes.size()));
    if (c.bytes.size() < 1040) {
      EXPECT_EQ(added, 0);
      EXPECT_EQ(ConsoleCapture::count("bonus block is shorter than 1040 bytes"), 1);
    }
    if (added > 0) ++withAwards;
    EXPECT_EQ(CTrackBonus::getNumTrackBonusAwards(), added);
    for (int32_t i = 0; i < added; ++i) {
      // strnlen returns 100 when the first 100 bytes hold no terminator, so a result below 100
      // proves the text ends in time.
      EXPECT_LT(strnlen(CTrackBonus::trackBonusAwards[i].bonusFlavorText, 100), 100u);
      EXPECT_LT(strnlen(CTrackBonus::trackBonusAwards[i].bonusFlavorRecText, 100), 100u);
    }
    Racer racer;
    CTrackBonus bonus;
    for (int k = 0; k < 3; ++k) bonus.update(&racer);
    // The shift drops bits 0 to 9: 1023 gives 0 and passes, while 1024, bit 10 alone, gives 1 and
    // fails.
    EXPECT_EQ(bonus.awardRecieved >> 10, 0u) << "only the ten known types set bits";
  }
  EXPECT_GT(withAwards, 0);
}

}  // namespace
