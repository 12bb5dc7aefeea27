/*
 * Hands each block to the host device, then to the next sink.
 */
#include "platform/spu/device_sink.h"

#include "platform/host/host_backend.h"

void DeviceSink::write(const int16_t* samples, int frames) {
  hostBackend()->queueAudio(samples, frames);
  if (next_ != nullptr) next_->write(samples, frames);
}
