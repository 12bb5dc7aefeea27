/*
 * Tests the stunt tree, which turns stick directions and a button type into stunts. A tree is laid
 * out as a byte block and given to CStuntMgr::initialize, and the tests reach the resulting
 * manager through theStuntMgr. A walk goes in a fixed order: reset, setStuntType at the root,
 * addButtonPress for each direction, then getStunt once per call while the node is held.
 * getInstructions goes the other way, from a stunt to the directions that lead to it, so the two
 * can be checked against each other. Damaged blocks must leave a manager that answers every call
 * used here with no stunt.
 */
#include "game/records/stunt_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "game/records/stunt_table.h"
#include "tests/game/model/console_capture.h"
#include "tools/qmbuild/records/stunt_tree_writer.h"

namespace stunt_tree_test {
namespace {

using qmbuild::StuntTreeNode;

// The ids are neither 0 and 1 nor next to each other, so a manager that used an id as the index of
// a walk would fail. The walk of kBike is slot 0, as its place in the list given to initialize.
constexpr int kBike = 12, kOtherBike = 14;
// One bit for each of the three button types, so a link with this mask is open to all of them.
constexpr int32_t kAll = 7;

// Takes the nodes reached by left, right, up and down, with -1 for no link, and the stunt given
// for A, for B and for both buttons. A link that exists is opened to every type; closed links
// occur only in the authored tree.
StuntTreeNode node(int32_t l, int32_t r, int32_t u, int32_t d, stuntName a, stuntName b, stuntName both) {
  const int32_t links[] = {l, r, u, d};
  StuntTreeNode n{{l, r, u, d}, {0, 0, 0, 0}, {a, b, both}, {0, 0, 0}};
  for (int k = 0; k < 4; ++k) n.mask[k] = links[k] >= 0 ? kAll : 0;
  return n;
}

// The bytes of a tree, in a block of exactly their size.
std::vector<uint8_t> bytesOf(const std::vector<StuntTreeNode>& nodes) { return qmbuild::stuntTreeLayout(nodes); }

// Starts each test with a manager for the authored tree. A test that needs another tree calls
// `load` again, and theStuntMgr is looked up on each use, so `trees` follows the change.
class StuntTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { load(bytesOf(qmbuild::authoredStuntTree())); }
  void TearDown() override { delete CStuntMgr::theStuntMgr; }

  // A new manager for the two bikes; the bytes are gone once it is made.
  CStuntMgr& load(std::vector<uint8_t> bytes) {
    const int bikes[] = {kBike, kOtherBike};
    return *CStuntMgr::initialize(bytes.data(), static_cast<uint32_t>(bytes.size()), 2, bikes);
  }
  CStuntMgr& trees() { return *CStuntMgr::theStuntMgr; }
  // `calls` held calls at the current node; the last result.
  stuntName hold(int calls) {
    // Passes 0 for not forced and 15 as the number of calls a node must be held. The timer stays
    // in the manager between calls, so hold(14) followed by hold(1) counts as 15.
    stuntName s = STUNT_INVALID;
    for (int i = 0; i < calls; ++i) s = trees().getStunt(kBike, 0, 15);
    return s;
  }
  std::vector<stuntDir> instructions(stuntName s, unsigned seed, stuntType* type, bool* found) {
    stuntDir dirs[kStuntInstructionEntries];
    *found = trees().getInstructions(s, dirs, *type, seed);
    std::vector<stuntDir> out;
    // Copies up to and including the DIR_NUM_DIRS that ends the list; the bound keeps the loop
    // inside the array if that end were missing.
    for (uint32_t k = 0; k < kStuntInstructionEntries; ++k) {
      out.push_back(dirs[k]);
      if (dirs[k] == DIR_NUM_DIRS) break;
    }
    return out;
  }
};

TEST_F(StuntTreeTest, TheRootGivesNothingAndANodeHeldFifteenCallsGivesItsStuntOnce) {
  EXPECT_EQ(trees().getNumNodes(), 10u);
  trees().setStuntType(kBike, STUNT_TYPE_A);
  // Far more than the 15 calls that would finish any other node, so the root is shown to be
  // treated apart.
  EXPECT_EQ(hold(100), STUNT_INVALID);
  EXPECT_EQ(trees()._timer[0], 0u) << "the root's timer does not run";

  EXPECT_EQ(trees().addButtonPress(kBike, DIR_LEFT), STUNT_INVALID);
  EXPECT_EQ(hold(14), STUNT_INVALID);
  // The 15th call at the node, after the 14 above gave nothing.
  EXPECT_EQ(hold(1), STUNT_WHIP);
  EXPECT_EQ(hold(20), STUNT_WHIP);
  EXPECT_EQ(trees()._timer[0], 15u) << "later calls are not counted";
  EXPECT_EQ(trees().addButtonPress(kBike, DIR_UP), STUNT_WHIP) << "a finished walk stays";
  EXPECT_EQ(trees().getStunt(kOtherBike, 1, 15), STUNT_INVALID) << "the other racer's walk has no type";
}

TEST_F(StuntTreeTest, ClosedLinksLeavesAndForcingEndTheWalk) {
  // Both buttons: left, then down, which is closed for both: the stunt of the node reached.
  trees().setStuntType(kBike, STUNT_TYPE_BOTH);
  EXPECT_EQ(trees().addButtonPress(kBike, DIR_LEFT), STUNT_INVALID);
  // Down is closed for both buttons here but open for A, which reaches STUNT_DRAVIK by the same
  // two directions below. A closed link ends the walk where it stands.
  EXPECT_EQ(trees().addButtonPress(kBike, DIR_DOWN), STUNT_SUPERMAN);

  // A leaf ends the walk at once; the stick back at the centre between two downs.
  for (const auto& [type, stunt, reversed] :
       {std::tuple{STUNT_TYPE_A, STUNT_BACKFLIP, 0}, std::tuple{STUNT_TYPE_B, STUNT_SWITCHBLADE, 1}}) {
    trees().reset(kBike);
    trees().setStuntType(kBike, type);
    EXPECT_EQ(trees().addButtonPress(kBike, DIR_DOWN), STUNT_INVALID);
    // The centre must leave the walk at its node; without it in between, the two downs would be
    // one held direction to a player.
    EXPECT_EQ(trees().addButtonPress(kBike, DIR_NEUTRAL), STUNT_INVALID);
    EXPECT_EQ(trees().isReversed(kBike), 0) << "nothing is reversed before the walk ends";
    EXPECT_EQ(trees().addButtonPress(kBike, DIR_DOWN), stunt);
    EXPECT_EQ(trees().isReversed(kBike), reversed);
  }

  trees().reset(kBike);
  trees().setStuntType(kBike, STUNT_TYPE_A);
  trees().addButtonPress(kBike, DIR_UP);
  EXPECT_EQ(hold(3), STUNT_INVALID);
  // The forced flag ends the walk after 3 of the 15 calls, with the stunt of the node it has
  // reached.
  EXPECT_EQ(trees().getStunt(kBike, 1, 15), STUNT_BARHOP) << "forced before the hold time";

  // The type is taken at the root only: both buttons after the first direction keep A.
  trees().reset(kBike);
  trees().setStuntType(kBike, STUNT_TYPE_A);
  trees().addButtonPress(kBike, DIR_LEFT);
  trees().setStuntType(kBike, STUNT_TYPE_BOTH);
  EXPECT_EQ(trees().addButtonPress(kBike, DIR_DOWN), STUNT_DRAVIK);

  // A bike without a walk is not served.
  trees().setStuntType(99, STUNT_TYPE_A);
  // Id 99 was not given to initialize, so each call has to find no walk and answer with its
  // neutral value.
  EXPECT_EQ(trees().addButtonPress(99, DIR_LEFT), STUNT_INVALID);
  EXPECT_EQ(trees().getStunt(99, 1, 15), STUNT_INVALID);
  EXPECT_EQ(trees().isReversed(99), 0);
}

TEST_F(StuntTreeTest, InstructionsLeadTheWalkToEveryStunt) {
  for (unsigned seed : {0u, 1u}) {
    stuntType type = STUNT_TYPE_INVALID;
    bool found = false;
    EXPECT_EQ(instructions(STUNT_KELVASK, seed, &type, &found),
              (std::vector<stuntDir>{DIR_NEUTRAL, DIR_RIGHT, DIR_UP, DIR_NUM_DIRS}));
    EXPECT_TRUE(found);
    EXPECT_EQ(type, STUNT_TYPE_BOTH);

    // A round trip: the directions found for each stunt are fed into a real walk, which must end
    // in that same stunt.
    for (int32_t s = 0; s < STUNT_NUM_STUNTS; ++s) {
      SCOPED_TRACE("stunt " + std::to_string(s) + ", seed " + std::to_string(seed));
      const std::vector<stuntDir> dirs = instructions(static_cast<stuntName>(s), seed, &type, &found);
      // This has to stop the test and not only record a failure: a stunt that is not found gives a
      // list with just its end mark, and the loop below, which starts at 1, would read past it.
      ASSERT_TRUE(found);
      trees().reset(kBike);
      trees().setStuntType(kBike, type);
      stuntName got = STUNT_INVALID;
      // Entry 0 is DIR_NEUTRAL for the root, where the walk already stands, so the presses begin
      // at entry 1.
      for (size_t k = 1; dirs[k] != DIR_NUM_DIRS; ++k) got = trees().addButtonPress(kBike, dirs[k]);
      // A leaf gives its stunt on the last press; a node with links onward gives it only after
      // being held.
      if (got == STUNT_INVALID) got = hold(15);
      EXPECT_EQ(got, s);
    }
  }
}

TEST_F(StuntTreeTest, InstructionsForAStuntAtTheRootNowhereAndOnTwoPaths) {
  // Left and up both reach node 3 (Kelvask); the root gives a whip.
  load(bytesOf({node(1, -1, 2, -1, STUNT_WHIP, STUNT_INVALID, STUNT_INVALID),
                node(-1, -1, 3, -1, STUNT_INVALID, STUNT_INVALID, STUNT_INVALID),
                node(3, -1, -1, -1, STUNT_INVALID, STUNT_INVALID, STUNT_INVALID),
                node(-1, -1, -1, -1, STUNT_NAC_NAC, STUNT_INVALID, STUNT_KELVASK)}));
  stuntType type = STUNT_TYPE_INVALID;
  bool found = false;
  EXPECT_EQ(instructions(STUNT_WHIP, 0, &type, &found), (std::vector<stuntDir>{DIR_NEUTRAL, DIR_NUM_DIRS}));
  EXPECT_TRUE(found);
  EXPECT_EQ(type, STUNT_TYPE_A);
  // Node 3 is reached as 0, 1, 3 by left then up and as 0, 2, 3 by up then left. The seed chooses
  // between them: 1 takes the first path and 2 the second. A node with two parents is allowed as
  // long as no link leads back.
  EXPECT_EQ(instructions(STUNT_KELVASK, 1, &type, &found),
            (std::vector<stuntDir>{DIR_NEUTRAL, DIR_LEFT, DIR_UP, DIR_NUM_DIRS}));
  EXPECT_EQ(type, STUNT_TYPE_BOTH);
  EXPECT_EQ(instructions(STUNT_KELVASK, 2, &type, &found),
            (std::vector<stuntDir>{DIR_NEUTRAL, DIR_UP, DIR_LEFT, DIR_NUM_DIRS}));
  // No node gives this stunt, so the list holds only its end mark and may still be read by a
  // caller that ignores the result.
  EXPECT_EQ(instructions(STUNT_BACKFLIP, 1, &type, &found), (std::vector<stuntDir>{DIR_NUM_DIRS}));
  EXPECT_FALSE(found);
}

// A chain of `links` up-links from the root; the last node gives a whip.
std::vector<StuntTreeNode> chain(int links) {
  std::vector<StuntTreeNode> nodes;
  // Runs to `links` inclusive, because a path of n links has n + 1 nodes. Only the last node has
  // no link and a stunt.
  for (int i = 0; i <= links; ++i)
    nodes.push_back(
        node(-1, -1, i < links ? i + 1 : -1, -1, i < links ? STUNT_INVALID : STUNT_WHIP, STUNT_INVALID, STUNT_INVALID));
  return nodes;
}

TEST_F(StuntTreeTest, APathOfThirtyLinksFillsTheAIsThirtyTwoEntries) {
  load(bytesOf(chain(30)));
  // Thirty directions plus the opening DIR_NEUTRAL and the end mark make exactly 32 entries. The
  // extra entry after them shows whether anything is written beyond.
  stuntDir dirs[kStuntInstructionEntries + 1];
  dirs[kStuntInstructionEntries] = DIR_LEFT;  // must stay untouched
  stuntType type;
  ASSERT_TRUE(trees().getInstructions(STUNT_WHIP, dirs, type, 0));
  EXPECT_EQ(dirs[0], DIR_NEUTRAL);
  for (int k = 1; k <= 30; ++k) EXPECT_EQ(dirs[k], DIR_UP);
  EXPECT_EQ(dirs[31], DIR_NUM_DIRS);
  EXPECT_EQ(dirs[32], DIR_LEFT);
}

// A block of bytes and the part of the printed message that names what is wrong with it.
struct Refusal {
  const char* line;
  std::vector<uint8_t> bytes;
};

// Takes the block by value, so the good bytes stay as they are for the next case. The four bytes
// at `at` are overwritten.
std::vector<uint8_t> patched(std::vector<uint8_t> b, size_t at, int32_t value) {
  std::memcpy(&b[at], &value, 4);
  return b;
}

TEST_F(StuntTreeTest, ADamagedTreeIsRefusedInOneLineAndGivesNoStunts) {
  const std::vector<uint8_t> good = bytesOf(qmbuild::authoredStuntTree());
  // The header takes 16 bytes and each node 64, so node 1 starts at 80 and ten nodes need 16 + 640
  // = 656. Within a node the links start at 8 and lie 8 bytes apart, which puts direction 2 at 8 +
  // 16; the stunts start at 40 and lie 4 apart, which puts type 1 at 44.
  constexpr size_t kNode1 = 16 + 64;
  const Refusal cases[] = {
      {"15 bytes are shorter than the 16-byte header", {good.begin(), good.begin() + 15}},
      {"it has no nodes", patched(good, 0, 0)},
      {"10 nodes need 656 bytes, the block has 655", {good.begin(), good.end() - 1}},
      {"node 1 links direction 2 to node 10, outside -1..9", patched(good, kNode1 + 8 + 16, 10)},
      {"node 1 links direction 0 to node -2, outside -1..9", patched(good, kNode1 + 8, -2)},
      {"node 1 gives stunt 26 for type 1, not 0-25 or 27", patched(good, kNode1 + 44, 26)},
      {"node 1 gives stunt -1 for type 0, not 0-25 or 27", patched(good, kNode1 + 40, -1)},
      {"node 5 links back to node 0, a cycle", patched(good, 16 + 5 * 64 + 8, 0)},
      {"a path from the root is 31 links deep, more than 30", bytesOf(chain(31))},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.line);
    // Made before the load, whose message it has to catch, and once per case, so the counts below
    // are for this block alone.
    ConsoleCapture console;
    load(c.bytes);
    EXPECT_EQ(ConsoleCapture::count("CStuntMgr: the stunt tree is refused: "), 1);
    EXPECT_EQ(ConsoleCapture::count(c.line), 1) << ConsoleCapture::text();
    // The manager still exists after a refusal but has no nodes, not even a root, so each call
    // below must return before it looks one up.
    EXPECT_EQ(trees().getNumNodes(), 0u);
    trees().setStuntType(kBike, STUNT_TYPE_A);
    EXPECT_EQ(trees().addButtonPress(kBike, DIR_LEFT), STUNT_INVALID);
    EXPECT_EQ(trees().getStunt(kBike, 1, 15), STUNT_INVALID);
    EXPECT_EQ(trees().isReversed(kBike), 0);
    stuntType type;
    stuntDir dirs[kStuntInstructionEntries];
    EXPECT_FALSE(trees().getInstructions(STUNT_WHIP, dirs, type, 1));
    EXPECT_EQ(dirs[0], DIR_NUM_DIRS);
  }
}

TEST(StuntNodeDeathTest, NodeOperationsStopOnADirectionOrTypeOutsideTheirRanges) {
  // The links are set to -1 so that the node is a valid leaf and only the argument can be at
  // fault. Each death check runs in a child process, so the test goes on after it, and the suite's
  // name ending in DeathTest makes GoogleTest run it before the others.
  CStuntNode n{};
  for (auto& l : n._adjNodes) l._link = -1;
  EXPECT_DEATH(n.getNextNode(DIR_NEUTRAL, STUNT_TYPE_A, false),
               "StuntNode:[0-9]+: Assertion `dir >= 0 && dir < DIR_NUM_DIRS' failed");
  EXPECT_DEATH(n.exploreNextNode(DIR_NUM_DIRS), "Assertion `dir >= 0 && dir < DIR_NUM_DIRS' failed");
  EXPECT_DEATH(n.getNextNode(DIR_LEFT, STUNT_TYPE_INVALID, false),
               "Assertion `type >=0 && type < STUNT_NUM_STUNT_TYPES' failed");
  EXPECT_DEATH(n.getStunt(STUNT_NUM_STUNT_TYPES), "Assertion `type >= 0 && type < STUNT_NUM_STUNT_TYPES' failed");
  EXPECT_DEATH(n.isReversed(STUNT_TYPE_INVALID), "Assertion `type >= 0 && type < STUNT_NUM_STUNT_TYPES' failed");
}

TEST(StuntTable, FortyAnimationRows) {
  EXPECT_EQ(sizeof stuntNames / sizeof stuntNames[0], 40u);
  EXPECT_STREQ(stuntNames[16], "Backflip");
  EXPECT_EQ(stuntPointValue[16], 1300);
  EXPECT_EQ(stuntCanHold[16], 0);
  EXPECT_EQ(stuntCanLand[8], 1);
  EXPECT_STREQ(stuntNames[8], "Look Ma, No Hands");
  // From row 11 on, each odd row must name a bike animation. The ending is 7 characters long; a
  // name shorter than that would make `substr` throw and fail the test.
  for (int row = 11; row < kStuntRows; row += 2) {
    const std::string name = stuntNames[row];
    EXPECT_EQ(name.substr(name.size() - 7), " - BIKE") << "row " << row;
  }
}

}  // namespace

}  // namespace stunt_tree_test
