// The stunt tree (common master sub-file 222): CStuntMgr reads it in place;
// an accepted tree is asked for every stunt's instructions and then ridden
// through them, as the computer riders and the bike controller use it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/heap.h"
#include "fuzz/fuzz_support.h"
#include "game/records/stunt_tree.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::HeapCheck check("stunt tree");
  void* block = fuzz::heapCopy(data, size);
  {
    const int bikes[2] = {0, 5};
    CStuntMgr trees(block, static_cast<uint32_t>(size), 2, bikes);
    if (trees.getNumNodes() > 0) {
      std::vector<stuntDir> dirs(kStuntInstructionEntries);
      for (int32_t s = 0; s <= STUNT_INVALID; ++s) {
        for (unsigned seed : {0u, 1u}) {
          stuntType type = STUNT_TYPE_A;
          if (!trees.getInstructions(static_cast<stuntName>(s), dirs.data(), type, seed)) continue;
          trees.reset(bikes[1]);
          trees.setStuntType(bikes[1], type);
          for (uint32_t k = 1; k < kStuntInstructionEntries && dirs[k] != DIR_NUM_DIRS; ++k)
            trees.addButtonPress(bikes[1], dirs[k]);
          trees.getStunt(bikes[1], 1, 15);
          trees.isReversed(bikes[1]);
        }
      }
    }
  }
  x_free(block);
  return 0;
}
