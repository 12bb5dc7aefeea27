#include "tools/qmbuild/common/race_images.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/font_writer.h"
#include "tools/qmbuild/graphics_file_writer.h"

namespace qmbuild {
namespace {

constexpr float kPi = 3.14159265f;
constexpr const char* kFace = "DejaVuSans-Bold.ttf";

struct Rgba {
  float r, g, b, a;  // 0-1
};

constexpr Rgba kWhite{1, 1, 1, 1}, kBlack{0, 0, 0, 1}, kYellow{1, 0.86f, 0, 1}, kAmber{1, 0.55f, 0, 1},
    kGreen{0.2f, 0.95f, 0.25f, 1}, kRed{0.95f, 0.15f, 0.1f, 1}, kBlue{0.2f, 0.6f, 1, 1}, kGrey{0.55f, 0.55f, 0.55f, 1};

Rgba withAlpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }

// A picture built by painting shapes and text over transparency ("over" blending, straight alpha).
class Canvas {
 public:
  Canvas(uint32_t w, uint32_t h) : w_(w), h_(h), px_(size_t{w} * h, Rgba{0, 0, 0, 0}) {}
  uint32_t width() const { return w_; }
  uint32_t height() const { return h_; }

  void blend(int x, int y, Rgba c, float cover) {
    if (x < 0 || y < 0 || x >= static_cast<int>(w_) || y >= static_cast<int>(h_)) return;
    const float a = std::clamp(c.a * cover, 0.0f, 1.0f);
    if (a <= 0) return;
    Rgba& d = px_[static_cast<size_t>(y) * w_ + static_cast<size_t>(x)];
    const float out = a + d.a * (1 - a);
    const auto mix = [&](float s, float t) { return (s * a + t * d.a * (1 - a)) / out; };
    d = {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), out};
  }

  // Pixels whose centres lie in [x0, x1) x [y0, y1).
  void rect(float x0, float y0, float x1, float y1, Rgba c) {
    for (int y = 0; y < static_cast<int>(h_); ++y)
      for (int x = 0; x < static_cast<int>(w_); ++x) {
        const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
        if (cx >= x0 && cx < x1 && cy >= y0 && cy < y1) blend(x, y, c, 1);
      }
  }
  void frame(float x0, float y0, float x1, float y1, float t, Rgba c) {
    rect(x0, y0, x1, y0 + t, c);
    rect(x0, y1 - t, x1, y1, c);
    rect(x0, y0 + t, x0 + t, y1 - t, c);
    rect(x1 - t, y0 + t, x1, y1 - t, c);
  }
  // A ring between radii r0 and r1 (r0 0: a disc) with a one-pixel soft edge, between angles a0 and a1
  // (radians clockwise from up).
  void ring(float cx, float cy, float r0, float r1, Rgba c, float a0 = 0, float a1 = 2 * kPi) {
    for (int y = 0; y < static_cast<int>(h_); ++y)
      for (int x = 0; x < static_cast<int>(w_); ++x) {
        const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
        const float d = std::sqrt(dx * dx + dy * dy);
        float ang = std::atan2(dx, -dy);
        if (ang < 0) ang += 2 * kPi;
        if (ang < a0 || ang > a1) continue;
        const float cover =
            std::clamp(r1 + 0.5f - d, 0.0f, 1.0f) * (r0 > 0 ? std::clamp(d - r0 + 0.5f, 0.0f, 1.0f) : 1);
        blend(x, y, c, cover);
      }
  }
  // A triangle, by the sign of its edges at each pixel centre.
  void triangle(const float p[3][2], Rgba c) {
    const auto edge = [](const float* a, const float* b, float x, float y) {
      return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
    };
    for (int y = 0; y < static_cast<int>(h_); ++y)
      for (int x = 0; x < static_cast<int>(w_); ++x) {
        const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
        const float e0 = edge(p[0], p[1], cx, cy), e1 = edge(p[1], p[2], cx, cy), e2 = edge(p[2], p[0], cx, cy);
        if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) blend(x, y, c, 1);
      }
  }
  // Text centred on (cx, cy), or left-aligned at x = cx when `left`; a stretch above 1 widens the characters.
  bool text(const std::string& s, float cx, float cy, uint32_t size, Rgba c, std::string* error, float stretch = 1,
            bool left = false) {
    FontText t;
    const auto wide = static_cast<uint32_t>(std::lround(static_cast<float>(size) * stretch));
    if (!fontRenderText(kFace, wide, size, s, t, error)) return false;
    const int x0 = static_cast<int>(std::lround(left ? cx : cx - static_cast<float>(t.width) / 2));
    const int y0 = static_cast<int>(std::lround(cy - static_cast<float>(t.height) / 2));
    for (uint32_t y = 0; y < t.height; ++y)
      for (uint32_t x = 0; x < t.width; ++x) {
        const uint8_t k = t.coverage[size_t{y} * t.width + x];
        if (k != 0) blend(x0 + static_cast<int>(x), y0 + static_cast<int>(y), c, static_cast<float>(k) / 255.0f);
      }
    return true;
  }

  // 32 bits; a stored alpha below 8 is cut to a clear pixel.
  bool write(const char* name, std::vector<uint8_t>& out, std::string* error) const {
    std::vector<GfxColour> pixels(px_.size());
    for (size_t i = 0; i < px_.size(); ++i) {
      const Rgba& p = px_[i];
      const auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
      GfxColour g{byte(p.r), byte(p.g), byte(p.b), byte(p.a)};
      if (gfxAlpha(g.a) < 8) g = {0, 0, 0, 0};
      pixels[i] = g;
    }
    GfxFileOptions options;
    options.texName = name;
    return gfxWriteDirect(w_, h_, 32, pixels, options, out, error);
  }

 private:
  uint32_t w_, h_;
  std::vector<Rgba> px_;
};

// The dial's rectangle (138 x 150 units) as a 128 x 128 image: the speed number's right edge at x 72, its top
// at y 49; the lights sit round it.
constexpr uint32_t kDial = 128;
constexpr float kDialCx = 64, kDialCy = 66, kDialR = 58;

void dialLightArc(Canvas& c, int k, Rgba colour) {
  // Eight stunt-advantage segments across the top of the dial, left to right.
  const float a0 = -1.35f + 0.3375f * static_cast<float>(k), a1 = a0 + 0.29f;
  const float s0 = a0 < 0 ? a0 + 2 * kPi : a0, s1 = a1 < 0 ? a1 + 2 * kPi : a1;
  c.ring(kDialCx, kDialCy, kDialR - 9, kDialR - 3, colour, s0, s1);
}

bool paint(uint32_t index, Canvas& c, std::string* error) {
  if (index >= 143 && index <= 147) {  // start cards: 3, 2, 1 (cards 2, 1, 0), then go and boosted go
    static const char* const kCards[5] = {"1", "2", "3", "GO!", "BOOST!"};
    const uint32_t card = index - 143;
    // Cards 3 and 4 are drawn 192 units wide from 256 pixels: widen the text by 4/3 to keep its shape.
    const float stretch = card >= 3 ? 4.0f / 3.0f : 1.0f;
    c.rect(4, 6, static_cast<float>(c.width()) - 4, 58, withAlpha(kBlack, 0.55f));
    c.frame(4, 6, static_cast<float>(c.width()) - 4, 58, 2, card == 4 ? kGreen : kYellow);
    return c.text(kCards[card], static_cast<float>(c.width()) / 2, 32, 40, card == 4 ? kGreen : kYellow, error,
                  stretch);
  }
  if (index == 170) {  // place icon: a yellow disc with a pointer
    c.ring(16, 16, 0, 14, kYellow);
    const float p[3][2] = {{10, 8}, {24, 16}, {10, 24}};
    c.triangle(p, kBlack);
    return true;
  }
  if (index >= 172 && index <= 174) {  // pre-load lights: idle, loading, ready
    static const Rgba kLights[3] = {withAlpha(kGrey, 0.6f), kAmber, kGreen};
    c.ring(22, 104, 0, 9, kLights[index - 172]);
    c.ring(22, 104, 9, 11, kBlack);
    return c.text("PRE", 22, 119, 9, kWhite, error);
  }
  if (index == 175) {  // radar frame: a border round the map window, clear inside
    c.frame(0, 0, 128, 128, 7, withAlpha(kBlack, 0.8f));
    c.frame(1, 1, 127, 127, 2, kWhite);
    return true;
  }
  if (index == 176) {  // the speed meter's dial
    c.ring(kDialCx, kDialCy, 0, kDialR, withAlpha(kBlack, 0.6f));
    c.ring(kDialCx, kDialCy, kDialR - 2, kDialR, kWhite);
    for (int t = 0; t <= 10; ++t) {  // ticks round the lower three quarters
      const float a = 3.93f + 0.4712f * static_cast<float>(t);
      const float s = std::sin(a), co = -std::cos(a);
      for (float r = kDialR - 12; r < kDialR - 4; r += 0.5f)
        c.blend(static_cast<int>(kDialCx + r * s), static_cast<int>(kDialCy + r * co), kWhite, 1);
    }
    return c.text("KM/H", 64, 88, 11, kWhite, error);
  }
  if (index == 177 || index == 221) {  // stat boxes: labels left of the values' column
    c.rect(0, 0, 128, 128, withAlpha(kBlack, 0.5f));
    c.frame(0, 0, 128, 128, 2, withAlpha(kWhite, 0.8f));
    static const char* const kRace[6] = {"TIME", "POS", "LAP", "BEST", "LAPS", "PTS"};
    static const char* const kFree[2] = {"TIME", "SCORE"};
    const bool free = index == 221;
    for (int row = 0; row < (free ? 2 : 6); ++row) {
      const float y = (11.0f + 19.0f * static_cast<float>(row)) * 128.0f / 134.0f;
      if (!c.text(free ? kFree[row] : kRace[row], 4, y, 10, kYellow, error, 1, true)) return false;
    }
    return true;
  }
  if (index == 178) {  // black plate
    c.rect(0, 0, 128, 64, withAlpha(kBlack, 0.75f));
    c.frame(0, 0, 128, 64, 2, kGrey);
    return true;
  }
  if (index == 179) {  // pause header: the title across the top of the plate
    c.rect(0, 0, 256, 34, withAlpha(kBlack, 0.8f));
    c.rect(0, 32, 256, 34, kYellow);
    return c.text("PAUSED", 128, 16, 24, kYellow, error);
  }
  if (index == 180) {  // menu button: a highlight bar
    c.rect(2, 4, 254, 28, withAlpha(kYellow, 0.45f));
    c.frame(2, 4, 254, 28, 2, kYellow);
    return true;
  }
  if (index == 181) {  // radar arrow, pointing up
    const float p[3][2] = {{16, 2}, {29, 29}, {3, 29}};
    c.triangle(p, kRed);
    return true;
  }
  if (index >= 182 && index <= 201) {  // checkpoint blip: a ring that grows and fades over 20 frames
    const float f = static_cast<float>(index - 182) / 20.0f;
    c.ring(16, 16, 0, 4, kYellow);
    c.ring(16, 16, 4 + 10 * f, 6 + 10 * f, withAlpha(kYellow, 1 - f));
    return true;
  }
  if (index == 204) {  // result bar
    c.rect(0, 4, 256, 12, kYellow);
    c.rect(0, 6, 256, 10, kAmber);
    return true;
  }
  if (index == 205) {  // result frame over the whole view
    c.rect(0, 0, 256, 256, withAlpha(kBlack, 0.7f));
    c.frame(2, 2, 254, 254, 3, kYellow);
    return true;
  }
  if (index == 206 || index == 207) {  // track bonus: not won, won
    const bool won = index == 207;
    c.ring(32, 16, 0, 14, won ? kYellow : withAlpha(kGrey, 0.7f));
    c.ring(32, 16, 12, 14, won ? kAmber : kWhite);
    return c.text(won ? "WON" : "?", 32, 16, 11, kBlack, error);
  }
  if (index >= 208 && index <= 215) {  // stunt-advantage lights 0-7
    dialLightArc(c, static_cast<int>(index - 208), kBlue);
    return true;
  }
  if (index >= 216 && index <= 220) {  // nitro lights 0-4: bars at the dial's lower right
    const float x = 84 + 7 * static_cast<float>(index - 216);
    c.rect(x, 104, x + 5, 122, kGreen);
    if (index == 216) return c.text("N", 78, 113, 9, kGreen, error);
    return true;
  }
  return fail(error, "sub-file " + std::to_string(index) + " is not a race image");
}

}  // namespace

const std::vector<RaceImage>& raceImages() {
  static const std::vector<RaceImage> images = [] {
    std::vector<RaceImage> v = {{143, 128, 64, "start card 0: \"1\""},
                                {144, 128, 64, "start card 1: \"2\""},
                                {145, 128, 64, "start card 2: \"3\""},
                                {146, 256, 64, "start card 3: \"GO!\""},
                                {147, 256, 64, "start card 4: \"BOOST!\" (boosted start)"},
                                {170, 32, 32, "place icon"},
                                {172, kDial, kDial, "pre-load light 0 (idle)"},
                                {173, kDial, kDial, "pre-load light 1 (loading)"},
                                {174, kDial, kDial, "pre-load light 2 (ready)"},
                                {175, 128, 128, "radar frame"},
                                {176, kDial, kDial, "speed meter dial"},
                                {177, 128, 128, "stat box"},
                                {178, 128, 64, "black plate"},
                                {179, 256, 128, "pause header"},
                                {180, 256, 32, "button"},
                                {181, 32, 32, "radar arrow"}};
    for (uint32_t f = 0; f < 20; ++f) v.push_back({182 + f, 32, 32, "checkpoint blip frame"});
    v.push_back({204, 256, 16, "result bar"});
    v.push_back({205, 256, 256, "result frame"});
    v.push_back({206, 64, 32, "track bonus, not won"});
    v.push_back({207, 64, 32, "track bonus, won"});
    for (uint32_t k = 0; k < 8; ++k) v.push_back({208 + k, kDial, kDial, "stunt-advantage light"});
    for (uint32_t k = 0; k < 5; ++k) v.push_back({216 + k, kDial, kDial, "nitro light"});
    v.push_back({221, 128, 128, "freestyle stat box"});
    return v;
  }();
  return images;
}

bool raceImageBytes(uint32_t index, std::vector<uint8_t>& out, std::string* error) {
  for (const RaceImage& image : raceImages()) {
    if (image.index != index) continue;
    Canvas canvas(image.width, image.height);
    char name[16];
    std::snprintf(name, sizeof name, "race%03u", index);
    std::string reason;
    if (!paint(index, canvas, &reason) || !canvas.write(name, out, &reason))
      return fail(error, "race image " + std::to_string(index) + ": " + reason);
    return true;
  }
  return fail(error, "sub-file " + std::to_string(index) + " is not a race image");
}

}  // namespace qmbuild
