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

void VuGifEmitter::vertex(const ClipVertex& v, bool adc) {
  const uint32_t cap = strip_ ? maxPacket_ : maxPacket_ - maxPacket_ % 3;
  if (count_ == cap) {
    flush();
    if (strip_ && history_ >= 2) {  // a new tag restarts the strip: its last two vertices again, drawing nothing
      put(last_[0], true);
      put(last_[1], true);
    }
  }
  put(v, adc);
  last_[0] = last_[1];
  last_[1] = v;
  ++history_;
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
void VuGifEmitter::put(const ClipVertex& v, bool adc) {
  const float w = v.screen[3];
  const float inv = w > 0.0f ? 1.0f / w : 0.0f;
  uint8_t* out = qw(output_ + 1 + 3 * count_);
  const float st[4] = {v.st[0] * inv, v.st[1] * inv, inv, 0.0f};
  std::memcpy(out, st, 16);
  for (int k = 0; k < 4; ++k) {
    const uint32_t c = colourByte(v.rgba[k]);
    std::memcpy(out + 16 + 4 * k, &c, 4);
  }
  const uint32_t xyz[4] = {gsXyFixed4(v.screen[0] * inv), gsXyFixed4(v.screen[1] * inv), gsDepth24(v.screen[2] * inv),
                           adc ? 0x8000u : 0u};  // bit 111 of the PACKED XYZ2: ADC
  std::memcpy(out + 32, xyz, 16);
  ++count_;
}

void vuEmitClippedTriangle(VuGifEmitter& e, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
  const uint32_t oa = clipOutcode(a.clip), ob = clipOutcode(b.clip), oc = clipOutcode(c.clip);
  if ((oa & ob & oc) != 0) return;
  if ((oa | ob | oc) != 0) {
    ClipVertex poly[kClipMaxVerts];
    const int n = clipTriangle(a, b, c, poly);
    for (int i = 1; i + 1 < n; ++i) {
      e.vertex(poly[0], false);
      e.vertex(poly[i], false);
      e.vertex(poly[i + 1], false);
    }
    return;
  }
  e.vertex(a, false);
  e.vertex(b, false);
  e.vertex(c, false);
}
