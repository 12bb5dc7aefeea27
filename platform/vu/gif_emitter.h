// The GIF output of the VU1 programs that draw textured triangles (the
// geometry and terrain programs): vertices as PACKED ST, RGBAQ, XYZ2
// quadwords after a tag at the output area, kicked a packet at a time, and
// triangles clipped against the frustum sent as fans.
//
// A program that sends a vertex in more than one triangle (a strip sent as a
// list, a triangle's neighbours) packs it once (VuEmitVertex::gif) and hands the
// emitter the packed quadwords each time.
#pragma once

#include <cstdint>

#include "platform/vu/clip.h"

// A vertex's three quadwords as a PACKED loop carries them: ST (s/w, t/w,
// 1/w, 0), RGBAQ (four colour words of 0..255) and XYZ2 (x, y in 12.4 fixed
// point, z, and word 3, whose bit 15 is ADC: clear here).
struct GifVertex {
  uint32_t w[12];
};

GifVertex vuGifVertex(const ClipVertex& v);

// A vertex with its outcode (clipOutcode of clip) and its packed form, made
// when it is first sent (many vertices of a batch lie in triangles culled
// whole and are never sent).
struct VuEmitVertex {
  ClipVertex v;
  uint32_t outcode;
  mutable bool packed;
  mutable GifVertex packedForm;

  const GifVertex& gif() const {
    if (!packed) {
      packedForm = vuGifVertex(v);
      packed = true;
    }
    return packedForm;
  }
};

// `withOutcode`: clip holds a position to test (else outcode is 0 and clip is not read).
inline void vuEmitVertexSet(VuEmitVertex& out, const ClipVertex& v, bool withOutcode) {
  out.v = v;
  out.outcode = withOutcode ? clipOutcode(v.clip) : 0;
  out.packed = false;
}

// With `cull`, a triangle of a list or strip whose vertices' box holds no
// pixel centre of the scissor (gsDrawBounds, asked at each begin: nothing
// else reaches the GS while a program runs) is not sent: the GS would drop
// it at its kick, having drawn nothing, so off-screen geometry and
// triangles smaller than a pixel between its centres cost no GIF packet, no
// kick and no draw. A strip goes on past such triangles by sending the
// vertices it left out before the next drawn one, as far back as the two
// that one needs, with ADC. The pictures are the same, from fewer vertices
// (for a strip, one fewer for each triangle left out past the second in a
// row).
class VuGifEmitter {
 public:
  // `data`: VU1 data memory of `qwords` quadwords; packets are built from quadword `output` to its end.
  VuGifEmitter(uint8_t* data, uint32_t qwords, uint32_t output, bool cull = false);
  ~VuGifEmitter() { flush(); }
  VuGifEmitter(const VuGifEmitter&) = delete;
  VuGifEmitter& operator=(const VuGifEmitter&) = delete;

  // Starts a run of primitive `prim` (the GIF tag's PRIM bits); `strip`: a strip, else a list.
  void begin(uint64_t prim, bool strip);
  // One vertex; adc: it adds no primitive (a strip's dropped triangle).
  void vertex(const GifVertex& v, bool adc);
  // The same packed here, for a vertex sent once (a strip sent whole).
  void vertex(const ClipVertex& v, bool adc);
  // Kicks what is built (nothing when empty).
  void flush();

 private:
  uint8_t* qw(uint32_t a) const { return data_ + 16 * (a < qwords_ ? a : a % qwords_); }
  uint32_t cap() const { return strip_ ? maxPacket_ : maxPacket_ - maxPacket_ % 3; }
  void restart();
  void put(const GifVertex& v, bool adc);
  void send(const GifVertex& v, bool adc);
  bool outside(const GifVertex& a, const GifVertex& b, const GifVertex& c) const;
  void cullVertex(const GifVertex& v, bool adc);

  uint8_t* data_;
  uint32_t qwords_;
  uint32_t output_;
  uint32_t maxPacket_;
  uint64_t prim_ = 0;
  bool strip_ = false;
  uint32_t count_ = 0;
  uint32_t history_ = 0;  // vertices since begin
  // Culling: whether it is on for this run and the bounds; the last two
  // vertices given (received_ counts them since begin) and the first given
  // after the last one sent.
  bool cull_;
  bool culling_ = false;
  int32_t x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
  GifVertex given_[2];
  uint32_t received_ = 0, unsentFrom_ = 0;
};

// A list triangle against the frustum: nothing when wholly outside one plane,
// as it stands when wholly inside, else the clipped polygon as a fan.
void vuEmitClippedTriangle(VuGifEmitter& e, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c);
// The same for vertices packed beforehand (outcodes made from their clip positions).
void vuEmitClippedTriangle(VuGifEmitter& e, const VuEmitVertex& a, const VuEmitVertex& b, const VuEmitVertex& c);
