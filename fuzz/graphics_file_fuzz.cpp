// Graphics files: fsLoadBitmap from the disc, the accepted bitmap made
// resident for a frame (ovTextureLoadTextureMem) and sampled as a CTexture
// (the master-file form: the same bytes read in place).
#include <cstddef>
#include <cstdint>

#include "engine/base/heap.h"
#include "engine/files/graphics_file.h"
#include "engine/frame/frame.h"
#include "engine/frame/texture_memory.h"
#include "fuzz/fuzz_support.h"
#include "game/model/texture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::putOnDisc("FUZZ.GFX", data, size);
  fuzz::HeapCheck check("graphics file");
  _FS_BITMAP bitmap{};
  if (fsLoadBitmap(&bitmap, "FUZZ.GFX")) {
    ovEngineBeginFrame();
    ovTextureLoadTextureMem(&bitmap);
    fuzz::endFrameAndFlush();
    x_free(fsBitmapPixels(&bitmap));
  }
  void* exact = fuzz::heapCopy(data, size);
  if (size >= sizeof(_FS_BITMAP)) {
    CTexture texture(static_cast<_FS_BITMAP*>(exact), static_cast<int32_t>(size));
    for (float u : {0.0f, 0.5f, 0.999f, 1.0f, -0.5f})
      for (float v : {0.0f, 0.5f, 1.0f}) texture.getPixelColor(u, v);
  }
  x_free(exact);
  return 0;
}
