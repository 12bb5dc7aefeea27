// The data folder that qmbuild writes: the game's disc as a host folder.
//
// Writers add files by disc name ("SYSTEM\IOPRP22.IMG": backslash separators,
// as the game names them); each is written to the matching host path below
// the folder at once. finish() writes "MANIFEST.TXT" last, listing every file
// in byte order of disc names with its size and CRC-32, so two runs that write
// the same files produce the same folder byte for byte. Aliases are further
// names of a file already written (hard links where the host allows them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DataFolder {
 public:
  explicit DataFolder(std::string root);

  // Writes one file; false (with a message on stderr) when the host refuses it.
  bool addFile(const std::string& discName, const std::vector<uint8_t>& bytes);
  // Another disc name for a file already added: a hard link to it, or a copy
  // where the host has no links; listed in the manifest like any file. False
  // (with a message on stderr) when the target was not added or the host refuses.
  bool addAlias(const std::string& aliasName, const std::string& targetName);
  // Writes MANIFEST.TXT; false when the host refuses it.
  bool finish();

  const std::string& root() const { return root_; }
  static std::string hostPath(const std::string& root, const std::string& discName);

 private:
  struct Entry {
    std::string discName;
    uint64_t size;
    uint32_t crc;
  };
  std::string root_;
  std::vector<Entry> entries_;
};

// The manifest's text for a list of (disc name, size, CRC-32), sorted here.
std::string manifestText(std::vector<std::pair<std::string, std::pair<uint64_t, uint32_t>>> files);
