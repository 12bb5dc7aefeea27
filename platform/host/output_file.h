// Output files that never destroy what the program did not make.
//
// Every file a program writes at a path the user named (a picture, a log, a
// recording, a data file) goes through OutputFile, which keeps one rule:
//  - a path that does not exist, or a regular file, gets a new file of its own
//    beside it (same folder, a name no one else holds), renamed over the path
//    only when the writing finished whole; a failed or abandoned write removes
//    that new file and nothing else, so an old file stays as it was;
//  - a path that exists and is neither a regular file nor a folder (a device
//    node, a pipe) is written in place, never created, truncated or removed;
//  - a folder is refused, and so is a symbolic link that leads nowhere.
// A symbolic link to a regular file is followed: the file it names is the
// target and the link stays. Failures are reported as a reason (why()) that
// the caller prints after its own words ("cannot write the screenshot 'x': ").
// Host file bookkeeping only: nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdio>

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // An open file that was never finished is abandoned.
  ~OutputFile();

  // Opens `path` for writing (binary); false with why() set, nothing created.
  bool open(const char* path);
  // Ends the file. With `whole` and every write, flush and close succeeding,
  // a new file is renamed into place; otherwise it is removed and the target
  // left as it was. False (why() set) unless the file is now in place whole.
  bool finish(bool whole);
  // finish(false) when open.
  void abandon();

  std::FILE* file() const { return file_; }
  bool isOpen() const { return file_ != nullptr; }
  // True when the target is written in place (a device node or a pipe).
  bool inPlace() const { return inPlace_; }
  const char* why() const { return why_; }
  // The path the bytes go to while open: the new file beside the target, or
  // the target itself in place. For a writer that reopens the file to append.
  const char* writingPath() const { return inPlace_ ? target_ : temporary_; }

 private:
  std::FILE* file_ = nullptr;
  bool inPlace_ = false;
  bool targetExisted_ = false;
  char target_[4096] = {};
  char temporary_[4096 + 32] = {};
  char why_[512] = {};
};

// Why `path` cannot be written by OutputFile as far as can be told now (its
// folder is missing or refuses new files, it is a folder, ...), written into
// `why`; true when nothing stands in the way. Creates nothing.
bool outputPathCheck(const char* path, char* why, size_t whySize);
