// Names for the pictures saved by the screenshot key: "qmrace-NNNN.png" in a
// folder, the first number from 0001 that no file or folder there has yet.
#pragma once

#include <cstddef>

constexpr int kScreenshotMaxNumber = 9999;

// Writes the path into `out` (folder, '/', name; just the name for an empty or null
// folder); false when all numbers are taken or the path does not fit.
bool hostScreenshotName(const char* folder, char* out, size_t outSize);
