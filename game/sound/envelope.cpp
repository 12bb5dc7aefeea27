/*
 * Reads envelope maps from raw bytes and evaluates their curves. CEnvelopeMap::load walks the
 * nested counts and lets each CEnvelope read its own points, all moving one shared read position
 * that stops at the end of the data. Callers normally go through envelopeValue, which finds or
 * creates the envelope and evaluates it. The map owns its envelopes, so pointers from getEnvelope
 * die with clear or a new load.
 */
#include "game/sound/envelope.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/device_table.h"

// The row number is the inner key, so the order must not change: key 3 is Pitch with default 1.0.
// The min and max columns are not applied by evaluate.
const QMEnvelopeParams::Info QMEnvelopeParams::yinfo[QMEnvelopeParams::kCount] = {
    {"Wave Group", 0.0f, 20.0f, 0.0f, "wave"}, {"Volume", 0.0f, 1.0f, 0.5f, "x"},       {"Pan", 0.0f, 1.0f, 0.5f, "R"},
    {"Pitch", 0.5f, 2.0f, 1.0f, "x"},          {"Surround Pan", 0.0f, 1.0f, 0.5f, "B"},
};

float QMEnvelopeParams::defaultFor(int inner) { return inner >= 0 && inner < kCount ? yinfo[inner].def : 0.5f; }

namespace {

// Copies bytes because p need not be aligned for T. When too few are left, p does not move.
template <typename T>
bool take(const char*& p, const char* end, T& out) {
  if (end - p < static_cast<long>(sizeof(T))) return false;
  std::memcpy(&out, p, sizeof(T));
  p += sizeof(T);
  return true;
}

bool takeFloat(const char*& p, const char* end, float& out) { return take(p, end, out) && std::isfinite(out); }

}  // namespace

// Keeps x ascending, which evaluate relies on. Points of equal x stay in insertion order and form
// a step: after (1, 0.2) and (1, 0.8), inputs just below 1 approach 0.2 and input 1 starts from
// 0.8.
void CEnvelope::addPoint(float x, float y) {
  auto at = std::upper_bound(values.begin(), values.end(), x, [](float v, const auto& pt) { return v < pt.first; });
  values.insert(at, {x, y});
}

bool CEnvelope::load(const char*& p, const char* end) {
  values.clear();
  uint32_t n = 0;
  if (!takeFloat(p, end, defaultValue) || !take(p, end, n)) return false;
  // Each point is 8 bytes: a count past the end is refused before anything is reserved.
  if (n > static_cast<uint64_t>(end - p) / 8) return false;
  for (uint32_t i = 0; i < n; ++i) {
    float x, y;
    if (!takeFloat(p, end, x) || !takeFloat(p, end, y)) {
      values.clear();
      return false;
    }
    // Points may come in any order in the data, since addPoint sorts them in.
    addPoint(x, y);
  }
  return true;
}

// With default 0.5 and points (10, 1) and (20, 0), input 5 gives 0.5 + 0.5 / 10 x 5 = 0.75, input
// 15 gives 0.5 and input 25 gives 0.
float CEnvelope::evaluate(float input) const {
  if (values.empty()) return defaultValue;
  float x1 = 0.0f, y1 = defaultValue;
  for (const auto& [x2, y2] : values) {
    if (x2 > input) {
      // Happens when the first point lies at 0 and the input is negative; dividing by the zero gap
      // would fail.
      if (x2 - x1 == 0.0f) return y2;
      const float value = y1 + (y2 - y1) / (x2 - x1) * (input - x1);
      if (std::isfinite(value)) return value;
      // Points a denormal apart, or a line followed far below 0, make the slope
      // or the product overflow (inf, or inf x 0 = NaN): the fraction of the
      // way, taken first, stays finite between the points; beyond that the gap is a step.
      const float t = (input - x1) / (x2 - x1);
      const float between = y1 * (1.0f - t) + y2 * t;
      return std::isfinite(between) ? between : y2;
    }
    x1 = x2;
    y1 = y2;
  }
  return values.back().second;
}

CEnvelopeMap::~CEnvelopeMap() { clear(); }

void CEnvelopeMap::clear() {
  for (auto& [outer, inners] : data)
    for (auto& [inner, envelope] : inners) delete envelope;
  data.clear();
}

// Both loops stop at the first failed read, so a huge count cannot run on past the data.
bool CEnvelopeMap::load(const char*& p, const char* end) {
  clear();
  uint32_t outerCount = 0;
  bool ok = take(p, end, outerCount);
  for (uint32_t o = 0; ok && o < outerCount; ++o) {
    int32_t outer = 0;
    uint32_t innerCount = 0;
    ok = take(p, end, outer) && take(p, end, innerCount);
    for (uint32_t i = 0; ok && i < innerCount; ++i) {
      int32_t inner = 0;
      auto* envelope = new CEnvelope();
      ok = take(p, end, inner) && envelope->load(p, end);
      if (!ok) {
        // Not yet stored in the map, so clear would not free it.
        delete envelope;
        break;
      }
      CEnvelope*& slot = data[outer][inner];
      // Frees the earlier envelope of a repeated key pair; for a new pair the slot is null and
      // nothing happens.
      delete slot;
      slot = envelope;
    }
  }
  if (!ok) {
    x_printf("CEnvelopeMap: the envelope map is damaged (a count or value past its end, or not a number); refused\n");
    clear();
  }
  return ok;
}

// The default is written on each call, so it replaces one read by load.
CEnvelope* CEnvelopeMap::getEnvelope(int outer, int inner) {
  CEnvelope*& slot = data[outer][inner];
  if (slot == nullptr) slot = new CEnvelope();
  slot->defaultValue = QMEnvelopeParams::defaultFor(inner);
  return slot;
}

// The lookup may add an empty envelope to the map, which is why map is not const.
float envelopeValue(CEnvelopeMap* map, int outer, int inner, float x) {
  if (map == nullptr) return QMEnvelopeParams::defaultFor(inner);
  return map->getEnvelope(outer, inner)->evaluate(x);
}
