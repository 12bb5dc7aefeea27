// A folder of a test's own, made fresh under the system's temporary folder
// (mkdtemp: a unique name), and removed with everything in it at the end.
// Two runs of the same test at once each write their own, and nothing else
// in the temporary folder is read, replaced or removed.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "_XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder; empty when it could not be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
