// The sink of a windowed run: the mix goes to the host back end's sound
// device (platform/host), and on to a second sink when one is set (the WAV
// file of --wav), so recording and listening see the same frames.
//
// The device side keeps at most four blanks queued and drops the backlog
// after a stall (platform/host/audio_queue.h); the second sink gets every
// frame. Main thread only, like every sink.
#pragma once

#include "platform/spu/sink.h"

class DeviceSink final : public AudioSink {
 public:
  // The sink that also gets every frame (the caller keeps it); null: none.
  void setNext(AudioSink* next) { next_ = next; }
  AudioSink* next() const { return next_; }
  void write(const int16_t* samples, int frames) override;

 private:
  AudioSink* next_ = nullptr;
};
