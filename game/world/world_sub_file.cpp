/*
 * Turns a label and an index within it into a file-wide index, checking against the label's count
 * first, because the sum alone could land on a sub-file beyond the label.
 */
#include "game/world/world_sub_file.h"

#include "game/model/file_manager.h"

bool worldSubFile(const void* image, unsigned int label, int index, WorldSubFile& out) {
  CFileManager files;
  // The file manager takes a non-const pointer, hence the cast.
  void* file = const_cast<void*>(image);
  if (index < 0 || index >= files.getSubfileCountForLabel(file, label)) return false;
  const auto i = static_cast<unsigned int>(files.getLabelIndex(file, label) + index);
  auto* at = static_cast<uint8_t*>(files.loadSubFile(file, i));
  const int32_t length = files.getSubFileLength(file, i);
  if (at == nullptr || length < 0) return false;
  out.at = at;
  out.length = length;
  return true;
}

int worldSubFileCount(const void* image, unsigned int label) {
  CFileManager files;
  return files.getSubfileCountForLabel(const_cast<void*>(image), label);
}
