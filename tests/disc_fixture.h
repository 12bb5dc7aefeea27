// Test discs and call logs for the disc drive and I/O processor stand-ins.
//
// TempDisc makes a fresh host folder under the system's temporary folder,
// writes files into it by host path ("SYSTEM/PADMAN.IRX") and mounts it as the
// disc; the destructor takes the disc out and removes the folder. CallLog
// collects the lines that cdvd and iop report (install it on either or both;
// lines arrive in call order).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cdvd/cdvd.h"
#include "platform/iop/iop_log.h"

class TempDisc {
 public:
  TempDisc() {
    static int serial = 0;
    path_ = (std::filesystem::temp_directory_path() /
             ("qm_disc_" + std::to_string(getpid()) + "_" + std::to_string(serial++)))
                .string();
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDisc() {
    cdvdSetHostFolder(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDisc(const TempDisc&) = delete;
  TempDisc& operator=(const TempDisc&) = delete;

  void add(const std::string& hostPath, const std::vector<uint8_t>& bytes) const {
    const std::filesystem::path p = std::filesystem::path(path_) / hostPath;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void addText(const std::string& hostPath, const std::string& text) const {
    add(hostPath, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // Puts this folder in the drive and scans it.
  void mount() const {
    cdvdSetHostFolder(path_.c_str());
    sceCdInit(0);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Bytes of a file whose every byte tells where it is: byte i of file `seed` is (i * 7 + seed + i / 251) & 0xFF.
inline std::vector<uint8_t> patternedBytes(size_t size, int seed) {
  std::vector<uint8_t> b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(seed) + i / 251);
  return b;
}

class CallLog {
 public:
  static void sink(const char* line, void* user) { static_cast<CallLog*>(user)->lines.emplace_back(line); }
  // Listens to the drive and the I/O processor until destroyed.
  void attachAll() {
    cdvdSetLogSink(sink, this);
    iopSetLogSink(sink, this);
  }
  ~CallLog() {
    cdvdSetLogSink(nullptr, nullptr);
    iopSetLogSink(nullptr, nullptr);
  }
  // The lines that begin with `prefix`, in order.
  std::vector<std::string> starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
  }
  void clear() { lines.clear(); }

  std::vector<std::string> lines;
};
