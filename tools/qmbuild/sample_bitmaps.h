// Sample bitmaps: colour bars at every depth the graphics file offers.
//
// "SAMPLES\BARS4.GFX", "BARS8.GFX", "BARS16.GFX", "BARS24.GFX" and
// "BARS32.GFX": 64 x 64 images of eight vertical bars (white, yellow, cyan,
// green, magenta, red, blue, black), darker in each band of eight rows (two
// bands at 4 bits). They exercise the writer, and after the build they are
// loaded back through the engine's disc device and fsLoadBitmap and compared
// byte for byte with what was written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qmbuild/data_folder.h"

struct SampleBitmap {
  std::string discName;
  std::vector<uint8_t> bytes;
};

// Makes the five files (in memory); false with a message on stderr when the writer refuses one.
bool makeSampleBitmaps(std::vector<SampleBitmap>& out);
bool writeSampleBitmaps(DataFolder& folder, const std::vector<SampleBitmap>& bitmaps);
// Mounts `root` as the disc and loads every bitmap back; false, with the first
// difference on stderr, unless each loads and matches its file.
bool verifySampleBitmaps(const std::string& root, const std::vector<SampleBitmap>& bitmaps);
