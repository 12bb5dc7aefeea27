// Whole input files for the tools, read only when they can end.
//
// A file a tool was told to read (a master file, a screen file) is opened and
// examined before a byte is read: a folder, a device node, a pipe or a file
// larger than the caller's limit is refused with a reason, so an endless input
// (a zero device) or a huge one is never read into memory. The caller prints
// the reason after the file's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads the regular file `path` of at most `maxBytes` into `bytes`; false with
// the reason in `why`.
bool readInputFile(const char* path, size_t maxBytes, std::vector<uint8_t>* bytes, char* why, size_t whySize);
