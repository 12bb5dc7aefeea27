// The envelope map (audio master sub-file 90): CEnvelopeMap::load reads it in
// place; every envelope of an accepted map is evaluated across its range.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/base/heap.h"
#include "fuzz/fuzz_support.h"
#include "game/sound/envelope.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::HeapCheck check("envelope map");
  auto* bytes = static_cast<char*>(fuzz::heapCopy(data, size));
  {
    const char* p = bytes;
    CEnvelopeMap map;
    if (map.load(p, bytes + size)) {
      if (p > bytes + size) fuzz::fail("the map was read past its end");
      for (const auto& [outer, inners] : map.data)
        for (const auto& [inner, e] : inners)
          for (float x : {-1.0f, 0.0f, 0.25f, 1.0f, 3.0f, 1e6f})
            if (!std::isfinite(e->evaluate(x))) fuzz::fail("an envelope is not finite");
    }
    map.clear();
  }
  x_free(bytes);
  return 0;
}
