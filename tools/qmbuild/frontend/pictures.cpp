/*
 * Draws the front end's sprites from simple shapes and text on a small indexed canvas, then packs
 * them with a palette of 16 colours. Each picture sets up its palette first and draws by index, so
 * the order of the palette list and the index arguments must be changed together. Shapes are
 * painted back to front, with later ones covering earlier ones. The track picture takes its shape
 * from the track's plan, and the rider picture its bars from the game's attribute table, so both
 * follow that data.
 */
#include "tools/qmbuild/frontend/pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/records/attributes.h"
#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/common/racer_colours.h"
#include "tools/qmbuild/font_writer.h"
#include "tools/qmbuild/graphics_file_writer.h"
#include "tools/qmbuild/tracks/centre_line.h"
#include "tools/qmbuild/tracks/track_kinds.h"

namespace fedata {

namespace {

// Red goes in the low byte and alpha in the top one; callers give alpha as 0 to 255 and gfxAlpha
// converts it.
uint32_t colour(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16 | uint32_t{gfxAlpha(a)} << 24;
}

// A 4-bit picture being drawn: one palette index a pixel.
class Canvas {
 public:
  // Pixels start at index 0, which the palettes below make fully transparent, so whatever is left
  // undrawn stays see-through.
  Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * size_t(h), 0) {}

  // The shapes and text below all draw through this bounds check, so they may run over the edge
  // and are simply clipped.
  void set(int x, int y, uint8_t i) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[size_t(y) * size_t(w_) + size_t(x)] = i;
  }
  // The right and bottom bounds are exclusive: 0 to 128 fills a whole 128-pixel side.
  void fill(int x0, int y0, int x1, int y1, uint8_t i) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) set(x, y, i);
  }
  // A pixel is set when its centre lies within the radius; the extra pixel around the loops makes
  // up for the truncation to int.
  void disc(double cx, double cy, double r, uint8_t i) {
    for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
      for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x)
        if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r) set(x, y, i);
  }
  // r is the outer radius and the band grows inwards from it, so a ring of radius 15 and width 5
  // covers distances 10 to 15.
  void ring(double cx, double cy, double r, double width, uint8_t i) {
    for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
      for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        if (d <= r && d >= r - width) set(x, y, i);
      }
  }
  // A line `width` pixels thick: discs along it every half pixel.
  void line(double x0, double y0, double x1, double y1, double width, uint8_t i) {
    // At least one step, so a line of no length does not divide by zero and still leaves a dot.
    const int steps = std::max(1, int(std::hypot(x1 - x0, y1 - y0) * 2));
    for (int s = 0; s <= steps; ++s) {
      const double t = double(s) / steps;
      disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, i);
    }
  }
  // Text by FreeType, its covered pixels (coverage of at least a half) in colour i.
  bool text(const std::string& s, uint32_t size, int x, int y, uint8_t i, std::string* error) {
    FontText t;
    if (!fontRenderText("DejaVuSans-Bold.ttf", size, size, s, t, error)) return false;
    for (uint32_t r = 0; r < t.height; ++r)
      for (uint32_t c = 0; c < t.width; ++c)
        if (t.coverage[size_t(r) * t.width + c] >= 128) set(x + int(c), y + int(r), i);
    return true;
  }
  // Centred on x.
  bool textCentred(const std::string& s, uint32_t size, int cx, int y, uint8_t i, std::string* error) {
    // Rendered once here just to learn the width; text() then renders it again to draw it.
    FontText t;
    if (!fontRenderText("DejaVuSans-Bold.ttf", size, size, s, t, error)) return false;
    return text(s, size, cx - int(t.width) / 2, y, i, error);
  }

  UiSprite sprite(const std::vector<uint32_t>& palette) const {
    UiSprite s;
    s.bits = 4;
    s.width = w_;
    s.height = h_;
    s.palette = palette;
    // Missing palette entries become 0, which is transparent, so a picture may list just the
    // colours it uses.
    s.palette.resize(16, 0);
    s.pixels.assign(px_.size() / 2, 0);
    // The even pixel takes the low nibble: indices 3 and 5 pack to 0x53. The pixel count has to be
    // even, or the last pixel would have no byte to go into.
    for (size_t p = 0; p < px_.size(); ++p) s.pixels[p / 2] |= uint8_t((px_[p] & 15) << ((p & 1) * 4));
    return s;
  }

 private:
  int w_, h_;
  std::vector<uint8_t> px_;
};

// The number's colour on a racer's colour, by the race models' rule: white, or near black on a light colour.
uint32_t figureOn(GfxColour hue) {
  return qmbuild::darkFiguresOn(hue) ? colour(22, 22, 26) : colour(255, 255, 255);
}

}  // namespace

std::array<uint8_t, 3> riderHue(int k) {
  const GfxColour c = qmbuild::riderColour(static_cast<uint32_t>(k));
  return {c.r, c.g, c.b};
}

std::array<uint8_t, 3> bikeHue(int k) {
  const GfxColour c = qmbuild::bikeColour(static_cast<uint32_t>(k));
  return {c.r, c.g, c.b};
}

bool barSprite(UiSprite& out, std::string*) {
  Canvas c(128, 32);
  std::vector<uint32_t> palette(16);
  // All 16 entries are the same orange and differ in alpha alone, in steps of 17 from 0 to 255, so
  // the index drawn below acts as opacity.
  for (int i = 0; i < 16; ++i) palette[size_t(i)] = colour(200, 80, 10, uint8_t(i * 17));
  for (int y = 0; y < 32; ++y) {
    // The cube keeps the band nearly solid across its height and drops it quickly at the top and
    // bottom rows.
    const double ay = 1.0 - std::pow(std::abs(y + 0.5 - 16.0) / 16.0, 3.0);
    for (int x = 0; x < 128; ++x) {
      // Opacity rises over the 24 pixels next to each end. In a middle row, x = 11 gives 11.5 /
      // 24, or about 0.48, and so index 7.
      const double edge = std::min(x + 0.5, 128 - x - 0.5) / 24.0;
      const double ax = std::min(1.0, edge);
      c.set(x, y, uint8_t(std::lround(15.0 * ax * ay)));
    }
  }
  out = c.sprite(palette);
  return true;
}

bool trackSprite(const std::string& code, UiSprite& out, std::string* error) {
  const tracks::TrackKind* kind = tracks::trackKindOf(code);
  if (kind == nullptr) return qmbuild::fail(error, "no track has the code '" + code + "'");
  const tracks::TrackPlan& plan = tracks::trackPlan(*kind);
  if (plan.length <= 0) return qmbuild::fail(error, "track " + code + " has no plan");
  // The line's bounds, fitted into the picture's upper 100 rows with its aspect kept; z grows up the picture.
  std::vector<std::pair<double, double>> points;
  double minX = 1e30, maxX = -1e30, minZ = 1e30, maxZ = -1e30;
  const int n = 600;
  // Both ends of the line are sampled, which makes 601 points.
  for (int i = 0; i <= n; ++i) {
    double x = 0, z = 0;
    plan.line.at(plan.length * i / n, 0.0, x, z);
    points.push_back({x, z});
    minX = std::min(minX, x), maxX = std::max(maxX, x), minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
  }
  // The tighter axis decides the scale, and the floor of 1.0 avoids dividing by zero on a flat
  // extent. Bounds 200 wide and 100 deep give min(0.56, 0.88) = 0.56.
  const double scale = std::min(112.0 / std::max(1.0, maxX - minX), 88.0 / std::max(1.0, maxZ - minZ));
  // Puts the middle of the bounds at (64, 52). With z from 0 to 100 at scale 0.56, oz is 80, so z
  // = 0 lands on row 80 and z = 100 on row 24.
  const double ox = 64 - (minX + maxX) / 2 * scale, oz = 52 + (minZ + maxZ) / 2 * scale;
  auto px = [&](double x) { return ox + x * scale; };
  auto py = [&](double z) { return oz - z * scale; };

  static constexpr uint8_t kKindColour[4][3] = {{220, 170, 120}, {200, 120, 70}, {120, 200, 90}, {110, 170, 240}};
  // The mask keeps the index inside the four rows of the table.
  const uint8_t* kc = kKindColour[int(kind->type) & 3];
  std::vector<uint32_t> palette = {colour(0, 0, 0, 0),     colour(16, 24, 40),   colour(70, 90, 120),
                                   colour(kc[0], kc[1], kc[2]), colour(255, 255, 255)};
  Canvas c(128, 128);
  c.fill(0, 0, 128, 128, 1);
  c.fill(0, 0, 128, 2, 2), c.fill(0, 126, 128, 128, 2), c.fill(0, 0, 2, 128, 2), c.fill(126, 0, 128, 128, 2);
  for (size_t i = 1; i < points.size(); ++i)
    c.line(px(points[i - 1].first), py(points[i - 1].second), px(points[i].first), py(points[i].second), 3.0, 3);
  // Drawn after the line, so the start mark lies on top of it.
  c.disc(px(points[0].first), py(points[0].second), 4.0, 4);
  if (!c.textCentred(code, 20, 64, 100, 4, error)) return false;
  out = c.sprite(palette);
  return true;
}

bool riderSprite(int k, UiSprite& out, std::string* error) {
  // The race's textures for rider k take the same colour.
  const GfxColour hue = qmbuild::riderColour(static_cast<uint32_t>(k));
  std::vector<uint32_t> palette = {colour(0, 0, 0, 0),     colour(20, 28, 44),     colour(hue.r, hue.g, hue.b),
                                   colour(30, 30, 30),     colour(230, 190, 150),  figureOn(hue),
                                   colour(255, 140, 20),   colour(70, 80, 100)};
  Canvas c(128, 128);
  c.fill(0, 0, 128, 128, 1);
  // Helmet, visor, shoulders and body in the rider's colour.
  c.fill(34, 52, 94, 92, 2);
  c.disc(64, 30, 20, 2);
  // The visor goes over the helmet and the face over the visor, so these fills must stay in this
  // order.
  c.fill(50, 26, 80, 36, 3);
  c.fill(56, 28, 76, 34, 4);
  c.fill(28, 56, 38, 88, 2), c.fill(90, 56, 100, 88, 2);
  if (!c.textCentred(std::to_string(k + 1), 18, 64, 60, 5, error)) return false;
  // The rider's skills from the game's table: stability, cornering, jumping, stunt.
  const _QmRiderAttributes& a = qmRiderAttributes[k % kQmRiders];
  const int levels[4] = {a.stability, a.cornering, a.jumping, a.stunt};
  // The full-scale level of each skill, in the order of levels; a bar is full when the two are
  // equal.
  const int maxima[4] = {7, 5, 5, 5};
  for (int s = 0; s < 4; ++s) {
    const int y = 98 + s * 7;
    c.fill(10, y, 118, y + 5, 7);
    // A cornering level of 3 fills 108 * 3 / 5 = 64 of the 108 pixels. The four bars start at rows
    // 98, 105, 112 and 119, below the body and inside the picture.
    c.fill(10, y, 10 + 108 * levels[s] / maxima[s], y + 5, 6);
  }
  out = c.sprite(palette);
  return true;
}

bool bikeSprite(int k, UiSprite& out, std::string* error) {
  // The race's textures for bike k take the same colour.
  const GfxColour hue = qmbuild::bikeColour(static_cast<uint32_t>(k));
  std::vector<uint32_t> palette = {colour(0, 0, 0, 0),   colour(20, 28, 44),    colour(hue.r, hue.g, hue.b),
                                   colour(40, 40, 40),   colour(160, 160, 170), figureOn(hue)};
  Canvas c(128, 64);
  c.fill(0, 0, 128, 64, 1);
  c.ring(28, 46, 15, 5, 3), c.ring(100, 46, 15, 5, 3);
  c.disc(28, 46, 3, 4), c.disc(100, 46, 3, 4);
  c.line(28, 46, 56, 30, 3, 4);   // swing arm
  c.line(100, 46, 88, 14, 3, 4);  // forks
  // Painted after the swing arm and forks, so it hides the parts of them that cross it.
  c.fill(44, 20, 90, 32, 2);      // tank and shrouds
  c.line(40, 22, 20, 18, 4, 2);   // seat and tail
  c.fill(84, 10, 98, 16, 3);      // bars
  c.fill(50, 32, 72, 44, 3);      // engine
  // Column 67 is the middle of the tank, which spans 44 to 90; the figure's colour is chosen to
  // stand out on the tank's hue.
  if (!c.textCentred(std::to_string(k + 1), 12, 67, 20, 5, error)) return false;
  out = c.sprite(palette);
  return true;
}

bool trophySprite(UiSprite& out, std::string*) {
  std::vector<uint32_t> palette = {colour(0, 0, 0, 0), colour(250, 200, 40), colour(180, 130, 20)};
  Canvas c(32, 32);
  for (int y = 4; y < 18; ++y) {
    // The bowl loses a pixel on each side every two rows, from a half width of 11 at row 4 to 5 at
    // row 17.
    const int half = 11 - (y - 4) / 2;
    c.fill(16 - half, y, 16 + half, y + 1, 1);
  }
  // The handles share the bowl's index, so where they overlap it they merge without a seam.
  c.ring(5, 10, 5, 2, 1), c.ring(27, 10, 5, 2, 1);
  c.fill(14, 18, 18, 25, 2);
  c.fill(9, 25, 23, 29, 1);
  out = c.sprite(palette);
  return true;
}

}  // namespace fedata
