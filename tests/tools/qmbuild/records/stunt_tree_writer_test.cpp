/*
 * Checks that a stunt tree is turned into bytes only while its links lead to the stunts it holds.
 * The authored tree has to pass and give the plain layout's bytes. Copies of it, each damaged in
 * one way, have to be refused with a message that names the stunt or node at fault.
 */
#include "tools/qmbuild/records/stunt_tree_writer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using qmbuild::StuntTreeNode;

TEST(StuntTreeWriter, TheAuthoredTreeHoldsEveryStuntOnceAndPassesItsCheck) {
  std::set<int32_t> stunts;
  for (const StuntTreeNode& n : qmbuild::authoredStuntTree()) {
    for (stuntName s : n.stunt) {
      // STUNT_INVALID marks an empty slot and can stand in many nodes, so it is passed over before
      // the check for duplicates.
      if (s == STUNT_INVALID) continue;
      EXPECT_TRUE(stunts.insert(s).second) << "stunt " << s << " twice";
    }
  }
  EXPECT_EQ(stunts.size(), 26u);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(qmbuild::stuntTreeBytes(qmbuild::authoredStuntTree(), bytes, &error)) << error;
  EXPECT_EQ(bytes.size(), 16u + 64u * 10u);
  EXPECT_EQ(bytes, qmbuild::stuntTreeLayout(qmbuild::authoredStuntTree()));
}

// One way to spoil the tree: `damage` edits a copy in place, and `why` is text the error must
// contain. A plain function pointer means the lambdas can capture nothing.
struct BadTree {
  const char* why;
  void (*damage)(std::vector<StuntTreeNode>&);
};

TEST(StuntTreeWriter, ATreeWithAStuntOutOfReachIsNotWritten) {
  const BadTree cases[] = {
      // Vorn Attack (type B, left then down) behind a link open for A only.
      {"stunt 17 (seed 0) rides to stunt 8", [](std::vector<StuntTreeNode>& t) { t[1].mask[DIR_DOWN] = 1; }},
      {"stunt 23 (seed 0) is in no node",
       [](std::vector<StuntTreeNode>& t) { t[8].stunt[STUNT_TYPE_A] = STUNT_INVALID; }},
      // At the root a stunt can never be ridden.
      {"stunt 3 (seed 0) rides to stunt 27",
       [](std::vector<StuntTreeNode>& t) {
         t[0].stunt[STUNT_TYPE_A] = STUNT_WHIP;
         t[1].stunt[STUNT_TYPE_A] = STUNT_INVALID;
       }},
      {"node 2 links back to node 0, a cycle", [](std::vector<StuntTreeNode>& t) { t[2].link[DIR_LEFT] = 0; }},
  };
  for (const BadTree& c : cases) {
    SCOPED_TRACE(c.why);
    // A new copy for each case keeps one case's damage out of the next.
    std::vector<StuntTreeNode> tree = qmbuild::authoredStuntTree();
    c.damage(tree);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(qmbuild::stuntTreeBytes(tree, bytes, &error));
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty());
  }
}

}  // namespace
