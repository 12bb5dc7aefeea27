// Phys::UnionFind and Phys::CollisionGroup (see contact_group.h).
#include "physics/dynamics/contact_group.h"

#include <algorithm>
#include <functional>

#include "physics/collide/shapes/collidable.h"
#include "physics/dynamics/entity.h"

namespace Phys {

// Splits contacts into independent groups, where two contacts belong together when a chain of
// movable bodies links them. CollisionGroup numbers the distinct entities and makes one edge per
// contact; UnionFind merges the ends of each edge, labels the edge with its set and hands out one
// set per getNextGroup call. An edge with an end out of range gets label -1 and is never handed
// out, yet keeps its place so that edge and contact indices match. Labels taken while merging can
// go stale, so collapseTree has to run before linkGroups.
void UnionFind::setEdges(const std::vector<std::pair<int32_t, int32_t>>& edges, int32_t n) {
  m_nodes.assign(static_cast<size_t>(std::max(n, 0)), -1);
  m_edgeGroups.clear();
  m_edgeGroups.reserve(edges.size());
  for (const auto& [a, b] : edges) {
    if (a < 0 || a >= n || b < 0 || b >= n) {
      m_edgeGroups.push_back(-1);
      continue;
    }
    const int32_t ra = findRootOfNode(a);
    const int32_t rb = findRootOfNode(b);
    if (ra != rb) unionRoots(ra, rb);
    m_edgeGroups.push_back(std::min(ra, rb));
  }
  collapseTree();
  linkGroups();
  m_nextEdge = 0;
}

// Chains edges of equal label in one forward pass by remembering the last edge seen for each root:
// labels {3, 5, 3, 3} give links {2, -1, 3, -1}. The labels must already be final roots.
void UnionFind::linkGroups() {
  m_nextInGroup.assign(m_edgeGroups.size(), -1);
  std::vector<int32_t> lastOfRoot(m_nodes.size(), -1);
  for (int32_t e = 0; e < static_cast<int32_t>(m_edgeGroups.size()); ++e) {
    const int32_t root = m_edgeGroups[static_cast<size_t>(e)];
    if (root < 0) continue;
    int32_t& last = lastOfRoot[static_cast<size_t>(root)];
    if (last >= 0) m_nextInGroup[static_cast<size_t>(last)] = e;
    last = e;
  }
}

int32_t UnionFind::findRootOfNode(int32_t i) {
  int32_t root = i;
  while (m_nodes[root] >= 0) root = m_nodes[root];
  // The second walk points every node on the path straight at the root. With 4 -> 2 -> 0, node 4
  // is set to 0, then node 2, and the negative entry of 0 ends the loop. The parent is read before
  // it is overwritten.
  while (m_nodes[i] >= 0) {
    const int32_t parent = m_nodes[i];
    m_nodes[i] = root;
    i = parent;
  }
  return root;
}

void UnionFind::unionRoots(int32_t r1, int32_t r2) {
  // Entries of roots are minus the set sizes: the more negative is larger.
  if (m_nodes[r2] < m_nodes[r1]) std::swap(r1, r2);
  // Sizes -3 and -2 merge into -5. The two roots must differ: a root merged with itself would
  // become its own parent, and findRootOfNode would never end.
  m_nodes[r1] += m_nodes[r2];
  m_nodes[r2] = r1;
}

void UnionFind::collapseTree() {
  for (int32_t i = 0; i < static_cast<int32_t>(m_nodes.size()); ++i)
    if (m_nodes[i] >= 0) m_nodes[i] = findRootOfNode(i);
  // A label may name a node that was a root when its edge was read but has since been merged into
  // another set.
  for (int32_t& g : m_edgeGroups)
    if (g >= 0) g = findRootOfNode(g);
}

bool UnionFind::getNextGroup(std::vector<int32_t>& out) {
  const int32_t count = static_cast<int32_t>(m_edgeGroups.size());
  while (m_nextEdge < count && m_edgeGroups[m_nextEdge] == -1) ++m_nextEdge;
  if (m_nextEdge >= count) return false;
  out.clear();
  const int32_t root = m_edgeGroups[m_nextEdge];
  if (m_nextInGroup.size() == m_edgeGroups.size()) {
    // The set's edges in ascending order, each one link away from the last.
    for (int32_t e = m_nextEdge; e >= 0; e = m_nextInGroup[static_cast<size_t>(e)]) {
      if (m_edgeGroups[e] != root) continue;
      out.push_back(e);
      // Marking the edge keeps it from being handed out again. It also uses up the labels, so
      // another round needs a new setEdges.
      m_edgeGroups[e] = -1;
    }
  } else {
    for (int32_t e = m_nextEdge; e < count; ++e) {
      if (m_edgeGroups[e] != root) continue;
      out.push_back(e);
      m_edgeGroups[e] = -1;
    }
  }
  ++m_nextEdge;
  return true;
}

namespace {

bool isStill(const Entity* e) { return e->isFixed() || e->isPinned(); }

}  // namespace

CollisionGroup::CollisionGroup(const std::vector<CollisionDetails>& contacts) : m_contacts(contacts) {
  m_entities.reserve(2 * contacts.size());
  for (const CollisionDetails& c : contacts) {
    m_entities.push_back(c.m_objectA->m_entity);
    m_entities.push_back(c.m_objectB->m_entity);
  }
  // std::less gives a total order even for unrelated pointers, and nodeOf must search with the
  // same one. Node numbers follow addresses, but the groups still come out by their lowest contact
  // index.
  std::sort(m_entities.begin(), m_entities.end(), std::less<Entity*>());
  m_entities.erase(std::unique(m_entities.begin(), m_entities.end()), m_entities.end());
  const int32_t next = static_cast<int32_t>(m_entities.size());

  std::vector<std::pair<int32_t, int32_t>> edges;
  edges.reserve(contacts.size());
  for (const CollisionDetails& c : contacts) {
    Entity* const a = c.m_objectA->m_entity;
    Entity* const b = c.m_objectB->m_entity;
    const int32_t ia = nodeOf(a);
    const int32_t ib = nodeOf(b);
    // A still body must not join its neighbours, or all boxes on one floor would form a single
    // group. Its contact becomes a loop on the other body: contacts A-floor, B-floor and A-C give
    // the groups {0, 2} and {1}. If both are still, the loop sits on b.
    if (isStill(a))
      edges.emplace_back(ib, ib);
    else if (isStill(b))
      edges.emplace_back(ia, ia);
    else
      edges.emplace_back(ia, ib);
  }
  m_unionFind.setEdges(edges, next);
}

// e must be in m_entities; for any other pointer lower_bound would return the place of a different
// entity, or the end.
int32_t CollisionGroup::nodeOf(Entity* e) const {
  return static_cast<int32_t>(std::lower_bound(m_entities.begin(), m_entities.end(), e, std::less<Entity*>()) -
                              m_entities.begin());
}

bool CollisionGroup::getNextGroup(std::vector<CollisionDetails>& out) {
  std::vector<int32_t> indices;
  if (!m_unionFind.getNextGroup(indices)) return false;
  out.clear();
  for (const int32_t i : indices) out.push_back(m_contacts[static_cast<size_t>(i)]);
  return true;
}

}  // namespace Phys
