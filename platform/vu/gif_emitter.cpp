#include "platform/vu/gif_emitter.h"

#include <cstring>

#include "platform/vu/gs_xyz.h"
#include "platform/vu/vu.h"

namespace {

constexpr uint64_t kTagRegs = 0x512;  // ST, RGBAQ, XYZ2

uint32_t colourByte(float c) {
  if (!(c > 0.0f)) return 0;
  return c >= 255.0f ? 255 : static_cast<uint32_t>(static_cast<int32_t>(c));
}

}  // namespace

VuGifEmitter::VuGifEmitter(uint8_t* data, uint32_t qwords, uint32_t output)
    : data_(data), qwords_(qwords), output_(output), maxPacket_((kVu1DataQwords - output - 1) / 3) {}

void VuGifEmitter::begin(uint64_t prim, bool strip) {
  flush();
  prim_ = prim;
  strip_ = strip;
  history_ = 0;
}

void VuGifEmitter::vertex(const GifVertex& v, bool adc) {
  if (count_ == cap()) restart();
  put(v, adc);
  ++history_;
}

void VuGifEmitter::vertex(const ClipVertex& v, bool adc) {
  if (count_ == cap()) restart();
  put(vuGifVertex(v), adc);
  ++history_;
}

// A full packet is kicked; a strip goes on in a new tag that sends its last
// two vertices again, drawing nothing. They are read back from the packet
// (ADC is set on them again either way), so no vertex is kept aside.
void VuGifEmitter::restart() {
  const bool again = strip_ && history_ >= 2;
  GifVertex last[2];
  if (again) {
    std::memcpy(last[0].w, qw(output_ + 1 + 3 * (count_ - 2)), sizeof last[0].w);
    std::memcpy(last[1].w, qw(output_ + 1 + 3 * (count_ - 1)), sizeof last[1].w);
  }
  flush();
  if (again) {
    put(last[0], true);
    put(last[1], true);
  }
}

void VuGifEmitter::flush() {
  if (count_ == 0) return;
  // PACKED, EOP, PRE with the primitive, three registers.
  const uint64_t tag[2] = {(count_ & 0x7FFFu) | 1ull << 15 | 1ull << 46 | (prim_ & 0x7FF) << 47 | 3ull << 60, kTagRegs};
  std::memcpy(qw(output_), tag, 16);
  vu1XgKick(output_);
  count_ = 0;
}

// Written into the output area (the three quadwords never wrap: the packet ends first).
void VuGifEmitter::put(const GifVertex& v, bool adc) {
  uint8_t* out = qw(output_ + 1 + 3 * count_);
  std::memcpy(out, v.w, sizeof v.w);
  if (adc) {
    const uint32_t word = v.w[11] | 0x8000u;  // bit 111 of the PACKED XYZ2: ADC
    std::memcpy(out + 44, &word, 4);
  }
  ++count_;
}

// Written sixteen bytes at a time: the emitter copies the vertex into its
// packet right after, and a wide load of bytes just stored a word at a time
// waits until those stores reach the cache.
GifVertex vuGifVertex(const ClipVertex& v) {
  using Floats4 = float __attribute__((vector_size(16)));
  using Words4 = uint32_t __attribute__((vector_size(16)));
  const float w = v.screen[3];
  const float inv = w > 0.0f ? 1.0f / w : 0.0f;
  const Floats4 st{v.st[0] * inv, v.st[1] * inv, inv, 0.0f};
  const Words4 rgba{colourByte(v.rgba[0]), colourByte(v.rgba[1]), colourByte(v.rgba[2]), colourByte(v.rgba[3])};
  const Words4 xyz{gsXyFixed4(v.screen[0] * inv), gsXyFixed4(v.screen[1] * inv), gsDepth24(v.screen[2] * inv), 0};
  GifVertex g;
  std::memcpy(g.w, &st, 16);
  std::memcpy(g.w + 4, &rgba, 16);
  std::memcpy(g.w + 8, &xyz, 16);
  return g;
}

namespace {

// A triangle that crosses a plane: the clipped polygon as a fan, each of its vertices packed once.
void emitClippedFan(VuGifEmitter& e, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
  ClipVertex poly[kClipMaxVerts];
  const int n = clipTriangle(a, b, c, poly);
  GifVertex g[kClipMaxVerts];
  for (int i = 0; i < n; ++i) g[i] = vuGifVertex(poly[i]);
  for (int i = 1; i + 1 < n; ++i) {
    e.vertex(g[0], false);
    e.vertex(g[i], false);
    e.vertex(g[i + 1], false);
  }
}

}  // namespace

void vuEmitClippedTriangle(VuGifEmitter& e, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
  const uint32_t oa = clipOutcode(a.clip), ob = clipOutcode(b.clip), oc = clipOutcode(c.clip);
  if ((oa & ob & oc) != 0) return;
  if ((oa | ob | oc) != 0) {
    emitClippedFan(e, a, b, c);
    return;
  }
  e.vertex(a, false);
  e.vertex(b, false);
  e.vertex(c, false);
}

void vuEmitClippedTriangle(VuGifEmitter& e, const VuEmitVertex& a, const VuEmitVertex& b, const VuEmitVertex& c) {
  const uint32_t oa = a.outcode, ob = b.outcode, oc = c.outcode;
  if ((oa & ob & oc) != 0) return;
  if ((oa | ob | oc) != 0) {
    emitClippedFan(e, a.v, b.v, c.v);
    return;
  }
  e.vertex(a.gif(), false);
  e.vertex(b.gif(), false);
  e.vertex(c.gif(), false);
}
