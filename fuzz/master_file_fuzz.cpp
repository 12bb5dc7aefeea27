// The master file container: loaded by CFileManager::loadFile from the disc
// (masterFileFault is its check), then every sub-file reached by index and by
// label, as the game's stores reach them. Whatever a reader hands out must lie
// within the loaded file.
#include <cstddef>
#include <cstdint>

#include "engine/base/heap.h"
#include "fuzz/fuzz_support.h"
#include "game/model/file_manager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::putOnDisc("COMMON/FUZZ.BIN", data, size);
  fuzz::HeapCheck check("master file");
  {
    // The check alone, on an exact-size copy.
    void* exact = fuzz::heapCopy(data, size);
    masterFileFault(exact, size);
    x_free(exact);
  }
  CFileManager fm;
  uint64_t length = 0;
  void* file = fm.loadFile("COMMON\\FUZZ.BIN", &length);
  if (file == nullptr) return 0;
  const auto* begin = static_cast<const uint8_t*>(file);
  const auto* end = begin + length;
  auto inside = [&](const void* sub, int64_t bytes) {
    const auto* p = static_cast<const uint8_t*>(sub);
    if (p < begin || p > end || bytes < 0 || bytes > end - p) fuzz::fail("a sub-file reaches past the file");
  };
  const int32_t count = fm.getSubFileCount(file);
  for (int32_t i = 0; i <= count; ++i) {
    void* sub = fm.loadSubFile(file, unsigned(i));
    const int32_t bytes = fm.getSubFileLength(file, unsigned(i));
    if (i == count) {
      if (sub != nullptr || bytes != -1) fuzz::fail("an index past the sub-files answers");
      continue;
    }
    if (sub == nullptr) fuzz::fail("a listed sub-file is null");
    inside(sub, bytes);
  }
  for (unsigned l = 0; l < 64; ++l) {
    if (fm.getLabelIndex(file, l) < 0) break;
    const int32_t n = fm.getSubfileCountForLabel(file, l);
    for (int32_t k = 0; k <= n && k <= count + 1; ++k) {
      void* sub = fm.loadSubFileLabel(file, l, unsigned(k));
      if (sub != nullptr) inside(sub, 0);
    }
  }
  x_free(file);
  return 0;
}
