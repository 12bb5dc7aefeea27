// The stunt tree sub-file (index 222 of the common master file): the authored
// tree and its writer, on the layout the game's CStuntMgr reads
// (docs/formats.md). stuntTreeCheck loads a written tree through CStuntMgr and
// rides every stunt the way the AI would, so a tree that fails it would leave
// a stunt out of reach.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/records/stunt_tree.h"

namespace qmbuild {

struct StuntTreeNode {
  int32_t link[DIR_NUM_DIRS];  // node index per stuntDir, -1 none
  int32_t mask[DIR_NUM_DIRS];  // bit 1 << stuntType: the link is open for that type
  stuntName stunt[STUNT_NUM_STUNT_TYPES];
  int32_t reversed[STUNT_NUM_STUNT_TYPES];
};

// The game's tree: ten nodes, every stunt once (docs/formats.md draws it).
const std::vector<StuntTreeNode>& authoredStuntTree();

// The nodes on the sub-file's layout, checked by nothing (tests build damaged trees with it).
std::vector<uint8_t> stuntTreeLayout(const std::vector<StuntTreeNode>& nodes);

// The sub-file's bytes; false with a reason when the tree fails stuntTreeCheck.
bool stuntTreeBytes(const std::vector<StuntTreeNode>& nodes, std::vector<uint8_t>& out, std::string* error);

// Through CStuntMgr: the tree loads, and every stunt 0-25 is found by
// getInstructions for an odd and an even seed and, ridden along that path
// with the type found, gives itself (so every link on the way is open for it).
bool stuntTreeCheck(const void* data, uint32_t length, std::string* error);

}  // namespace qmbuild
