// Font files: ovFontCreateFromFile from the disc, then a line printed with the
// accepted font in a frame, its width measured, and the font destroyed.
#include <cstddef>
#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/text/font.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::putOnDisc("FUZZ.FNT", data, size);
  fuzz::HeapCheck check("font file");
  _font* font = ovFontCreateFromFile("fuzz.fnt", 1);
  if (font == nullptr) return 0;
  ovEngineBeginFrame();
  ovFontPrintfXY(font, 20, 40, "%s", "LAP 1/3  0:42.17 \x7f\x01 ~!");
  ovFontGetStrWidth(font, "WRONG WAY");
  fuzz::endFrameAndFlush();
  ovFontDestroy(font);
  return 0;
}
