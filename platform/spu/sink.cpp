/*
 * Records the mix into a WAV file whose length is unknown until the end. WavSink::open writes a
 * header for zero frames, write appends samples until the frame limit, and close returns to the
 * start to put in the real sizes. A failure flag links the three: once it is set, write drops its
 * frames and close skips the header and reports false.
 */
#include "platform/spu/sink.h"

#include <cerrno>
#include <cstring>

#include "platform/spu/spu.h"

namespace {

// Two channels of 16 bits each.
constexpr uint32_t kBytesPerFrame = 4;
// RIFF sizes are 32-bit; a longer recording keeps its frames but caps the sizes.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// For 800 frames the data size is 3200, the RIFF size 3236 and the byte rate 192000.
void wavHeader(uint8_t out[44], uint64_t frames) {
  const uint64_t bytes = frames * kBytesPerFrame;
  const uint32_t data = static_cast<uint32_t>(bytes > kMaxDataBytes ? kMaxDataBytes : bytes);
  std::memcpy(out, "RIFF", 4);
  // The RIFF size leaves out the first 8 of the 44 header bytes, hence 36; the cap on data keeps
  // this sum within 32 bits.
  put32(out + 4, 36 + data);
  std::memcpy(out + 8, "WAVEfmt ", 8);
  put32(out + 16, 16);
  put16(out + 20, 1);  // PCM
  put16(out + 22, 2);  // channels
  put32(out + 24, kSpuSampleRate);
  put32(out + 28, kSpuSampleRate * kBytesPerFrame);
  put16(out + 32, kBytesPerFrame);
  put16(out + 34, 16);
  std::memcpy(out + 36, "data", 4);
  put32(out + 40, data);
}

// The result is lost here, so a caller that needs to know whether the file is whole calls close
// itself.
WavSink::~WavSink() { close(); }

bool WavSink::open(const char* path) {
  // Finishes any recording still open before its state is reset.
  close();
  failed_ = false;
  frames_ = 0;
  path_ = path ? path : "";
  if (!out_.open(path)) {
    std::fprintf(stderr, "wav: cannot write '%s': %s\n", path_.c_str(), out_.why());
    return false;
  }
  file_ = out_.file();
  uint8_t header[44];
  wavHeader(header, 0);
  // A failure here does not change the return value; close reports it.
  if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) fail("write");
  return true;
}

void WavSink::fail(const char* what) {
  if (!failed_) std::fprintf(stderr, "wav: %s of '%s' failed: %s\n", what, path_.c_str(), std::strerror(errno));
  failed_ = true;
}

void WavSink::write(const int16_t* samples, int frames) {
  if (file_ == nullptr || failed_ || frames <= 0 || full()) return;
  // full() was ruled out above, so the subtraction cannot wrap. With a limit of 1000 and 800
  // frames written, another 800 are cut to 200. Reaching the limit exactly also prints the
  // message, and full() keeps it from repeating.
  if (static_cast<uint64_t>(frames) >= maxFrames_ - frames_) {
    frames = static_cast<int>(maxFrames_ - frames_);
    const double seconds = static_cast<double>(maxFrames_) / kSpuSampleRate;
    std::fprintf(stderr,
                 "wav: '%s' is full after %.0f s of sound (a WAV file holds at most 4 GiB); "
                 "the rest of the run is not recorded\n",
                 path_.c_str(), seconds);
  }
  // The file is little-endian whatever the host.
  uint8_t bytes[kSpuFramesPerBlank * kBytesPerFrame];
  // The buffer holds one blank, so longer calls go out in pieces of at most 800 frames.
  while (frames > 0) {
    const int n = frames < kSpuFramesPerBlank ? frames : kSpuFramesPerBlank;
    for (int i = 0; i < 2 * n; ++i) put16(bytes + 2 * i, static_cast<uint16_t>(samples[i]));
    // The item size is a whole frame, so the count returned compares directly with n.
    if (std::fwrite(bytes, kBytesPerFrame, static_cast<size_t>(n), file_) != static_cast<size_t>(n)) {
      fail("write");
      return;
    }
    frames_ += static_cast<uint64_t>(n);
    samples += 2 * n;
    frames -= n;
  }
}

bool WavSink::close() {
  // Closing again, or without an open file, repeats the last outcome.
  if (file_ == nullptr) return !failed_;
  if (!failed_) {
    uint8_t header[44];
    wavHeader(header, frames_);
    // Flushing first brings out errors from buffered samples before the header claims their sizes.
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0 ||
        std::fwrite(header, 1, sizeof header, file_) != sizeof header)
      fail("write");
  }
  file_ = nullptr;
  // Runs after a failure too, and is told of it; its own error is printed only if none was before.
  if (!out_.finish(!failed_)) {
    if (!failed_) std::fprintf(stderr, "wav: '%s' was not written whole: %s\n", path_.c_str(), out_.why());
    failed_ = true;
  }
  return !failed_;
}
