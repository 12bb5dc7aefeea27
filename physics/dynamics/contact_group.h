// Phys::UnionFind and Phys::CollisionGroup: splitting one step's contacts into
// independent groups for the rigid-rigid resolver.
//
// Two contacts share a group when they are connected through movable bodies;
// a fixed or pinned body joins nothing (two boxes resting on one fixed ground
// are two groups). Groups come out in the order of their first contact, each
// with its contacts in list order, and every contact is in exactly one group;
// the grouping does not depend on where the bodies were allocated. The
// CollisionGroup keeps a reference to the caller's contact list, which must
// stay alive and unchanged while the group object lives. Contacts must name
// collidables with bodies (the resolver drops any that do not).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "physics/collide/detector/contact.h"

namespace Phys {

class Entity;

class UnionFind {
 public:
  // Rebuilds the forest over n single nodes and joins the ends of each edge.
  // An edge naming a node outside 0 to n-1 joins nothing and is never handed out.
  void setEdges(const std::vector<std::pair<int32_t, int32_t>>& edges, int32_t n);
  // The root of node i, pointing the whole path at it on the way.
  int32_t findRootOfNode(int32_t i);
  // Joins two roots: the larger set's root survives (r1 on a tie).
  void unionRoots(int32_t r1, int32_t r2);
  // Points every node at its root and every edge at the root of its set.
  void collapseTree();
  // The indices (ascending) of the next group of edges; false when none is left.
  bool getNextGroup(std::vector<int32_t>& out);

  std::vector<int32_t> m_nodes;       // root: -(set size); otherwise the parent's index
  std::vector<int32_t> m_edgeGroups;  // per edge: its set's root; -1 once handed out
  int32_t m_nextEdge = 0;             // where getNextGroup resumes
  // Per edge: the next edge of its set (-1 after the last), so that handing a
  // group out costs its own edges and not a pass over all of them.
  std::vector<int32_t> m_nextInGroup;

 private:
  void linkGroups();
};

class CollisionGroup {
 public:
  explicit CollisionGroup(const std::vector<CollisionDetails>& contacts);
  CollisionGroup(const CollisionGroup&) = delete;
  CollisionGroup& operator=(const CollisionGroup&) = delete;

  // Copies the next group's contacts into out (emptied first); false when none is left.
  bool getNextGroup(std::vector<CollisionDetails>& out);

  const std::vector<CollisionDetails>& m_contacts;
  // Every body of the contacts once, by ascending address: a body's node is its position here.
  std::vector<Entity*> m_entities;
  UnionFind m_unionFind;

 private:
  int32_t nodeOf(Entity* e) const;
};

}  // namespace Phys
