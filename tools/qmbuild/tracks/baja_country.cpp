#include "tools/qmbuild/tracks/baja_country.h"

#include <algorithm>
#include <cmath>

namespace tracks {

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

std::vector<std::pair<double, double>> bajaLoop(LayoutRandom& random) {
  const double down = random.range(0.75, 0.95), left = random.range(0.6, 0.95), right = random.range(0.7, 0.95);
  std::vector<std::pair<double, double>> unit = {{-left, -down}, {right, -down}};
  // Up the right side to the hairpin's tip, leaning in or out a little.
  const double tipX = std::clamp(right + random.range(-0.15, 0.05), -1.0, 1.0), tipZ = random.range(0.65, 0.95);
  unit.push_back({tipX, tipZ});
  // Back down and in from the tip: 120-134 degrees from the climbing leg's heading, so that the legs part fast.
  const double climb = std::atan2(tipZ + down, tipX - right);
  const double back = climb + random.range(120.0, 134.0) * kPi / 180.0;
  const double leg = random.range(0.75, 1.05);
  const double footX = tipX + leg * std::cos(back), footZ = tipZ + leg * std::sin(back);
  unit.push_back({footX, footZ});
  // Out across the top to the left (a right-hander at the foot), then two sweepers down the left side.
  unit.push_back({std::min(footX - 0.35, random.range(-0.6, -0.15)), random.range(0.7, 0.97)});
  unit.push_back({-random.range(0.85, 1.0), random.range(-0.05, 0.45)});
  return unit;
}

}  // namespace tracks
