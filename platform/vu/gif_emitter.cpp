#include "platform/vu/gif_emitter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/gs/gs.h"
#include "platform/vu/vu.h"

namespace {

constexpr uint64_t kTagRegs = 0x512;  // ST, RGBAQ, XYZ2

using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = int32_t __attribute__((vector_size(16)));

// Four fields at once, each lane as a colour byte (0-255), gsXyFixed4 and
// gsDepth24 (gs_xyz.h) make one from its float: 0 for a value not above
// zero (and NaN), `cap` from `top` up, the value truncated between. Only
// values strictly between go into the conversion (the others as 0), so no
// lane converts a float it cannot take.
Ints4 clampTruncate(Floats4 f, Floats4 top, Ints4 cap) {
  const Ints4 high = f >= top;
  const Ints4 between = (f > Floats4{}) & ~high;
  const Floats4 safe = std::bit_cast<Floats4>(std::bit_cast<Ints4>(f) & between);
  return (__builtin_convertvector(safe, Ints4) & ~high) | (cap & high);
}

}  // namespace

VuGifEmitter::VuGifEmitter(uint8_t* data, uint32_t qwords, uint32_t output, bool cull)
    : data_(data), qwords_(qwords), output_(output), maxPacket_((kVu1DataQwords - output - 1) / 3), cull_(cull) {}

void VuGifEmitter::begin(uint64_t prim, bool strip) {
  flush();
  prim_ = prim;
  strip_ = strip;
  history_ = 0;
  received_ = 0;
  unsentFrom_ = 0;
  // Lists and strips of triangles: a fan's triangles share its first vertex, which this does not follow.
  const uint64_t type = prim & 7;
  culling_ = cull_ && (strip ? type == 4 : type == 3);
  if (culling_) {
    const GsDrawBounds b = gsDrawBounds(static_cast<uint32_t>(prim & 0x7FF));
    x0_ = b.x0;
    y0_ = b.y0;
    x1_ = b.x1;
    y1_ = b.y1;
  }
}

void VuGifEmitter::send(const GifVertex& v, bool adc) {
  if (count_ == cap()) restart();
  put(v, adc);
  ++history_;
}

void VuGifEmitter::vertex(const GifVertex& v, bool adc) {
  if (culling_) {
    cullVertex(v, adc);
    return;
  }
  send(v, adc);
}

void VuGifEmitter::vertex(const ClipVertex& v, bool adc) { vertex(vuGifVertex(v), adc); }

// Whether the GS would find no pixel centre of the scissor in the
// triangle's box: the vertices' X and Y as it reads them (words 8 and 9:
// 12.4, 16 bits), the centres x0_ + 16 k up to x1_ (likewise y).
bool VuGifEmitter::outside(const GifVertex& a, const GifVertex& b, const GifVertex& c) const {
  const auto none = [](int32_t p, int32_t q, int32_t r, int32_t lo, int32_t hi) {
    const int32_t least = std::min({p, q, r}) - lo, most = std::max({p, q, r}) - lo;
    // The first centre at or after the least, and the last at or before the most (a shift rounds down).
    const int32_t first = std::max((least + 15) >> 4, 0), last = std::min(most >> 4, (hi - lo) >> 4);
    return first > last;
  };
  return none(int32_t(a.w[8] & 0xFFFF), int32_t(b.w[8] & 0xFFFF), int32_t(c.w[8] & 0xFFFF), x0_, x1_) ||
         none(int32_t(a.w[9] & 0xFFFF), int32_t(b.w[9] & 0xFFFF), int32_t(c.w[9] & 0xFFFF), y0_, y1_);
}

// A list sends each triangle's three vertices once its third arrives and
// draws. A strip sends a vertex that draws after the vertices before it
// that were not sent, with ADC, as far back as the two it needs.
void VuGifEmitter::cullVertex(const GifVertex& v, bool adc) {
  const uint32_t i = received_++;
  if (!strip_) {
    if (i % 3 < 2) {
      given_[i % 3] = v;
      return;
    }
    if (adc || outside(given_[0], given_[1], v)) return;
    send(given_[0], false);
    send(given_[1], false);
    send(v, false);
    return;
  }
  if (i >= 2 && !adc && !outside(given_[0], given_[1], v)) {
    const uint32_t unsent = i - unsentFrom_;  // vertices given since the last one sent
    if (unsent >= 2) send(given_[0], true);
    if (unsent >= 1) send(given_[1], true);
    send(v, false);
    unsentFrom_ = i + 1;
  }
  given_[0] = given_[1];
  given_[1] = v;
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

// Built in vector registers and written sixteen bytes at a time: the
// emitter copies the vertex into its packet right after, and a wide load of
// bytes just stored a word at a time waits until those stores reach the
// cache. Each lane takes the scalar conversions' operations in their order
// (x and y: screen x 1/w, then x 16; z: screen x 1/w, then x 1, which
// keeps it), so the bytes are theirs.
GifVertex vuGifVertex(const ClipVertex& v) {
  const float w = v.screen[3];
  const float inv = w > 0.0f ? 1.0f / w : 0.0f;
  const Floats4 st{v.st[0] * inv, v.st[1] * inv, inv, 0.0f};
  Floats4 rgba, screen;
  std::memcpy(&rgba, v.rgba, 16);
  std::memcpy(&screen, v.screen, 16);
  const Ints4 bytes = clampTruncate(rgba, Floats4{255.0f, 255.0f, 255.0f, 255.0f}, Ints4{255, 255, 255, 255});
  // Word 3 (w x 1/w x 0) is 0 or NaN: 0 either way.
  const Floats4 fields = screen * inv * Floats4{16.0f, 16.0f, 1.0f, 0.0f};
  const Ints4 xyz =
      clampTruncate(fields, Floats4{65535.0f, 65535.0f, 16777215.0f, 1.0f}, Ints4{0xFFFF, 0xFFFF, 0xFFFFFF, 0});
  GifVertex g;
  std::memcpy(g.w, &st, 16);
  std::memcpy(g.w + 4, &bytes, 16);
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
