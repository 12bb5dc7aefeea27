// A sub-file of a loaded world image, by label and index within the label.
// The loaders read every part of a world file through this, so an index past
// a label's count is refused in one place.
#pragma once

#include <cstdint>

struct WorldSubFile {
  uint8_t* at = nullptr;
  int32_t length = 0;
};

// False, leaving out as it was, for an index outside the label or a missing sub-file.
bool worldSubFile(const void* image, unsigned int label, int index, WorldSubFile& out);
// The number of sub-files in the label (0 for a label the file does not have).
int worldSubFileCount(const void* image, unsigned int label);
