// A scratch folder for memory-card tests: a parent folder with the card folder
// inside it, so tests can check that nothing beside the card changes.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class CardTestFolder {
 public:
  CardTestFolder() {
    static int serial = 0;
    parent_ = std::filesystem::temp_directory_path() /
              ("qm_cards_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    std::filesystem::remove_all(parent_);
    std::filesystem::create_directories(parent_);
  }
  ~CardTestFolder() {
    std::error_code ec;
    std::filesystem::remove_all(parent_, ec);
  }
  CardTestFolder(const CardTestFolder&) = delete;
  CardTestFolder& operator=(const CardTestFolder&) = delete;

  std::string card(const std::string& name = "card") const { return (parent_ / name).string(); }
  const std::filesystem::path& parent() const { return parent_; }

  // Every path below the parent folder with its size (-1 for folders), sorted.
  std::vector<std::string> listing() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(parent_)) {
      const bool file = e.is_regular_file() && !e.is_symlink();
      out.push_back(std::filesystem::relative(e.path(), parent_).string() + " " +
                    std::to_string(file ? static_cast<long long>(e.file_size()) : -1));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

 private:
  std::filesystem::path parent_;
};
