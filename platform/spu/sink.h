// Where the sound processor's mix goes.
//
// The mix clock (mix_clock.h) hands a sink 800 stereo frames (left, right
// interleaved, 16-bit) for every vertical blank, in order, on the main
// thread. A sink never pushes back: the processor runs by the blank count
// whether anyone listens or not, so end flags are the same headless and live.
//   NullSink: drops the frames (headless runs without --wav).
//   WavSink:  a 48 kHz, 16-bit, stereo RIFF/WAVE file; the sizes in its
//             header are written on close. A write error is printed once on
//             stderr; later frames are dropped and close() reports false.
//             The header's 32-bit sizes describe at most 4 GiB (about six
//             hours): at that limit the sink says so in one line, keeps
//             what it has and drops later frames; the file stays whole.
// The windowed audio-device sink (device_sink.h) queues at most four blanks
// for the device to drain and drops the backlog after a stall.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/host/output_file.h"

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // `frames` stereo frames: 2 * frames samples.
  virtual void write(const int16_t* samples, int frames) = 0;
};

class NullSink final : public AudioSink {
 public:
  void write(const int16_t*, int) override {}
};

// The most frames a WAV file's 32-bit sizes can describe (RIFF size = 36 + data bytes).
constexpr uint64_t kWavMaxFrames = (0xFFFFFFFFull - 36) / 4;

class WavSink final : public AudioSink {
 public:
  // `maxFrames`: where recording stops; tests give a small one.
  explicit WavSink(uint64_t maxFrames = kWavMaxFrames) : maxFrames_(maxFrames) {}
  ~WavSink() override;
  WavSink(const WavSink&) = delete;
  WavSink& operator=(const WavSink&) = delete;

  // Creates (or truncates) the file and writes a header with zero sizes; false, with a
  // message on stderr, when the host refuses it.
  bool open(const char* path);
  void write(const int16_t* samples, int frames) override;
  // Writes the sizes and closes; false when any write failed (the message was printed).
  bool close();

  bool isOpen() const { return file_ != nullptr; }
  uint64_t framesWritten() const { return frames_; }
  // True once the file holds maxFrames frames.
  bool full() const { return frames_ >= maxFrames_; }

 private:
  void fail(const char* what);

  OutputFile out_;
  std::FILE* file_ = nullptr;  // out_'s stream while it is open
  std::string path_;
  uint64_t maxFrames_;
  uint64_t frames_ = 0;
  bool failed_ = false;
};

// The 44-byte header of a 48 kHz, 16-bit stereo WAV file holding `frames` frames.
void wavHeader(uint8_t out[44], uint64_t frames);
