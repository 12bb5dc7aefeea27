// CAudioBuffer: one or two streams of `len` bytes on the engine heap, freed by
// the destructor. CAudioBufferAlias is a window onto another buffer (its
// streams from `start`, `length` bytes or, when negative, the rest) that owns
// nothing.
#pragma once

#include <cstdint>

class CAudioBuffer {
 public:
  CAudioBuffer() = default;
  // Streams of `len` bytes each (nStreams 1 or 2); a failed allocation leaves len 0.
  CAudioBuffer(int len, int nStreams);
  CAudioBuffer(const CAudioBuffer&) = delete;
  CAudioBuffer& operator=(const CAudioBuffer&) = delete;
  virtual ~CAudioBuffer();

  int32_t len = 0;
  int32_t nStreams = 0;
  uint8_t* data[2] = {nullptr, nullptr};
};

class CAudioBufferAlias : public CAudioBuffer {
 public:
  CAudioBufferAlias(const CAudioBuffer& buffer, int start, int length);
  CAudioBufferAlias(const CAudioBufferAlias& other);
  CAudioBufferAlias& operator=(const CAudioBufferAlias& other);
  ~CAudioBufferAlias() override;
};
