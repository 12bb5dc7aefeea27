/*
 * Writes files by disc name below a host folder and remembers each one's size and checksum for the
 * manifest. addFile and addAlias append an entry only after the host has accepted the file, and
 * finish turns the entries into MANIFEST.TXT. Call finish last, since anything added later is
 * missing from the manifest.
 */
#include "tools/qmbuild/data_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/host/output_file.h"
#include "tools/qmbuild/crc32.h"

namespace {

// Writes beside the target and renames, so a failed run never leaves a
// half-written file, and never replaces what is not a regular file.
bool writeWhole(const std::string& path, const void* data, size_t bytes) {
  // The error is not tested here: if the folder could not be made, opening the file fails and
  // reports it.
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  OutputFile out;
  if (!out.open(path.c_str())) {
    std::fprintf(stderr, "qmbuild: %s: %s\n", path.c_str(), out.why());
    return false;
  }
  // An empty file skips fwrite, since an empty vector's data() may be null.
  const bool written = bytes == 0 || std::fwrite(data, 1, bytes, out.file()) == bytes;
  if (!out.finish(written)) {
    std::fprintf(stderr, "qmbuild: %s: %s\n", path.c_str(), out.why());
    return false;
  }
  return true;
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
  // Without a break the last match wins, so a name added twice gives the size and checksum of its
  // newest contents.
  for (const Entry& e : entries_)
    if (e.discName == targetName) target = &e;
  if (target == nullptr) {
    std::fprintf(stderr, "qmbuild: %s names %s, which was not written\n", aliasName.c_str(), targetName.c_str());
    return false;
  }
  // Copied now because `target` points into entries_, and the push_back at the end may move the
  // elements.
  const Entry entry{aliasName, target->size, target->crc};
  const std::string from = hostPath(root_, targetName), to = hostPath(root_, aliasName);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
  // The link is made under a name of its own and renamed over the alias, which
  // is replaced only when it is a regular file (an earlier run's).
  const std::filesystem::file_status old = std::filesystem::symlink_status(to, ec);
  if (std::filesystem::exists(old) && !std::filesystem::is_regular_file(old)) {
    std::fprintf(stderr, "qmbuild: %s: it is not a regular file, so it is left as it is\n", to.c_str());
    return false;
  }
  // The process id keeps two runs from using the same temporary name.
  const std::string linkName = to + ".link-" + std::to_string(::getpid());
  ec.clear();
  std::filesystem::create_hard_link(from, linkName, ec);
  if (!ec) {
    std::filesystem::rename(linkName, to, ec);
    if (ec) std::filesystem::remove(linkName);
  }
  // Reached when either the link or the rename failed.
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
    // At most 31 characters: 20 digits of size, 8 of checksum, two tabs and the newline. The name
    // is added separately because its length has no limit.
    std::snprintf(line, sizeof line, "\t%llu\t%08X\n", static_cast<unsigned long long>(info.first), info.second);
    text += name;
    text += line;
  }
  return text;
}

// The manifest goes through writeWhole and not addFile, so it does not list itself.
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
