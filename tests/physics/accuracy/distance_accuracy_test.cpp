// Distances and overlap verdicts of convex pairs against exact answers:
// 1,000 separated seeded pairs of each kind of pair, plus the overlapping
// pairs drawn on the way. Apart by more than 1e-3 of the smaller shape's
// bounding radius, the engine's distance must be within that much of the
// exact one; overlapping deeper than that, the engine must say so. Each
// failing pair is printed with its shapes and poses. Before Johnson's step
// and GJK ended on a gain relative to the distance, and before a sphere was
// measured from its centre, these pairs gave errors of up to 2.8e-2 of size
// (sphere-box), 6.8e-2 (sphere-hull), 6.0e-2 (box-hull) and 1.8e-2
// (hull-hull), and of the first 1,000 pairs of each kind called 4
// sphere-box, 5 sphere-hull and 1 hull-hull overlaps apart; now the largest
// error is 4.9e-6 of size and no verdict is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "rigs/physics/pair_cases.h"

namespace {

using accuracy::Kind;

struct KindPair {
  Kind a;
  Kind b;
  uint32_t seed;
};

constexpr int kSeparated = 1000;
constexpr double kRelative = 1e-3;

TEST(PhysAccuracy, ConvexPairsGiveTheirDistanceAndOverlapsAreCaught) {
  const KindPair table[] = {
      {Kind::Sphere, Kind::Sphere, 11u}, {Kind::Sphere, Kind::Box, 12u}, {Kind::Sphere, Kind::Hull, 13u},
      {Kind::Box, Kind::Box, 14u},       {Kind::Box, Kind::Hull, 15u},   {Kind::Hull, Kind::Hull, 16u},
      {Kind::Sphere, Kind::Plane, 17u},  {Kind::Box, Kind::Plane, 18u},  {Kind::Hull, Kind::Plane, 19u}};
  for (const KindPair& k : table) {
    SCOPED_TRACE(testing::Message() << accuracy::kindName(k.a) << "-" << accuracy::kindName(k.b) << " seed " << k.seed);
    accuracy::PairMaker maker(k.seed);
    int separated = 0;
    int overlapping = 0;
    int failures = 0;
    double worst = 0.0;
    for (int index = 0; separated < kSeparated; ++index) {
      const auto [sa, sb] = maker.pair(k.a, k.b);
      accuracy::PosedPair pair(sa, sb);
      const double exact = pair.exact().distance;
      const accuracy::Answer got = pair.engine();
      const double bound = kRelative * pair.size();
      const char* fault = nullptr;
      if (exact > bound) {
        ++separated;
        if (got.overlap) {
          fault = "called overlapping";
        } else {
          const double error = std::fabs(got.distance - exact) / pair.size();
          worst = std::max(worst, error);
          if (error > kRelative) fault = "distance off";
        }
      } else if (exact < -bound) {
        ++overlapping;
        if (!got.overlap) fault = "called separated";
      } else if (!got.overlap && std::fabs(got.distance - std::max(exact, 0.0)) > bound) {
        fault = "touching pair given a gap";
      }
      if (fault != nullptr && ++failures <= 10)
        ADD_FAILURE() << fault << ": pair " << index << ": " << pair.describe() << "; exact " << exact << ", engine "
                      << (got.overlap ? "overlap" : "gap ") << (got.overlap ? 0.0f : got.distance);
    }
    EXPECT_EQ(failures, 0);
    // The draw must hold overlapping pairs as well, or the verdicts go untested.
    EXPECT_GT(overlapping, 200);
    std::printf("%s-%s: %d separated (largest error %.2g of size), %d overlapping\n", accuracy::kindName(k.a),
                accuracy::kindName(k.b), separated, worst, overlapping);
  }
}

}  // namespace
