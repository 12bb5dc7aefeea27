#include "tools/qmbuild/data_folder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/qmbuild/crc32.h"

namespace {

bool writeWhole(const std::string& path, const void* data, size_t bytes) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Write beside the target and rename, so a failed run never leaves a half-written file.
  const std::string tmp = path + ".tmp";
  std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
  out.close();
  if (!out) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

}  // namespace

DataFolder::DataFolder(std::string root) : root_(std::move(root)) {}

std::string DataFolder::hostPath(const std::string& root, const std::string& discName) {
  std::string rel = discName;
  std::replace(rel.begin(), rel.end(), '\\', '/');
  return (std::filesystem::path(root) / rel).string();
}

bool DataFolder::addFile(const std::string& discName, const std::vector<uint8_t>& bytes) {
  const std::string path = hostPath(root_, discName);
  if (!writeWhole(path, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "qmbuild: cannot write %s\n", path.c_str());
    return false;
  }
  entries_.push_back({discName, bytes.size(), crc32(bytes.data(), bytes.size())});
  return true;
}

bool DataFolder::addAlias(const std::string& aliasName, const std::string& targetName) {
  const Entry* target = nullptr;
  for (const Entry& e : entries_)
    if (e.discName == targetName) target = &e;
  if (target == nullptr) {
    std::fprintf(stderr, "qmbuild: %s names %s, which was not written\n", aliasName.c_str(), targetName.c_str());
    return false;
  }
  const Entry entry{aliasName, target->size, target->crc};
  const std::string from = hostPath(root_, targetName), to = hostPath(root_, aliasName);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
  std::filesystem::remove(to, ec);
  std::filesystem::create_hard_link(from, to, ec);
  if (ec) {
    // No links here: a copy, written beside the target and renamed like every file.
    std::ifstream in(from, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      std::fprintf(stderr, "qmbuild: cannot read %s\n", from.c_str());
      return false;
    }
    if (!writeWhole(to, bytes.data(), bytes.size())) {
      std::fprintf(stderr, "qmbuild: cannot write %s\n", to.c_str());
      return false;
    }
  }
  entries_.push_back(entry);
  return true;
}

std::string manifestText(std::vector<std::pair<std::string, std::pair<uint64_t, uint32_t>>> files) {
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text = "QMBUILD MANIFEST 1\n";
  char line[64];
  for (const auto& [name, info] : files) {
    std::snprintf(line, sizeof line, "\t%llu\t%08X\n", static_cast<unsigned long long>(info.first), info.second);
    text += name;
    text += line;
  }
  return text;
}

bool DataFolder::finish() {
  std::vector<std::pair<std::string, std::pair<uint64_t, uint32_t>>> files;
  for (const auto& e : entries_) files.push_back({e.discName, {e.size, e.crc}});
  const std::string text = manifestText(std::move(files));
  const std::string path = hostPath(root_, "MANIFEST.TXT");
  if (!writeWhole(path, text.data(), text.size())) {
    std::fprintf(stderr, "qmbuild: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}
