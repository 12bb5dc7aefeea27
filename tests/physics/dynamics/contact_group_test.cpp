#include "physics/dynamics/contact_group.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "contact_fixture.h"
#include "physics/collide/shapes/geometry_util.h"

namespace {

using Phys::CollisionDetails;
using Phys::Vector3;
using phys_test::ContactBody;

// Builds bodies named by letters (A-D movable, G, H, K fixed) in the given
// allocation order, contacts from "XY" strings, and returns the groups as
// lists of contact indices (m_index carries the contact's list position).
std::vector<std::vector<int>> groupsOf(const std::vector<std::string>& contacts, const std::string& allocationOrder) {
  std::map<char, std::unique_ptr<ContactBody>> bodies;
  for (const char name : allocationOrder) {
    if (name >= 'A' && name <= 'D')
      bodies[name] = std::make_unique<ContactBody>(1.0f, phys_test::diag(1, 1, 1), Vector3(0, 0, 0));
    else
      bodies[name] = std::make_unique<ContactBody>(Vector3(0, 0, 0));
  }
  std::vector<CollisionDetails> list;
  for (const std::string& c : contacts) {
    list.push_back(phys_test::makeContact(*bodies[c[0]], *bodies[c[1]], Vector3(0, 1, 0), Vector3(0, 0, 0)));
    list.back().m_index = static_cast<int32_t>(list.size() - 1);
  }
  Phys::CollisionGroup groups(list);
  std::vector<std::vector<int>> out;
  std::vector<CollisionDetails> group;
  while (groups.getNextGroup(group)) {
    out.emplace_back();
    for (const CollisionDetails& c : group) out.back().push_back(c.m_index);
  }
  return out;
}

using Groups = std::vector<std::vector<int>>;

TEST(PhysCollisionGroup, ContactsGroupThroughMovableBodiesOnly) {
  struct Case {
    const char* name;
    std::vector<std::string> contacts;
    Groups expected;
  };
  const Case cases[] = {
      {"no contacts", {}, {}},
      {"a chain in list order", {"AB", "CD", "BC"}, {{0, 1, 2}}},
      {"two bodies on one fixed ground", {"AG", "BG"}, {{0}, {1}}},
      {"fixed pairs group by their second body", {"GH", "AG", "KH"}, {{0, 2}, {1}}},
      {"two separate pairs", {"AB", "CD", "AG"}, {{0, 2}, {1}}},
      {"a self-contact joins nothing", {"AA", "BC"}, {{0}, {1}}},
  };
  // Whatever order the bodies were allocated in (node numbers follow addresses).
  for (const std::string order : {"ABCDGHK", "KHGDCBA", "DGABKCH"}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.name) + ", allocated " + order);
      EXPECT_EQ(groupsOf(k.contacts, order), k.expected);
    }
  }
}

TEST(PhysUnionFind, SelfEdgesRecordTheirRootAndTiesKeepTheFirstRoot) {
  Phys::UnionFind uf;
  uf.setEdges({{2, 2}, {0, 1}, {3, 1}, {1, 2}}, 5);
  // Sizes: {0, 1, 3, 2} joined, 4 alone. 0-1 tie keeps 0; 3 joins 0's larger
  // set; then {2} joins it.
  for (int node = 0; node < 5; ++node) {
    const int entry = uf.m_nodes[node];
    EXPECT_TRUE(entry < 0 || uf.m_nodes[entry] < 0) << "node " << node << " points at a root after collapse";
  }
  EXPECT_EQ(uf.m_nodes[0], -4);
  EXPECT_EQ(uf.m_nodes[4], -1);
  EXPECT_EQ(uf.m_edgeGroups, (std::vector<int32_t>{0, 0, 0, 0}));
  std::vector<int32_t> group;
  ASSERT_TRUE(uf.getNextGroup(group));
  EXPECT_EQ(group, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_FALSE(uf.getNextGroup(group));
}

TEST(PhysUnionFind, EdgesOutsideTheNodesJoinNothing) {
  Phys::UnionFind uf;
  uf.setEdges({{0, 7}, {-1, 0}, {0, 1}}, 2);
  std::vector<int32_t> group;
  ASSERT_TRUE(uf.getNextGroup(group));
  EXPECT_EQ(group, (std::vector<int32_t>{2}));
  EXPECT_FALSE(uf.getNextGroup(group));
}

// Groups found the plain way: nodes labelled by repeated relaxation over the
// edges, then each group the ascending edges of one label, in order of first edge.
std::vector<std::vector<int32_t>> plainGroups(const std::vector<std::pair<int32_t, int32_t>>& edges, int32_t n) {
  std::vector<int32_t> label(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) label[static_cast<size_t>(i)] = i;
  const auto valid = [n](const std::pair<int32_t, int32_t>& e) {
    return e.first >= 0 && e.first < n && e.second >= 0 && e.second < n;
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& e : edges) {
      if (!valid(e)) continue;
      int32_t& a = label[static_cast<size_t>(e.first)];
      int32_t& b = label[static_cast<size_t>(e.second)];
      if (a != b) {
        a = b = std::min(a, b);
        changed = true;
      }
    }
  }
  std::vector<std::vector<int32_t>> out;
  std::vector<bool> taken(edges.size(), false);
  for (size_t e = 0; e < edges.size(); ++e) {
    if (taken[e] || !valid(edges[e])) continue;
    out.emplace_back();
    for (size_t f = e; f < edges.size(); ++f) {
      if (taken[f] || !valid(edges[f]) ||
          label[static_cast<size_t>(edges[f].first)] != label[static_cast<size_t>(edges[e].first)])
        continue;
      taken[f] = true;
      out.back().push_back(static_cast<int32_t>(f));
    }
  }
  return out;
}

TEST(PhysUnionFind, GroupsEqualThePlainLabellingOnASeededTable) {
  Phys::QuickRandom random(3601u);
  // Draws from the high bits: the low bits of successive draws repeat in short cycles.
  const auto below = [&random](int32_t m) {
    return std::min(m - 1, static_cast<int32_t>(random.nextUnit() * static_cast<float>(m)));
  };
  Phys::UnionFind uf;
  for (int round = 0; round < 300; ++round) {
    const int32_t n = 1 + below(60);
    const int count = below(200);
    std::vector<std::pair<int32_t, int32_t>> edges;
    for (int e = 0; e < count; ++e) {
      const int32_t a = below(n + 2) - 1;  // now and then outside the nodes
      const int32_t b = e % 4 == 0 ? a : below(n + 2) - 1;
      edges.emplace_back(a, b);
    }
    uf.setEdges(edges, n);  // the same object each round: nothing may carry over
    std::vector<std::vector<int32_t>> got;
    std::vector<int32_t> group;
    while (uf.getNextGroup(group)) got.push_back(group);
    ASSERT_EQ(got, plainGroups(edges, n)) << "round " << round;
  }
}

}  // namespace
