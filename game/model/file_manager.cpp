#include "game/model/file_manager.h"

#include <algorithm>
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "game/model/master_file_layout.h"
#include "platform/kernel/bus.h"

using namespace master_file;

CFileManager* CFileManager::fileManagerPtr = nullptr;

CFileManager* CFileManager::getFileManager() {
  if (fileManagerPtr == nullptr) fileManagerPtr = new CFileManager();
  return fileManagerPtr;
}

namespace {

uint32_t word(const void* file, uint64_t at) {
  uint32_t w;
  std::memcpy(&w, static_cast<const uint8_t*>(file) + at, 4);
  return w;
}

uint32_t count(const void* file) { return word(file, 0); }

// Label words lie between the entry table and the first sub-file.
bool hasLabelWord(const void* file, uint64_t l) {
  const uint64_t at = labelTableAt(count(file)) + 4 * l;
  return at + 4 <= entryOffset(word(file, entryAt(0)));
}

}  // namespace

const char* masterFileFault(const void* file, uint64_t size) {
  if (size < 8) return "shorter than a count and one entry";
  const uint64_t n = count(file);
  if (labelTableAt(n) > size) return "its entry table passes the end of the file";
  uint32_t previous = 0;
  for (uint64_t i = 0; i <= n; ++i) {
    const uint32_t entry = word(file, entryAt(i));
    const uint32_t offset = entryOffset(entry);
    if (offset > size) return "a sub-file passes the end of the file";
    if (i > 0) {
      if (offset < previous) return "its sub-file offsets fall";
      const uint32_t pad = entryPad(word(file, entryAt(i - 1)));
      if (pad > offset - previous) return "a sub-file's pad is larger than its space";
    }
    previous = offset;
  }
  if (n > 0 && entryOffset(word(file, entryAt(0))) < labelTableAt(n))
    return "its first sub-file overlaps the entry table";
  return nullptr;
}

void* CFileManager::loadFile(char* name) { return loadFile(name, nullptr); }

void* CFileManager::loadFile(const char* name, uint64_t* size) {
  if (size != nullptr) *size = 0;
  x_printf("filename %s\n", name);
  int length = 0;
  void* file = x_LoadFileLength(name, &length);
  // An empty file reads into the heap's zero-size marker, which has no address to show. The
  // console's heap stood at one address; here its region moves from run to run, so the line gives
  // the file's place in the heap (bytes from the region's start), the same in every run.
  const x_heap* heap = x_HeapState();
  x_printf("fileMem %d\n", file != nullptr && length > 0 && heapContains(heap, file)
                               ? static_cast<int>(busAddr(file) - heap->regionLow)
                               : 0);
  if (file == nullptr) {
    x_printf("FileManager: WARNING: %s does not exist!\n", name);
    return nullptr;
  }
  if (const char* fault = masterFileFault(file, static_cast<uint64_t>(length))) {
    x_printf("FileManager: ERROR: %s is damaged (%s); refused\n", name, fault);
    x_free(file);
    return nullptr;
  }
  if (size != nullptr) *size = static_cast<uint64_t>(length);
  return file;
}

int32_t CFileManager::getSubFileCount(void* file) { return static_cast<int32_t>(count(file)); }

void* CFileManager::loadSubFile(void* file, unsigned int i) {
  if (i >= count(file)) return nullptr;
  return static_cast<uint8_t*>(file) + entryOffset(word(file, entryAt(i)));
}

int32_t CFileManager::getSubFileLength(void* file, unsigned int i) {
  if (i >= count(file)) return -1;
  const uint32_t entry = word(file, entryAt(i));
  return static_cast<int32_t>(entryOffset(word(file, entryAt(i + 1uLL))) - entryOffset(entry) - entryPad(entry));
}

int32_t CFileManager::getLabelIndex(void* file, unsigned int l) {
  if (!hasLabelWord(file, l)) return -1;
  return static_cast<int32_t>(word(file, labelTableAt(count(file)) + 4ull * l));
}

int32_t CFileManager::getSubfileCountForLabel(void* file, unsigned int l) {
  if (!hasLabelWord(file, l + 1uLL)) return 0;
  // A label never reaches past the last sub-file: a damaged label word would
  // otherwise promise millions of sub-files to a caller that loops over them.
  const uint64_t n = count(file);
  const uint64_t first = std::min<uint64_t>(word(file, labelTableAt(n) + 4ull * l), n);
  const uint64_t next = std::min<uint64_t>(word(file, labelTableAt(n) + 4ull * (l + 1uLL)), n);
  return next > first ? static_cast<int32_t>(next - first) : 0;
}

void* CFileManager::loadSubFileLabel(void* file, unsigned int l, unsigned int k) {
  if (k >= static_cast<uint32_t>(getSubfileCountForLabel(file, l))) return nullptr;
  return loadSubFile(file, static_cast<uint32_t>(getLabelIndex(file, l)) + k);
}
