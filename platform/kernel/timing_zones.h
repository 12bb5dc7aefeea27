// Timing zones: where the host's time goes while a race runs, for the
// benchmarks. A zone is marked with a scope object (TimingZoneScope) around a
// stretch of code; each zone adds up the host nanoseconds spent in it,
// exclusive of the zones opened inside it (a sound mix started from the sound
// update counts as mix, not as update). Time outside every zone is the
// caller's to work out (its own total less the zones' sum).
//
// Off by default: a scope then tests one flag and does nothing else, so the
// zones can stand in the program's paths. Only a benchmark switches them on;
// nothing the game computes reads them. One thread: the marks are made by the
// main thread only. Header only, so that physics, platform, engine and game
// code all mark zones without a library between them.
#pragma once

#include <chrono>
#include <cstdint>

enum class TimingZone : uint8_t {
  Physics,     // the physics world's step
  Ai,          // the computer riders' decisions
  Render,      // the views: culls, draws, packets, the frame's end (outside the zones below)
  Dma,         // DMA chains walked and the VIF streams fed (outside the two below)
  VuPrograms,  // the vector units' programs
  Gs,          // the graphics synthesiser drawing and copying
  Sound,       // the sound views' update and render, the remote requests
  SoundMix,    // the sound processor's mix
  Count
};
constexpr int kTimingZoneCount = static_cast<int>(TimingZone::Count);

struct TimingZoneTotals {
  uint64_t nanoseconds[kTimingZoneCount] = {};
  uint64_t entries[kTimingZoneCount] = {};
};

namespace timing_zones_detail {

constexpr int kMaxDepth = 32;

struct State {
  uint64_t (*clock)() = nullptr;  // null: the host's monotonic clock
  bool on = false;
  int depth = 0;
  TimingZone stack[kMaxDepth] = {};
  uint64_t since = 0;  // ns: when the innermost open zone was last charged
  TimingZoneTotals totals;
};

inline State state;

inline uint64_t now() {
  if (state.clock != nullptr) return state.clock();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Charges the time since the last mark to the innermost open zone.
inline void charge(uint64_t t) {
  if (state.depth > 0) state.totals.nanoseconds[static_cast<int>(state.stack[state.depth - 1])] += t - state.since;
  state.since = t;
}

}  // namespace timing_zones_detail

// Switches the zones on or off. Switching on clears the totals; scopes open at the switch
// are not counted.
inline void timingZonesEnable(bool on) {
  auto& s = timing_zones_detail::state;
  s.on = on;
  s.depth = 0;
  s.totals = {};
  s.since = timing_zones_detail::now();
}

// The totals since the zones were switched on (all zero while off).
inline TimingZoneTotals timingZoneTotals() { return timing_zones_detail::state.totals; }

// Replaces the clock (ns) for tests; null restores the host's.
inline void timingZonesSetClock(uint64_t (*clock)()) { timing_zones_detail::state.clock = clock; }

// Marks the enclosing block as `zone`.
class TimingZoneScope {
 public:
  explicit TimingZoneScope(TimingZone zone) {
    auto& s = timing_zones_detail::state;
    if (!s.on || s.depth >= timing_zones_detail::kMaxDepth) return;
    timing_zones_detail::charge(timing_zones_detail::now());
    s.stack[s.depth++] = zone;
    ++s.totals.entries[static_cast<int>(zone)];
    depth_ = s.depth;
  }
  ~TimingZoneScope() {
    auto& s = timing_zones_detail::state;
    // A scope opened before the zones were switched off or on again counts no more.
    if (depth_ == 0 || !s.on || s.depth != depth_) return;
    timing_zones_detail::charge(timing_zones_detail::now());
    --s.depth;
  }
  TimingZoneScope(const TimingZoneScope&) = delete;
  TimingZoneScope& operator=(const TimingZoneScope&) = delete;

 private:
  int depth_ = 0;  // the stack's depth with this zone on top; 0: not counted
};
