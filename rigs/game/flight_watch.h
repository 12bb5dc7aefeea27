// FlightWatch: a racer's flights as the bike's own airborne flag shows them,
// for the race benches. A flight runs from the update the bike's inAir flag
// rises to the one it falls. A bike that crashes in the air keeps the flag
// until it is put back and touches down, so such a flight's span is the
// crash and the recovery, not air: it is reported as crashed, and the award
// judge (CStats) records nothing for it either.
#pragma once

#include <cstdint>
#include <optional>

namespace ai_test {

struct Flight {
  uint32_t takeOff = 0, touchDown = 0;  // ticks
  bool crashed = false;                 // the racer crashed between the two
};

class FlightWatch {
 public:
  // One update's state; the flight that ends at it, if one does.
  std::optional<Flight> step(bool inAir, bool crashing, uint32_t tick) {
    std::optional<Flight> ended;
    if (inAir && !flying_) {
      flying_ = true;
      current_ = Flight{tick, tick, crashing};
    } else if (flying_) {
      if (crashing) current_.crashed = true;
      if (!inAir) {
        flying_ = false;
        current_.touchDown = tick;
        ended = current_;
      }
    }
    return ended;
  }

 private:
  bool flying_ = false;
  Flight current_;
};

}  // namespace ai_test
