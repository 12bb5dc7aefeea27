// The recording pad source: passes another source through unchanged and
// writes, as a pad script (pad_script.h), every change it saw.
//
// Each sample is compared with what the script written so far would give for
// that pad; the differences become events at the sample's blank (plug or
// unplug first, then presses, releases, sticks and pressures). Played back
// through the scripted source at the same blanks, the script gives the same
// samples, so a run fed by the recording reads the same pad records. Pads that
// were never sampled are not written. A write error is remembered and
// reported by close().
#pragma once

#include <cstdio>

#include "platform/host/output_file.h"
#include "platform/kernel/host_allocator.h"
#include "platform/pad/pad_source.h"

class RecordingPadSource : public PadSource {
 public:
  RecordingPadSource() = default;
  ~RecordingPadSource() override;
  RecordingPadSource(const RecordingPadSource&) = delete;
  RecordingPadSource& operator=(const RecordingPadSource&) = delete;

  // Starts a new script at `path` (replacing the file) over `inner`, which
  // stays the caller's. False, with "FILE: reason" in `error`, when the file
  // cannot be written.
  bool open(const char* path, PadSource* inner, HostString* error);
  // Flushes and closes the file; false when any write failed ("FILE: reason").
  bool close(HostString* error);

  PadSample sample(uint64_t vblank, int pad) override;

 private:
  void write(const HostString& line);

  PadSource* inner_ = nullptr;
  OutputFile out_;
  std::FILE* file_ = nullptr;  // out_'s stream while it is open
  HostString path_;
  bool failed_ = false;
  PadSample model_[kPadCount];
};
