// Not a timing: one computer rider's bike at full throttle over a freestyle
// kicker onto a built landing knoll, for a sweep of run-ins (so of take-off
// speeds), on a bike rig's own ground: what a park's big jump would give
// before any world is built around it. The ground, along +x: a plateau
// `rise` above the run-out, the run-in, a face LIP_M high (2.5 m) whose
// slope grows over its first half to LIP_DEG at the lip (30 degrees), a deck
// `deck` long at the lip's height,
// the knoll's down slope at `angle`, a curve over `foot` whose slope eases
// evenly to nothing, then the flat run-out.
//
//   knoll_jump [ANGLE_DEG DECK_M FOOT_M RISE_M LIP_M LIP_DEG]   (default 40 20 20 40 2.5 30)
//
// For each run-in it prints the take-off speed and upward speed, the air
// from take-off to the first touchdown (ticks of 1/60 s) and as the award
// judge (CStats) measures it, where the bike came down (past the knoll's top
// and below the lip: on the deck, the slope, the curve or the run-out) and
// the crashes that followed before the bike had run 80 m past the curve.
// There is no take-off help here: the ground carries no jump codes and no
// ramp pairs, as for a rider slower than the help's threshold.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/base/device_table.h"
#include "rigs/game/ai_race_rig.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBase = 500.0;    // the run-out's height
constexpr double kStart = 3000.0;  // where the bike starts, on the plateau

struct Knoll {
  double angle, deck, foot, rise;  // radians; units
  double faceHeight = 250.0;       // units
  double lipDegrees = 30.0;        // the face's angle at the lip
  double runIn = 0.0;
  double face0() const { return kStart + runIn; }
  double faceLength() const { return faceHeight / std::tan(lipDegrees * kPi / 180.0) / 0.75; }
  double lip() const { return face0() + faceLength(); }
  double top() const { return lip() + deck; }
  double lipHeight() const { return kBase + rise + faceHeight; }
  // Where the straight slope ends and the curve starts, and the curve's end.
  double slopeEnd() const { return top() + (rise + faceHeight - std::tan(angle) * foot / 2.0) / std::tan(angle); }
  double curveEnd() const { return slopeEnd() + foot; }
  double height(double x) const {
    const double plateau = kBase + rise, t = std::tan(angle);
    if (x < face0()) return plateau;
    if (x < lip()) {
      // The slope grows evenly over the face's first half, then holds to the lip.
      const double u = (x - face0()) / faceLength(), k = faceHeight / 0.75;
      return plateau + (u < 0.5 ? k * u * u : k * (u - 0.25));
    }
    if (x < top()) return lipHeight();
    if (x < slopeEnd()) return lipHeight() - (x - top()) * t;
    if (x < curveEnd()) {
      const double d = x - slopeEnd();
      return lipHeight() - (slopeEnd() - top()) * t - t * (d - d * d / (2.0 * foot));
    }
    return kBase;
  }
  const char* part(double x) const {
    return x < top() ? "deck" : x < slopeEnd() ? "slope" : x < curveEnd() ? "curve" : "run-out";
  }
};

void ride(const Knoll& k) {
  WorldBuilder b(4, 128, 80.0f);
  b.ground([k](double x, double) { return k.height(x); });
  b.fill(uint8_t(hardpack));
  bike_test::BikeRig rig(std::move(b), TRACKTYPE_FREESTYLE);
  bike_test::RacerSetup cpu;
  cpu.cpu = true;
  PhysBike* bike = rig.addBike(cpu);
  const qmVector3d start(float(kStart), 0.0f, 30000.0f), ahead(1.0f, 0.0f, 0.0f);
  bike->setStartPos(start, ahead);
  rig.ride(1);
  bike->setStartPos(start, ahead);
  rig.ride(30);
  bike->startRace = 1;
  int takeOff = -1, touchdown = -1, crashes = 0;
  float speed = 0.0f, up = 0.0f;
  double downX = 0.0, downY = 0.0;
  uint8_t wasInAir = 0;
  uint32_t wasCrash = 0;
  for (int tick = 0; tick < 60 * 40 && bike->position.x < k.curveEnd() + 8000.0; ++tick) {
    rig.ride(1, bike_test::bit(BIKEACTION_ACCEL), bike_test::parms(100));
    if (bike->inAir && !wasInAir && takeOff < 0) {
      takeOff = tick;
      speed = bike->linearVelocityMag;
      up = -bike->linearVelocity.y;  // world y grows downward
    } else if (!bike->inAir && wasInAir && touchdown < 0) {
      touchdown = tick;
      downX = bike->position.x;
      downY = k.lipHeight() + bike->position.y;  // below the lip
    }
    wasInAir = bike->inAir;
    if (bike->crashState != 0 && wasCrash == 0) ++crashes;
    wasCrash = bike->crashState;
  }
  std::printf(
      "  run-in %3.0f m: take-off %.1f m/s (%.1f up), air %.2f s, judged %.2f s, down %.1f m past the top and %.1f m "
      "below the lip (%s), crashes %d\n",
      k.runIn / 100.0, speed, up, touchdown > takeOff ? (touchdown - takeOff) / 60.0 : 0.0,
      double(bike->bikeStats.biggestAirTime), (downX - k.top()) / 100.0, downY / 100.0, k.part(downX), crashes);
}

}  // namespace

int main(int argc, char** argv) {
  x_Init();
  Knoll k;
  k.angle = (argc > 1 ? std::atof(argv[1]) : 40.0) * kPi / 180.0;
  k.deck = (argc > 2 ? std::atof(argv[2]) : 20.0) * 100.0;
  k.foot = (argc > 3 ? std::atof(argv[3]) : 20.0) * 100.0;
  k.rise = (argc > 4 ? std::atof(argv[4]) : 40.0) * 100.0;
  k.faceHeight = (argc > 5 ? std::atof(argv[5]) : 2.5) * 100.0;
  k.lipDegrees = argc > 6 ? std::atof(argv[6]) : 30.0;
  std::printf(
      "knoll %.0f degrees, deck %.0f m, curve %.0f m, lip %.1f m above the run-out, face %.1f m to a %.0f degree lip\n",
      k.angle * 180.0 / kPi, k.deck / 100.0, k.foot / 100.0, (k.rise + k.faceHeight) / 100.0, k.faceHeight / 100.0,
      k.lipDegrees);
  for (const double runIn : {10.0, 15.0, 20.0, 25.0, 30.0, 35.0, 45.0, 60.0}) {
    k.runIn = runIn * 100.0;
    ride(k);
  }
  return 0;
}
