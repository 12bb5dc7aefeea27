/*
 * Counts up from 1 and returns the first path at which nothing stands, asking the file system
 * about each. Nothing is created, so the name is free only at the moment of asking.
 */
#include "platform/host/screenshot_name.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

bool hostScreenshotName(const char* folder, char* out, size_t outSize) {
  const bool inFolder = folder != nullptr && folder[0] != '\0';
  for (int n = 1; n <= kScreenshotMaxNumber; ++n) {
    const int written = inFolder ? std::snprintf(out, outSize, "%s/qmrace-%04d.png", folder, n)
                                 : std::snprintf(out, outSize, "qmrace-%04d.png", n);
    // Every number up to 9999 prints as four digits, so if one name does not fit, none will.
    if (written < 0 || static_cast<size_t>(written) >= outSize) return false;
    std::error_code ec;
    // A name that cannot be checked counts as taken, so nothing is overwritten.
    const bool taken = std::filesystem::symlink_status(out, ec).type() != std::filesystem::file_type::not_found;
    if (!taken) return true;
  }
  return false;
}
