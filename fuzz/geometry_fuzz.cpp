// Geometry blocks (".GEO", common master models, world object levels):
// geoValidate on the loaded block, ovEngineInitGeo's fix-up, then one draw in
// a frame with the default 3D view in front of it.
#include <cstddef>
#include <cstdint>

#include "engine/base/heap.h"
#include "engine/base/vector_matrix.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/frame.h"
#include "engine/frame/view.h"
#include "engine/geometry/geo_block.h"
#include "engine/geometry/geo_draw.h"
#include "engine/geometry/view_matrices.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::HeapCheck check("geometry");
  void* block = fuzz::heapCopy(data, size);
  if (geoValidate(block, size)) {
    ovEngineInitGeo(block);
    ovEngineBeginFrame();
    ovDisplayActivateView(&defaultEngineView);
    _matrix4 m;
    M4_Identity(&m);
    const _vector3d at = {0.0f, 0.0f, 400.0f};
    M4_SetTranslation(&m, &at);
    ovEngineSetLocalToWorld(&m);
    ovEngineDrawGeometry(block);
    fuzz::endFrameAndFlush();
  }
  x_free(block);
  return 0;
}
