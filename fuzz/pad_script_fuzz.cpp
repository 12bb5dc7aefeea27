// Pad scripts: ScriptedPadSource::parse on the text, then the parsed events
// sampled on every pad over the script's blanks, as the pad slots read them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/pad/pad_script.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::HeapCheck check("pad script");
  ScriptedPadSource source;
  HostString error;
  if (!source.parse(text.c_str(), "fuzz.pad", &error)) {
    if (error.empty()) fuzz::fail("a refused script has no message");
    return 0;
  }
  uint64_t last = 0;
  for (const PadScriptEvent& e : source.events()) {
    if (e.vblank < last) fuzz::fail("the events go back in time");
    last = e.vblank;
    padScriptFormat(e);
  }
  // At most a few hundred samples per input, spread over the script.
  const uint64_t step = last / 64 + 1;
  for (uint64_t blank = 0; blank <= last + step; blank += step)
    for (int pad = 0; pad < kPadCount; ++pad) source.sample(blank, pad);
  return 0;
}
