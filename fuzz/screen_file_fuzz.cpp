// Screen resource files (".exp"): SM_CheckResource on an exact-size copy,
// then SM_InitResourcePtrSize on another (the module owns it from there), the
// two agreeing; every screen of an opened file is drawn in a frame, its
// strings read, and the file closed.
#include <cstddef>
#include <cstdint>

#include "engine/base/heap.h"
#include "engine/frame/frame.h"
#include "fuzz/fuzz_support.h"
#include "ui/display_list.h"
#include "ui/draw2d.h"
#include "ui/resource.h"
#include "ui/resource_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startEngine();
  SM_InitResourceModule();
  SM_InitDListModule(640, 448);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::HeapCheck check("screen file");
  void* exact = fuzz::heapCopy(data, size);
  const bool sound = SM_CheckResource(static_cast<const uint8_t*>(exact), uint32_t(size), nullptr);
  x_free(exact);
  void* image = fuzz::heapCopy(data, size);
  SM_PrepSetResourcePreload(-1);
  const bool opened = SM_InitResourcePtrSize(image, 0, uint32_t(size), nullptr) == 1;
  if (opened != sound) fuzz::fail("the reader and its check disagree");
  if (!opened) return 0;
  const int32_t screens = SM_GetScreenCount();
  for (int32_t id = 0; id < screens && id < 64; ++id) {
    if (!SM_IsValidScreen(id)) continue;
    SM_LoadScreen(id);
    _smdlhdr* screen = SM_GetScreen(id);
    if (screen != nullptr) {
      ovEngineBeginFrame();
      _sm_dldc dc{};
      dc.XScale = dc.YScale = 1.0f;
      dc.Alpha = 0x80;
      dc.Rgn = {0, 639, 0, 447};
      SM_DrawDisplayList(screen, &dc);
      SM_DLFlush();
      fuzz::endFrameAndFlush();
    }
    SM_ReleaseScreen(id);
  }
  for (int32_t s = 0; s < 8; ++s) SM_GetStringByID(s);
  SM_KillResourceModule();
  SM_InitResourceModule();
  return 0;
}
