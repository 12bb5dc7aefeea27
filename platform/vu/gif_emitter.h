// The GIF output of the VU1 programs that draw textured triangles (the
// geometry and terrain programs): vertices as PACKED ST, RGBAQ, XYZ2
// quadwords after a tag at the output area, kicked a packet at a time, and
// triangles clipped against the frustum sent as fans.
#pragma once

#include <cstdint>

#include "platform/vu/clip.h"

class VuGifEmitter {
 public:
  // `data`: VU1 data memory of `qwords` quadwords; packets are built from quadword `output` to its end.
  VuGifEmitter(uint8_t* data, uint32_t qwords, uint32_t output);
  ~VuGifEmitter() { flush(); }
  VuGifEmitter(const VuGifEmitter&) = delete;
  VuGifEmitter& operator=(const VuGifEmitter&) = delete;

  // Starts a run of primitive `prim` (the GIF tag's PRIM bits); `strip`: a strip, else a list.
  void begin(uint64_t prim, bool strip);
  // One vertex; adc: it adds no primitive (a strip's dropped triangle).
  void vertex(const ClipVertex& v, bool adc);
  // Kicks what is built (nothing when empty).
  void flush();

 private:
  uint8_t* qw(uint32_t a) const { return data_ + 16 * (a < qwords_ ? a : a % qwords_); }
  void put(const ClipVertex& v, bool adc);

  uint8_t* data_;
  uint32_t qwords_;
  uint32_t output_;
  uint32_t maxPacket_;
  uint64_t prim_ = 0;
  bool strip_ = false;
  uint32_t count_ = 0;
  uint32_t history_ = 0;
  ClipVertex last_[2]{};
};

// A list triangle against the frustum: nothing when wholly outside one plane,
// as it stands when wholly inside, else the clipped polygon as a fan.
void vuEmitClippedTriangle(VuGifEmitter& e, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c);
