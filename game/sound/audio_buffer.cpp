/*
 * Allocates one or two equal streams, all or none, and makes aliases that share a buffer's streams
 * without owning them, so an alias is usable only while that buffer lives.
 */
#include "game/sound/audio_buffer.h"

#include "engine/base/heap.h"

CAudioBuffer::CAudioBuffer(int length, int streams) {
  if (length <= 0 || streams < 1 || streams > 2) return;
  for (int s = 0; s < streams; ++s) {
    data[s] = static_cast<uint8_t*>(x_fn_malloc(length, "audio buffer", 0));
    if (data[s] == nullptr) {
      for (uint8_t*& d : data) {
        x_free(d);
        d = nullptr;
      }
      return;
    }
  }
  len = length;
  nStreams = streams;
}

CAudioBuffer::~CAudioBuffer() {
  for (uint8_t*& d : data) {
    if (d != nullptr) x_free(d);
    d = nullptr;
  }
}

CAudioBufferAlias::CAudioBufferAlias(const CAudioBuffer& buffer, int start, int length) {
  if (start < 0) start = 0;
  if (start > buffer.len) start = buffer.len;
  // For a 100-byte buffer and start 40, a negative length gives 60; other lengths are taken as
  // given.
  len = length < 0 ? buffer.len - start : length;
  nStreams = buffer.nStreams;
  for (int s = 0; s < 2; ++s) data[s] = buffer.data[s] != nullptr ? buffer.data[s] + start : nullptr;
}

CAudioBufferAlias::CAudioBufferAlias(const CAudioBufferAlias& other) : CAudioBufferAlias(other, 0, other.len) {}

CAudioBufferAlias& CAudioBufferAlias::operator=(const CAudioBufferAlias& other) {
  len = other.len;
  nStreams = other.nStreams;
  data[0] = other.data[0];
  data[1] = other.data[1];
  return *this;
}

// The base destructor runs next and frees any stream still set, so the pointers must be null by
// then.
CAudioBufferAlias::~CAudioBufferAlias() {
  // The streams belong to the aliased buffer.
  data[0] = data[1] = nullptr;
}
