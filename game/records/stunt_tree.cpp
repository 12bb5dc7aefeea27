/*
 * Checks and parses the stunt tree, then moves each racer through it one stick direction at a time
 * until a stunt comes out. stuntTreeFault must accept the block before the constructor copies it
 * into nodes, because later code follows links without range checks. A walk takes its type at the
 * root, advances through addButtonPress or finishes through getStunt, and then keeps its stunt
 * until reset. getInstructions searches the same nodes the other way, from a stunt to its
 * directions. Links resolve through one static node array, which a manager points at its own nodes
 * before following them.
 */
#include "game/records/stunt_tree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/device_table.h"

CStuntNode** CStuntNode::_nodeArray = nullptr;
CStuntMgr* CStuntMgr::theStuntMgr = nullptr;

namespace {

// The standard assertion line, then the program stops, whatever the build type.
void nodeAssert(bool holds, const char* expression, int line) {
  if (holds) return;
  std::fprintf(stderr, "StuntNode:%d: Assertion `%s' failed.\n", line, expression);
  std::fflush(stderr);
  std::abort();
}

// The range test comes first because a shift by a negative type is undefined, and it makes
// STUNT_TYPE_INVALID closed on each link. A mask of 5 opens types A and BOTH (bits 0 and 2).
bool maskOpen(int32_t mask, stuntType t) {
  return t >= 0 && t < STUNT_NUM_STUNT_TYPES && (static_cast<uint32_t>(mask) & (1u << t)) != 0;
}

int32_t wordAt(const uint8_t* bytes, uint64_t offset) {
  int32_t v;
  std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}

bool isStuntCode(int32_t s) { return (s >= 0 && s < STUNT_NUM_STUNTS) || s == STUNT_INVALID; }

// One buffer shared by the fault messages: the next fault overwrites the text a caller may still
// point at.
char faultText[160];

// Depth first over every node, links regardless of mask: a grey node met again closes a cycle. Returns the
// first fault, and the longest path from the root (in links) in `rootDepth`.
const char* shapeFault(const uint8_t* bytes, uint32_t n, uint32_t& rootDepth) {
  const auto link = [bytes](uint32_t node, int d) {
    return wordAt(bytes, kStuntTreeHeaderBytes + uint64_t{kStuntNodeBytes} * node + 8 + 8 * d);
  };
  std::vector<uint8_t> colour(n, 0);  // 0 unseen, 1 on the current path, 2 done
  std::vector<uint32_t> height(n, 0);
  struct Frame {
    uint32_t node;
    int next;  // the next direction to follow
  };
  // An explicit stack, since a long chain of links in a damaged block could exhaust the call stack
  // through recursion.
  std::vector<Frame> stack;
  // Starting from each unseen node also finds cycles the root does not lead to.
  for (uint32_t start = 0; start < n; ++start) {
    if (colour[start] != 0) continue;
    stack.push_back({start, 0});
    colour[start] = 1;
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next == DIR_NUM_DIRS) {
        colour[f.node] = 2;
        const uint32_t h = height[f.node];
        stack.pop_back();
        if (!stack.empty() && h + 1 > height[stack.back().node]) height[stack.back().node] = h + 1;
        continue;
      }
      // f refers into the stack and push_back may move it, so next is advanced here and f is not
      // used after the push.
      const int32_t to = link(f.node, f.next++);
      if (to < 0) continue;
      const uint32_t child = static_cast<uint32_t>(to);
      if (colour[child] == 1) {
        std::snprintf(faultText, sizeof faultText, "node %u links back to node %u, a cycle", f.node, child);
        return faultText;
      }
      if (colour[child] == 2) {
        if (height[child] + 1 > height[f.node]) height[f.node] = height[child] + 1;
        continue;
      }
      colour[child] = 1;
      stack.push_back({child, 0});
    }
  }
  rootDepth = height[0];
  return nullptr;
}

}  // namespace

// Each check relies on the earlier ones: size before records are read, link range before
// shapeFault uses links as indices. A returned message may sit in faultText, so use it before the
// next call.
const char* stuntTreeFault(const void* data, uint32_t length) {
  if (data == nullptr || length < kStuntTreeHeaderBytes) {
    std::snprintf(faultText, sizeof faultText, "%u bytes are shorter than the %u-byte header", length,
                  kStuntTreeHeaderBytes);
    return faultText;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t n;
  std::memcpy(&n, bytes, sizeof n);
  if (n == 0) return "it has no nodes";
  // In 64 bits, because 67108864 nodes times 64 bytes is 4294967296, which would wrap to 0 in 32
  // bits and pass the length test.
  const uint64_t need = kStuntTreeHeaderBytes + uint64_t{kStuntNodeBytes} * n;
  if (need > length) {
    std::snprintf(faultText, sizeof faultText, "%u nodes need %llu bytes, the block has %u", n,
                  static_cast<unsigned long long>(need), length);
    return faultText;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t at = kStuntTreeHeaderBytes + uint64_t{kStuntNodeBytes} * i;
    for (int d = 0; d < DIR_NUM_DIRS; ++d) {
      const int32_t to = wordAt(bytes, at + 8 + 8 * d);
      if (to < -1 || (to >= 0 && static_cast<uint32_t>(to) >= n)) {
        std::snprintf(faultText, sizeof faultText, "node %u links direction %d to node %d, outside -1..%u", i, d, to,
                      n - 1);
        return faultText;
      }
    }
    for (int t = 0; t < STUNT_NUM_STUNT_TYPES; ++t) {
      const int32_t s = wordAt(bytes, at + 40 + 4 * t);
      if (!isStuntCode(s)) {
        std::snprintf(faultText, sizeof faultText, "node %u gives stunt %d for type %d, not 0-25 or 27", i, s, t);
        return faultText;
      }
    }
  }
  uint32_t depth = 0;
  if (const char* fault = shapeFault(bytes, n, depth)) return fault;
  if (depth > kStuntPathMax) {
    std::snprintf(faultText, sizeof faultText, "a path from the root is %u links deep, more than %u", depth,
                  kStuntPathMax);
    return faultText;
  }
  return nullptr;
}

void CStuntNode::setRootArray(CStuntNode** nodes) { _nodeArray = nodes; }

// A link that exists but is closed for t does not count, so one node can be a leaf for type A and
// not for type B.
bool CStuntNode::isLeaf(stuntType t) const {
  for (const Link& l : _adjNodes) {
    if (l._link != -1 && maskOpen(l._mask, t)) return false;
  }
  return true;
}

int32_t CStuntNode::isReversed(stuntType t) const {
  nodeAssert(t >= 0 && t < STUNT_NUM_STUNT_TYPES, "type >= 0 && type < STUNT_NUM_STUNT_TYPES", __LINE__);
  return _stuntReversed[t];
}

stuntName CStuntNode::getStunt(stuntType t) const {
  nodeAssert(t >= 0 && t < STUNT_NUM_STUNT_TYPES, "type >= 0 && type < STUNT_NUM_STUNT_TYPES", __LINE__);
  return _stunts[t];
}

CStuntNode* CStuntNode::exploreNextNode(stuntDir d) const {
  nodeAssert(d >= 0 && d < DIR_NUM_DIRS, "dir >= 0 && dir < DIR_NUM_DIRS", __LINE__);
  const int32_t to = _adjNodes[d]._link;
  return to == -1 ? nullptr : _nodeArray[to];
}

CStuntNode* CStuntNode::getNextNode(stuntDir d, stuntType t, bool add) {
  nodeAssert(d >= 0 && d < DIR_NUM_DIRS, "dir >= 0 && dir < DIR_NUM_DIRS", __LINE__);
  nodeAssert(t >= 0 && t < STUNT_NUM_STUNT_TYPES, "type >=0 && type < STUNT_NUM_STUNT_TYPES", __LINE__);
  Link& l = _adjNodes[d];
  if (l._link == -1) return nullptr;
  if (add) l._mask = static_cast<int32_t>(static_cast<uint32_t>(l._mask) | (1u << t));
  return maskOpen(l._mask, t) ? _nodeArray[l._link] : nullptr;
}

CStuntMgr::CStuntMgr(const void* data, uint32_t length, unsigned numRacers, const int* bikeIds)
    : _numRacers(bikeIds != nullptr ? numRacers : 0) {
  // A refused tree leaves _nodes empty and root() null; the walks below are still created, and
  // their null nodes give STUNT_INVALID.
  if (const char* fault = stuntTreeFault(data, length)) {
    x_printf("CStuntMgr: the stunt tree is refused: %s\n", fault);
  } else {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t n;
    std::memcpy(&n, bytes, sizeof n);
    _nodes.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      // Record layout: 4 bytes not read, the node number at 4, link and mask pairs from 8, stunts
      // from 40 and reversed flags from 52, ending at 64.
      const uint8_t* record = bytes + kStuntTreeHeaderBytes + uint64_t{kStuntNodeBytes} * i;
      CStuntNode& node = _nodes[i];
      std::memcpy(&node._nodeID, record + 4, 4);
      for (int d = 0; d < DIR_NUM_DIRS; ++d) {
        std::memcpy(&node._adjNodes[d]._link, record + 8 + 8 * d, 4);
        std::memcpy(&node._adjNodes[d]._mask, record + 12 + 8 * d, 4);
      }
      for (int t = 0; t < STUNT_NUM_STUNT_TYPES; ++t) {
        int32_t s;
        std::memcpy(&s, record + 40 + 4 * t, 4);
        node._stunts[t] = static_cast<stuntName>(s);
        std::memcpy(&node._stuntReversed[t], record + 52 + 4 * t, 4);
      }
    }
    // Taken after _nodes has its final size; a later resize could leave these pointers and
    // _curNode dangling.
    for (CStuntNode& node : _nodes) _stuntTreeRoot.push_back(&node);
  }
  CStuntNode::setRootArray(_stuntTreeRoot.data());
  _bikeID.resize(_numRacers);
  for (uint32_t i = 0; i < _numRacers; ++i) _bikeID[i] = static_cast<uint32_t>(bikeIds[i]);
  _curNode.assign(_numRacers, root());
  _timer.assign(_numRacers, 0);
  _stuntType.assign(_numRacers, STUNT_TYPE_INVALID);
  _stunt.assign(_numRacers, STUNT_INVALID);
  _finished.assign(_numRacers, 0);
}

CStuntMgr::~CStuntMgr() {
  if (CStuntNode::_nodeArray == _stuntTreeRoot.data()) CStuntNode::setRootArray(nullptr);
  if (theStuntMgr == this) theStuntMgr = nullptr;
}

// The old manager is deleted before the new one exists, so pointers to it or its nodes must not be
// kept across the call.
CStuntMgr* CStuntMgr::initialize(const void* data, uint32_t length, unsigned numRacers, const int* bikeIds) {
  delete theStuntMgr;
  theStuntMgr = new CStuntMgr(data, length, numRacers, bikeIds);
  return theStuntMgr;
}

int CStuntMgr::slotOf(int bike) const {
  for (uint32_t i = 0; i < _numRacers; ++i) {
    if (_bikeID[i] == static_cast<uint32_t>(bike)) return static_cast<int>(i);
  }
  return -1;
}

void CStuntMgr::reset(int bike) {
  const int i = slotOf(bike);
  if (i < 0) return;
  _curNode[i] = root();
  _stuntType[i] = STUNT_TYPE_INVALID;
  _timer[i] = 0;
  _finished[i] = 0;
  _stunt[i] = STUNT_INVALID;
}

void CStuntMgr::setStuntType(int bike, stuntType t) {
  const int i = slotOf(bike);
  if (i >= 0 && _curNode[i] == root()) _stuntType[i] = t;
}

stuntName CStuntMgr::addButtonPress(int bike, stuntDir d) {
  const int i = slotOf(bike);
  if (i < 0) return STUNT_INVALID;
  if (_finished[i]) return _stunt[i];
  // Centring the stick restarts the hold count but keeps the node; the walk is unfinished here, so
  // this returns STUNT_INVALID.
  if (d == DIR_NEUTRAL) {
    _timer[i] = 0;
    return _stunt[i];
  }
  if (_curNode[i] == nullptr) return STUNT_INVALID;
  CStuntNode::setRootArray(_stuntTreeRoot.data());  // links resolve through this manager's nodes
  CStuntNode* next = _curNode[i]->getNextNode(d, _stuntType[i], false);
  // The forced call ignores the 15. At the root, or with no type set, it still gives STUNT_INVALID
  // and the walk stays open.
  if (next == nullptr) return getStunt(bike, 1, 15);  // a dead end gives the node already reached
  _curNode[i] = next;
  _timer[i] = 0;
  return next->isLeaf(_stuntType[i]) ? getStunt(bike, 1, 15) : STUNT_INVALID;
}

// With holdFrames 15 and no force, calls 1 to 14 at a node give STUNT_INVALID and the 15th
// finishes the walk. Reaching a new node or centring the stick starts the count again.
stuntName CStuntMgr::getStunt(int bike, int force, unsigned holdFrames) {
  const int i = slotOf(bike);
  if (i < 0 || _stuntType[i] == STUNT_TYPE_INVALID) return STUNT_INVALID;
  if (_finished[i]) return _stunt[i];
  if (_curNode[i] == nullptr || _curNode[i] == root()) return STUNT_INVALID;
  ++_timer[i];
  if (_timer[i] != holdFrames && force == 0) return STUNT_INVALID;
  // Finished even when the node names no stunt; the walk then answers STUNT_INVALID until reset.
  _finished[i] = 1;
  _stunt[i] = _curNode[i]->getStunt(_stuntType[i]);
  return _stunt[i];
}

int32_t CStuntMgr::isReversed(int bike) {
  const int i = slotOf(bike);
  // Finishing needed a valid node and type, and neither changes until reset, so the lookup below
  // needs no test of its own.
  if (i < 0 || !_finished[i]) return 0;
  return _curNode[i]->isReversed(_stuntType[i]);
}

// A stunt found by up then left gives DIR_NEUTRAL, DIR_UP, DIR_LEFT, DIR_NUM_DIRS. On failure type
// is left as it was.
bool CStuntMgr::getInstructions(stuntName s, stuntDir* dirs, stuntType& type, unsigned seed) {
  // A node that failed once fails from every path (the search does not depend on the way in), so it is not
  // searched again: a tree whose branches meet stays a linear search.
  std::vector<uint8_t> fruitless(_nodes.size(), 0);
  CStuntNode::setRootArray(_stuntTreeRoot.data());
  if (recurseFindStunt(s, root(), dirs + 1, type, seed, fruitless)) {
    dirs[0] = DIR_NEUTRAL;
    return true;
  }
  dirs[0] = DIR_NUM_DIRS;
  return false;
}

// Writes the end marker at the matching node, then fills in the directions as the calls return.
// The recursion ends because a loaded tree has no cycles, and its 30-link limit keeps the deepest
// marker in entry 31 of 32.
bool CStuntMgr::recurseFindStunt(stuntName s, const CStuntNode* node, stuntDir* dirs, stuntType& type, unsigned seed,
                                 std::vector<uint8_t>& fruitless) {
  if (node == nullptr) return false;
  const size_t index = static_cast<size_t>(node - _nodes.data());
  if (fruitless[index]) return false;
  for (stuntType t : {STUNT_TYPE_A, STUNT_TYPE_B, STUNT_TYPE_BOTH}) {
    if (node->_stunts[t] == s) {
      type = t;
      dirs[0] = DIR_NUM_DIRS;
      return true;
    }
  }
  static constexpr stuntDir kOdd[DIR_NUM_DIRS] = {DIR_LEFT, DIR_RIGHT, DIR_UP, DIR_DOWN};
  static constexpr stuntDir kEven[DIR_NUM_DIRS] = {DIR_UP, DIR_DOWN, DIR_RIGHT, DIR_LEFT};
  const stuntDir* order = (seed & 1u) ? kOdd : kEven;
  for (int k = 0; k < DIR_NUM_DIRS; ++k) {
    if (recurseFindStunt(s, node->exploreNextNode(order[k]), dirs + 1, type, seed, fruitless)) {
      dirs[0] = order[k];
      return true;
    }
  }
  fruitless[index] = 1;
  return false;
}
