#include "tools/qmbuild/common/racer_sheets.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/common/racer_colours.h"
#include "tools/qmbuild/font_writer.h"
#include "tools/qmbuild/frontend/pictures.h"
#include "tools/qmbuild/graphics_file_writer.h"

namespace qmbuild::sheets {
namespace {

constexpr float kPi = 3.14159265f;

// Palette slots shared by every sheet.
enum Slot : uint8_t {
  kMain,      // the rider's or bike's colour
  kMainDark,  // a shade of it
  kWhite,
  kInk,     // near black
  kFigure,  // the number's colour: whichever of white and ink stands out on the main colour
  kSilver,
  kGrey,
  kGreyLight,
  kTyre,
  kKnob,
  kLens,
  kTrim,  // the second colour: white on a dark main colour, ink on a light one
  kSlots
};

GfxColour rgb(int r, int g, int b) {
  return {static_cast<uint8_t>(std::clamp(r, 0, 255)), static_cast<uint8_t>(std::clamp(g, 0, 255)),
          static_cast<uint8_t>(std::clamp(b, 0, 255)), 255};
}

bool light(GfxColour c) { return darkFiguresOn(c); }

std::vector<GfxColour> paletteFor(GfxColour main) {
  std::vector<GfxColour> p(kSlots);
  p[kMain] = main;
  p[kMainDark] = rgb(main.r * 3 / 5, main.g * 3 / 5, main.b * 3 / 5);
  p[kWhite] = rgb(238, 238, 238);
  p[kInk] = rgb(22, 22, 26);
  p[kFigure] = light(main) ? p[kInk] : p[kWhite];
  p[kSilver] = rgb(180, 182, 190);
  p[kGrey] = rgb(62, 62, 68);
  p[kGreyLight] = rgb(110, 110, 118);
  p[kTyre] = rgb(26, 26, 26);
  p[kKnob] = rgb(52, 50, 48);
  p[kLens] = rgb(250, 140, 30);
  p[kTrim] = light(main) ? rgb(20, 28, 44) : p[kWhite];
  return p;
}

// One sheet being painted: a square of palette indices.
class Sheet {
 public:
  explicit Sheet(uint32_t side) : n_(side), px_(size_t{side} * side, kInk) {}

  // Every pixel of `r` (and of the part of the sheet it covers) whose centre, in the rectangle's own
  // 0-1 coordinates, `colour` gives a slot for (-1: leave it).
  void paint(UvRect r, const std::function<int(float, float)>& colour) {
    const auto lo = [this](float f) { return static_cast<int>(std::lround(f * static_cast<float>(n_))); };
    const int x0 = lo(r.s0), x1 = lo(r.s1), y0 = lo(r.t0), y1 = lo(r.t1);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const float u = (static_cast<float>(x - x0) + 0.5f) / static_cast<float>(x1 - x0);
        const float v = (static_cast<float>(y - y0) + 0.5f) / static_cast<float>(y1 - y0);
        const int c = colour(u, v);
        if (c >= 0) px_[static_cast<size_t>(y) * n_ + static_cast<size_t>(x)] = static_cast<uint8_t>(c);
      }
  }
  void solid(UvRect r, uint8_t c) {
    paint(r, [c](float, float) { return c; });
  }

  // `text` centred on (cx, cy) of rectangle `r` (its 0-1 coordinates), `height` of the rectangle's
  // height tall, in slot `c`, ringed one pixel in slot `ring` (-1: none).
  bool text(UvRect r, const std::string& text, float cx, float cy, float height, uint8_t c, int ring,
            std::string* error) {
    const float rh = (r.t1 - r.t0) * static_cast<float>(n_), rw = (r.s1 - r.s0) * static_cast<float>(n_);
    const auto px = static_cast<uint32_t>(std::max(6.0f, std::round(height * rh)));
    FontText t;
    if (!fontRenderText("DejaVuSans-Bold.ttf", px, px, text, t, error)) return false;
    const int ox = static_cast<int>(std::lround(r.s0 * static_cast<float>(n_) + cx * rw - static_cast<float>(t.width) / 2));
    const int oy =
        static_cast<int>(std::lround(r.t0 * static_cast<float>(n_) + cy * rh - static_cast<float>(t.height) / 2));
    const auto covered = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < static_cast<int>(t.width) && y < static_cast<int>(t.height) &&
             t.coverage[static_cast<size_t>(y) * t.width + static_cast<size_t>(x)] >= 110;
    };
    for (int y = -1; y <= static_cast<int>(t.height); ++y)
      for (int x = -1; x <= static_cast<int>(t.width); ++x) {
        int slot = -1;
        if (covered(x, y)) {
          slot = c;
        } else if (ring >= 0) {
          for (int dy = -1; dy <= 1 && slot < 0; ++dy)
            for (int dx = -1; dx <= 1 && slot < 0; ++dx)
              if (covered(x + dx, y + dy)) slot = ring;
        }
        if (slot >= 0) set(ox + x, oy + y, static_cast<uint8_t>(slot));
      }
    return true;
  }

  SheetPicture picture(std::vector<GfxColour> palette) const { return {n_, px_, std::move(palette)}; }

 private:
  void set(int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < static_cast<int>(n_) && y < static_cast<int>(n_))
      px_[static_cast<size_t>(y) * n_ + static_cast<size_t>(x)] = c;
  }
  uint32_t n_;
  std::vector<uint8_t> px_;
};

GfxColour fromHue(const std::array<uint8_t, 3>& h) { return {h[0], h[1], h[2], 255}; }

// A frame of width `w` (0-1 of the smaller side) round a rectangle.
bool framed(float u, float v, float w, float aspect) { return u < w / aspect || u > 1 - w / aspect || v < w || v > 1 - w; }

// --- Bike ------------------------------------------------------------------------------------------

bool paintBike(Sheet& s, uint32_t bike, std::string* error) {
  const std::string number = std::to_string(bike + 1);
  // The front plate: the number big on the main colour inside an ink frame.
  s.paint(kPlate, [](float u, float v) { return framed(u, v, 0.08f, 2.0f) ? kInk : kMain; });
  if (!s.text(kPlate, number, 0.5f, 0.52f, 0.74f, kFigure, -1, error)) return false;
  // Side panels: white, the number in ink, a band of the main colour along the bottom.
  s.paint(kSidePlate, [](float u, float v) { return v > 0.82f ? kMain : framed(u, v, 0.05f, 2.0f) ? kInk : kWhite; });
  if (!s.text(kSidePlate, number, 0.5f, 0.44f, 0.62f, kInk, -1, error)) return false;
  s.paint(kBody, [](float, float v) { return v > 0.85f ? kMainDark : kMain; });
  s.paint(kGraphic, [](float u, float v) {
    const float d = v - 0.6f * u;  // a flash across the shroud
    return d > 0.25f && d < 0.45f ? kTrim : d > 0.45f ? kMainDark : kMain;
  });
  s.paint(kSeat, [](float u, float) { return std::fabs(u - 0.5f) < 0.04f ? kGreyLight : kInk; });
  // The wheel's side: the tyre's sidewall, the rim, 12 spokes and the hub.
  s.paint(kRim, [](float u, float v) {
    const float x = 2 * u - 1, y = 2 * v - 1, r = std::sqrt(x * x + y * y);
    if (r > 0.86f) return static_cast<int>(kTyre);
    if (r > 0.76f) return static_cast<int>(kSilver);
    if (r < 0.16f) return static_cast<int>(kGreyLight);
    const float a = std::atan2(y, x) + (r - 0.16f) * 0.6f;  // tangential lacing
    const float k = a / (2 * kPi) * 12.0f;
    const float off = std::fabs(k - std::round(k)) * r;  // distance to the nearest spoke, along the arc
    return static_cast<int>(off < 0.035f ? kSilver : kInk);
  });
  // Tread: rows of knobs round the tyre (s), staggered across it (t).
  s.paint(kTread, [](float u, float v) {
    const float across = v * 4.0f, round = u * 16.0f;
    const int row = static_cast<int>(across);
    const float f = round + (row % 2 ? 0.5f : 0.0f);
    const bool knob = (f - std::floor(f)) < 0.55f && (across - static_cast<float>(row)) > 0.15f &&
                      (across - static_cast<float>(row)) < 0.85f;
    return knob ? kKnob : kTyre;
  });
  s.solid(kMetal, kSilver);
  s.paint(kEngine, [](float, float v) { return static_cast<int>(v * 8.0f) % 2 ? kGreyLight : kGrey; });
  s.paint(kChrome, [](float u, float) { return u > 0.35f && u < 0.5f ? kWhite : kSilver; });
  s.solid(kBlack, kInk);
  s.paint(kExhaust, [](float, float v) { return v > 0.8f ? kGrey : kSilver; });
  return true;
}

// --- Rider -----------------------------------------------------------------------------------------

bool paintSuit(Sheet& s, UvRect jersey, UvRect sleeve, UvRect second, UvRect dark, UvRect pants, UvRect belt,
               uint32_t rider, std::string* error) {
  // Jersey: the main colour, dark side panels under the arms, a trim yoke across the shoulders and the
  // number on the back (s a quarter on); a small one on the chest.
  s.paint(jersey, [](float u, float v) {
    const float fromSide = std::fmod(u, 0.5f);  // the sides (under the arms) at s 0 and a half
    if (fromSide < 0.06f || fromSide > 0.44f) return kMainDark;
    return v < 0.16f ? kTrim : kMain;
  });
  const std::string number = std::to_string(rider + 1);
  if (!s.text(jersey, number, 0.25f, 0.5f, 0.5f, kFigure, -1, error)) return false;
  if (!s.text(jersey, number, 0.75f, 0.45f, 0.26f, kFigure, -1, error)) return false;
  s.paint(sleeve, [](float u, float v) { return v > 0.8f ? kTrim : (u > 0.4f && u < 0.6f) ? kMainDark : kMain; });
  s.solid(second, kTrim);
  s.solid(dark, kInk);
  s.paint(pants, [](float u, float) {
    // A stripe of the trim down the outside of the leg (s 0: +u, the leg's outer side).
    const float d = std::min(u, 1.0f - u);
    return d < 0.06f ? kTrim : d < 0.1f ? kMainDark : kMain;
  });
  s.paint(belt, [](float, float v) { return v < 0.5f ? kInk : kMainDark; });
  return true;
}

void paintGear(Sheet& s, UvRect helmet, UvRect peak, UvRect goggles, UvRect glove, UvRect strap, UvRect boot,
               UvRect knee, UvRect chin) {
  // Helmet: the main colour, a trim band over the crown from front to back, dark at the rim.
  s.paint(helmet, [](float u, float v) {
    if (v > 0.88f) return kInk;
    const float fromBack = std::fabs(u - 0.25f), fromFront = std::fabs(u - 0.75f);
    if (std::min(fromBack, fromFront) < 0.05f) return kTrim;
    return kMain;
  });
  s.paint(peak, [](float u, float) { return u > 0.4f && u < 0.6f ? kMain : kTrim; });
  s.paint(goggles, [](float u, float v) { return framed(u, v, 0.18f, 1.6f) ? kInk : v < 0.4f ? kWhite : kLens; });
  s.paint(glove, [](float, float v) { return v > 0.6f ? kInk : kMain; });
  s.solid(strap, kInk);
  // Boots: white, three dark buckles, a black sole.
  s.paint(boot, [](float u, float v) {
    if (v > 0.84f) return kInk;
    const bool buckle = (v > 0.12f && v < 0.2f) || (v > 0.34f && v < 0.42f) || (v > 0.56f && v < 0.64f);
    if (buckle && u < 0.35f) return kGrey;
    return kWhite;
  });
  s.paint(knee, [](float, float v) { return v < 0.2f || v > 0.8f ? kInk : kGrey; });
  s.solid(chin, kMain);
}

UvRect inHalf(UvRect r, float at) { return {at + r.s0 / 2, r.t0, at + r.s1 / 2, r.t1}; }

}  // namespace

UvRect inset(UvRect r, float by, float side) {
  const float d = by / side;
  return {r.s0 + d, r.t0 + d, r.s1 - d, r.t1 - d};
}

UvRect combinedSuit(UvRect r) { return inHalf(r, 0.0f); }
UvRect combinedGear(UvRect r) { return inHalf(r, 0.5f); }

GfxColour SheetPicture::at(float s, float t) const {
  if (side == 0 || indices.size() != size_t{side} * side) return {0, 0, 0, 0};
  const auto cell = [this](float f) {
    return std::min(side - 1, static_cast<uint32_t>(std::clamp(f, 0.0f, 1.0f) * static_cast<float>(side)));
  };
  const uint8_t i = indices[size_t{cell(t)} * side + cell(s)];
  return i < palette.size() ? palette[i] : GfxColour{0, 0, 0, 0};
}

bool paintRiderSheet(uint32_t rider, RiderSheet sheet, uint32_t side, SheetPicture& out, std::string* error) {
  Sheet s(side);
  if (sheet != RiderSheet::kGear) {
    const auto at = [sheet](UvRect r) { return sheet == RiderSheet::kCombined ? combinedSuit(r) : r; };
    if (!paintSuit(s, at(kJersey), at(kSleeve), at(kSecond), at(kDark), at(kPants), at(kBelt), rider, error))
      return false;
  }
  if (sheet != RiderSheet::kSuit) {
    const auto at = [sheet](UvRect r) { return sheet == RiderSheet::kCombined ? combinedGear(r) : r; };
    paintGear(s, at(kHelmet), at(kPeak), at(kGoggles), at(kGlove), at(kStrap), at(kBoot), at(kKnee), at(kChin));
  }
  out = s.picture(paletteFor(fromHue(fedata::riderHue(static_cast<int>(rider)))));
  return true;
}

bool paintBikeSheet(uint32_t bike, uint32_t side, SheetPicture& out, std::string* error) {
  Sheet s(side);
  if (!paintBike(s, bike, error)) return false;
  out = s.picture(paletteFor(fromHue(fedata::bikeHue(static_cast<int>(bike)))));
  return true;
}

namespace {

bool written(const SheetPicture& p, const std::string& name, std::vector<uint8_t>& out, std::string* error) {
  GfxFileOptions options;
  options.texName = name;
  return gfxWriteIndexed(p.side, p.side, 8, p.indices, p.palette, options, out, error);
}

}  // namespace

bool riderSheet(uint32_t rider, RiderSheet sheet, uint32_t side, const std::string& name, std::vector<uint8_t>& out,
                std::string* error) {
  SheetPicture p;
  return paintRiderSheet(rider, sheet, side, p, error) && written(p, name, out, error);
}

bool bikeSheet(uint32_t bike, uint32_t side, const std::string& name, std::vector<uint8_t>& out, std::string* error) {
  SheetPicture p;
  return paintBikeSheet(bike, side, p, error) && written(p, name, out, error);
}

}  // namespace qmbuild::sheets
