// The race benches' flights: a clean flight spans the airborne flag; one the
// racer crashes in is reported as crashed, however long the flag stays up.
#include "rigs/game/flight_watch.h"

#include <gtest/gtest.h>

namespace {

using ai_test::FlightWatch;

TEST(FlightWatch, ACleanFlightSpansTheAirborneFlag) {
  FlightWatch w;
  EXPECT_FALSE(w.step(false, false, 0).has_value());
  EXPECT_FALSE(w.step(true, false, 2).has_value());
  EXPECT_FALSE(w.step(true, false, 60).has_value());
  const auto f = w.step(false, false, 98);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->takeOff, 2u);
  EXPECT_EQ(f->touchDown, 98u);
  EXPECT_FALSE(f->crashed);
  EXPECT_FALSE(w.step(false, false, 100).has_value()) << "one flight, reported once";
}

TEST(FlightWatch, AFlightTheRacerCrashesInIsReportedAsCrashed) {
  // The traced case: the flag stays up through the crash and the recovery, 2.2 s in all.
  FlightWatch w;
  w.step(true, false, 10);
  w.step(true, true, 50);    // crashes in the air
  w.step(true, false, 120);  // put back, still flagged
  const auto f = w.step(false, false, 142);
  ASSERT_TRUE(f.has_value());
  EXPECT_TRUE(f->crashed);
  // The next flight starts clean.
  w.step(true, false, 200);
  const auto g = w.step(false, false, 260);
  ASSERT_TRUE(g.has_value());
  EXPECT_FALSE(g->crashed);
}

}  // namespace
