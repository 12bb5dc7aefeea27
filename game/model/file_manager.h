// CFileManager: the reader of master files (master_file_layout.h), loaded
// whole into one engine-heap block and addressed in place by sub-file index
// or by label and index. The manager has no state; any instance reads any
// loaded file.
//
// loadFile checks the container before handing it out: the entry table and
// every sub-file inside the file, offsets that never fall, pads no larger than
// the gap they sit in. A damaged file is freed and refused with a line naming
// the file and the fault. On a file loadFile gave out, the readers answer an
// index past N with null (length -1), a label whose start words fall with
// count 0, and an index past a label's count with null.
#pragma once

#include <cstdint>

class CFileManager {
 public:
  CFileManager() {}

  // The whole file in a new heap block (16-aligned), or null: missing or damaged.
  void* loadFile(char* name);
  void* loadFile(const char* name) { return loadFile(const_cast<char*>(name)); }
  // The same, with the file's length in bytes (0 when it gives none).
  void* loadFile(const char* name, uint64_t* size);

  int32_t getSubFileCount(void* file);
  // Address of sub-file i; null for i >= N.
  void* loadSubFile(void* file, unsigned int i);
  // Length of sub-file i in bytes; -1 for i >= N.
  int32_t getSubFileLength(void* file, unsigned int i);
  // labelStart[l]; -1 when the label table has no word l.
  int32_t getLabelIndex(void* file, unsigned int l);
  // labelStart[l + 1] - labelStart[l]; 0 when negative or past the label table.
  int32_t getSubfileCountForLabel(void* file, unsigned int l);
  // Sub-file labelStart[l] + k; null when k is past the label's count.
  void* loadSubFileLabel(void* file, unsigned int l, unsigned int k);

  // The shared instance, created by the first user.
  static CFileManager* getFileManager();
  static CFileManager* fileManagerPtr;
};

// Why a container of `size` bytes is damaged, or null when it is whole.
const char* masterFileFault(const void* file, uint64_t size);
