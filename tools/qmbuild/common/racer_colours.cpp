#include "tools/qmbuild/common/racer_colours.h"

#include <cmath>

#include "game/records/attributes.h"

namespace qmbuild {
namespace {

// Ten colours far apart: red, blue, yellow, green, purple, orange, cyan, white, brown, lime.
constexpr GfxColour kHues[10] = {{230, 40, 40, 255},  {40, 120, 230, 255},  {250, 200, 30, 255}, {40, 190, 80, 255},
                                 {200, 80, 220, 255}, {250, 130, 20, 255},  {30, 200, 210, 255}, {240, 240, 240, 255},
                                 {150, 100, 60, 255}, {120, 230, 40, 255}};

}  // namespace

GfxColour riderColour(uint32_t rider) { return kHues[rider % 10]; }

GfxColour bikeColour(uint32_t bike) {
  // Spread by the bike's number and its engine class.
  const _QmBikeAttributes& a = qmBikeAttributes[bike % kQmBikes];
  return kHues[(bike * 3 + static_cast<uint32_t>(a.acceleration)) % 10];
}

bool darkFiguresOn(GfxColour colour) { return 0.299f * colour.r + 0.587f * colour.g + 0.114f * colour.b > 150.0f; }

GfxColour shadeOf(GfxColour colour, float value) {
  const auto c = [value](uint8_t x) { return static_cast<uint8_t>(std::lround(static_cast<float>(x) * value)); };
  return {c(colour.r), c(colour.g), c(colour.b), colour.a};
}

}  // namespace qmbuild
