#include "tools/qmbuild/sound/envelope_map.h"

#include <algorithm>
#include <cstring>
#include <map>

const std::vector<EnvelopeCurve>& defaultEnvelopeCurves() {
  static const std::vector<EnvelopeCurve> curves = {
      // Volume by distance (world units x 0.01): full close by, half at 15, silent from 80.
      {0, 1, 1.0f, {{0.0f, 1.0f}, {5.0f, 0.85f}, {15.0f, 0.5f}, {40.0f, 0.15f}, {80.0f, 0.0f}, {100000.0f, 0.0f}}},
      // Pan by lateral offset: centred ahead, fully to one side 20 units out.
      {1, 2, 0.5f, {{-100000.0f, 0.0f}, {-20.0f, 0.0f}, {0.0f, 0.5f}, {20.0f, 1.0f}, {100000.0f, 1.0f}}},
      // Front-back pan by forward offset: in front (positive) towards 0, behind towards 1.
      {2, 4, 0.5f, {{-100000.0f, 1.0f}, {-20.0f, 1.0f}, {0.0f, 0.5f}, {20.0f, 0.0f}, {100000.0f, 0.0f}}},
      // Impact volume by crash speed: a tap is quiet, a crash at 25 is full.
      {3, 1, 0.0f, {{0.0f, 0.0f}, {2.0f, 0.15f}, {10.0f, 0.6f}, {25.0f, 1.0f}, {100000.0f, 1.0f}}},
  };
  return curves;
}

std::string envelopeCurvesFault(const std::vector<EnvelopeCurve>& curves) {
  constexpr float kFar = 100000.0f;
  for (const EnvelopeCurve& c : curves) {
    const std::string name = "envelope " + std::to_string(c.outer) + "/" + std::to_string(c.inner);
    if (c.points.empty()) return name + " has no points";
    if (c.defaultValue < 0.0f || c.defaultValue > 1.0f) return name + ": its default leaves 0..1";
    float lo = c.points.front().first, hi = lo;
    for (const auto& [x, y] : c.points) {
      if (!(y >= 0.0f && y <= 1.0f)) return name + ": a point leaves 0..1";
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    // Between points the line stays inside; past them the last y holds, and before the
    // first the line from (0, default) would run on: the far points bound both sides.
    if (hi < kFar || (lo < 0.0f && lo > -kFar)) return name + ": no far point at +-100,000";
  }
  return {};
}

std::vector<uint8_t> writeEnvelopeMap(const std::vector<EnvelopeCurve>& curves) {
  std::vector<uint8_t> out;
  auto put = [&out](const auto& v) {
    const size_t at = out.size();
    out.resize(at + sizeof v);
    std::memcpy(&out[at], &v, sizeof v);
  };
  std::map<int, std::vector<const EnvelopeCurve*>> byOuter;
  for (const EnvelopeCurve& c : curves) byOuter[c.outer].push_back(&c);
  put(static_cast<uint32_t>(byOuter.size()));
  for (const auto& [outer, inners] : byOuter) {
    put(static_cast<int32_t>(outer));
    put(static_cast<uint32_t>(inners.size()));
    for (const EnvelopeCurve* c : inners) {
      put(static_cast<int32_t>(c->inner));
      put(c->defaultValue);
      put(static_cast<uint32_t>(c->points.size()));
      for (const auto& [x, y] : c->points) {
        put(x);
        put(y);
      }
    }
  }
  return out;
}
