// The disc image behind the drive: a host folder mapped onto sectors.
//
// discImageScan lists the regular files below a folder and lays them out as
// cdvd.h describes (names upper-cased with '\' separators, byte order, sectors
// from 32). The image keeps only names, sizes and host paths; sector reads
// open the host files as needed. Files of 2 GB or more cannot be addressed by
// the engine and are left out with a message on stderr; two host files whose
// names differ only in case give one disc file (the first in byte order of
// host names). The lists live outside the engine heap.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cdvd/cdvd.h"
#include "platform/kernel/host_allocator.h"

struct DiscImageFile {
  HostString discName;  // "\DIR\NAME.EXT"
  HostString hostPath;
  uint32_t lsn;
  uint32_t size;
  uint32_t sectors;
};

struct DiscImage {
  std::vector<DiscImageFile, HostAllocator<DiscImageFile>> files;  // by lsn, which is name order
  uint32_t endSector = 0;                                          // one past the last file sector
};

// Rebuilds `image` from `folder`. False (empty image) when the folder cannot be listed.
bool discImageScan(DiscImage& image, const char* folder);
// The file whose disc name is exactly `name` (length `length`), or null.
const DiscImageFile* discImageFind(const DiscImage& image, const char* name, size_t length);
// Copies sectors [lsn, lsn + sectors) into dst: file bytes, zeros elsewhere.
// False when a host file could not be read in full (its part is then zeros).
bool discImageRead(const DiscImage& image, uint32_t lsn, uint32_t sectors, uint8_t* dst);
