// The stunt tree: stunts are entered in the air as a short sequence of stick
// directions while stunt buttons are held. Each node links to at most four
// next nodes, one per direction, each link open only for the stunt types
// (button sets) in its mask, and names the stunt it gives for each type.
//
// CStuntMgr holds the tree, parsed from sub-file 222 of the common master
// file into native nodes with index links (the file is not kept or pointed
// into), and one walk per racer keyed by the bike's object index; the bike
// controller drives a racer's walk, and the AI asks for the direction list of
// a stunt it wants (getInstructions). One manager exists per race.
//
// A damaged tree is refused with one console line naming the fault; the
// manager then has no nodes, every walk gives STUNT_INVALID and
// getInstructions false. A bike not in the manager's table is not served.
// The node operations stop the program on a direction or type outside their
// ranges (an assertion of the source "StuntNode"): the walks never pass them.
#pragma once

#include <cstdint>
#include <vector>

enum stuntDir : int32_t {
  DIR_LEFT = 0,
  DIR_RIGHT = 1,
  DIR_UP = 2,
  DIR_DOWN = 3,
  DIR_NUM_DIRS = 4,  // also the end marker of a direction list
  DIR_NEUTRAL = 5
};

enum stuntType : int32_t {
  STUNT_TYPE_A = 0,     // first stunt button
  STUNT_TYPE_B = 1,     // second stunt button
  STUNT_TYPE_BOTH = 2,  // both buttons
  STUNT_NUM_STUNT_TYPES = 3,
  STUNT_TYPE_INVALID = 4
};

enum stuntName : int32_t {
  STUNT_BARHOP = 0,
  STUNT_CAN_CAN = 1,
  STUNT_SARAN_WRAP = 2,
  STUNT_WHIP = 3,
  STUNT_SUPERMAN = 4,
  STUNT_FENDER_GRAB = 5,
  STUNT_NOTHING = 6,
  STUNT_DRAVIK = 7,
  STUNT_NAC_NAC = 8,
  STUNT_HEEL_CLICKER = 9,
  STUNT_KELVASK = 10,
  STUNT_CATWALK = 11,
  STUNT_CAT_NAC = 12,
  STUNT_SEAT_GRAB = 13,
  STUNT_LAZY_BOY = 14,
  STUNT_NO_HANDS = 15,
  STUNT_INDIAN_AIR = 16,
  STUNT_VORN_ATTACK = 17,
  STUNT_CLIFFHANGER = 18,
  STUNT_CRACKNAC = 19,
  STUNT_KISS_OF_DEATH = 20,
  STUNT_BACKFLIP = 21,
  STUNT_BARREL_ROLL = 22,
  STUNT_360 = 23,
  STUNT_SWITCHBLADE = 24,
  STUNT_1H_SUPERMAN = 25,
  STUNT_NUM_STUNTS = 26,
  STUNT_INVALID = 27  // no stunt
};

// The sub-file: a 16-byte header (node count N, then 12 bytes not read) and
// N node records of 64 bytes; node 0 is the root (docs/formats.md).
constexpr uint32_t kStuntTreeHeaderBytes = 16;
constexpr uint32_t kStuntNodeBytes = 64;
// The longest path from the root, in links: a direction list holds
// DIR_NEUTRAL, the path and DIR_NUM_DIRS, and the AI's list has 32 entries.
constexpr uint32_t kStuntPathMax = 30;
constexpr uint32_t kStuntInstructionEntries = kStuntPathMax + 2;

class CStuntNode {
 public:
  struct Link {
    int32_t _link;  // node index, -1 none
    int32_t _mask;  // bit 1 << stuntType set when the link is open for that type
  };

  // No direction has a link open for t.
  bool isLeaf(stuntType t) const;
  int32_t isReversed(stuntType t) const;
  stuntName getStunt(stuntType t) const;
  // The linked node whatever the mask; null for no link.
  CStuntNode* exploreNextNode(stuntDir d) const;
  // The linked node when the link is open for t (with `add`, opened for t first); else null.
  CStuntNode* getNextNode(stuntDir d, stuntType t, bool add);

  // The manager's node table, through which links are resolved.
  static void setRootArray(CStuntNode** nodes);

  int32_t _nodeID;
  Link _adjNodes[DIR_NUM_DIRS];
  stuntName _stunts[STUNT_NUM_STUNT_TYPES];
  int32_t _stuntReversed[STUNT_NUM_STUNT_TYPES];  // non-zero: the stunt is performed reversed

  static CStuntNode** _nodeArray;
};

// Why `length` bytes at `data` are not a stunt tree, or null when they are.
const char* stuntTreeFault(const void* data, uint32_t length);

class CStuntMgr {
 public:
  // Parses the tree (refusing a damaged one, see above) and starts every walk
  // at the root with no type; walk i belongs to bike object bikeIds[i].
  CStuntMgr(const void* data, uint32_t length, unsigned numRacers, const int* bikeIds);
  ~CStuntMgr();
  CStuntMgr(const CStuntMgr&) = delete;
  CStuntMgr& operator=(const CStuntMgr&) = delete;

  // Replaces the race's manager (theStuntMgr) with a new one and returns it.
  static CStuntMgr* initialize(const void* data, uint32_t length, unsigned numRacers, const int* bikeIds);

  // Back to the root with no type, no stunt, not finished.
  void reset(int bike);
  // The walk's type; only taken while the walk is at the root.
  void setStuntType(int bike, stuntType t);
  // One direction (or DIR_NEUTRAL: the stick back at the centre). Gives the
  // stunt once the walk finishes: on a leaf for its type, or at a direction
  // closed for it (the stunt of the node already reached).
  stuntName addButtonPress(int bike, stuntDir d);
  // Counts a call at the current node; gives its stunt when the count reaches
  // holdFrames, or at once with `force`. The root gives nothing.
  stuntName getStunt(int bike, int force, unsigned holdFrames);
  // 0 until the walk is finished, then its node's reversed flag.
  int32_t isReversed(int bike);
  // The directions that lead to stunt s, depth first from the root ignoring
  // the masks, in an order the seed's lowest bit picks (odd: left, right, up,
  // down; even: up, down, right, left). `dirs` (kStuntInstructionEntries
  // entries) gets DIR_NEUTRAL, the path and DIR_NUM_DIRS, and `type` the type
  // under which s stands in the last node; when s is nowhere, false and
  // dirs[0] = DIR_NUM_DIRS.
  bool getInstructions(stuntName s, stuntDir* dirs, stuntType& type, unsigned seed);

  uint32_t getNumNodes() const { return static_cast<uint32_t>(_nodes.size()); }

  static CStuntMgr* theStuntMgr;

  std::vector<CStuntNode*> _stuntTreeRoot;  // node pointers; entry 0 is the root
  std::vector<uint32_t> _bikeID;            // bike object index of each walk
  uint32_t _numRacers;
  std::vector<CStuntNode*> _curNode;
  std::vector<uint32_t> _timer;  // getStunt calls spent at the current node
  std::vector<stuntType> _stuntType;
  std::vector<stuntName> _stunt;
  std::vector<int32_t> _finished;

 private:
  // The walk of a bike, or -1 when the bike has none.
  int slotOf(int bike) const;
  CStuntNode* root() const { return _stuntTreeRoot.empty() ? nullptr : _stuntTreeRoot[0]; }
  bool recurseFindStunt(stuntName s, const CStuntNode* node, stuntDir* dirs, stuntType& type, unsigned seed,
                        std::vector<uint8_t>& fruitless);

  std::vector<CStuntNode> _nodes;  // the parsed tree
};
