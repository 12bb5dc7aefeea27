// Envelopes: piecewise-linear curves from one input (distance to the
// listener, lateral or forward offset, impact speed) to one sound parameter,
// and maps of them under (input, output) keys.
//
// An envelope's value at x walks its points (ascending x) from a previous
// point that starts at (0, default): at the first point whose x is larger
// than the input it interpolates between the two (equal x: that point's y);
// at or past the last point it gives the last y; with no points, the default.
// Inputs below 0 follow the line from (0, default) to the first point.
//
// The map format (docs/formats.md, "Envelope map"): u32 outer count; per
// outer entry s32 key, u32 inner count, per inner entry s32 key and an
// envelope (f32 default, u32 point count, f32 x and y per point). Loading
// stops at the end of the given bytes: an overrun or a value that is not
// finite refuses the whole map with one line.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// The output parameters, indexed by the inner key.
struct QMEnvelopeParams {
  struct Info {
    char name[26];
    float min;
    float max;
    float def;
    char units[7];
  };
  static constexpr int kCount = 5;
  static const Info yinfo[kCount];
  // The default of output `inner`; 0.5 for a key outside the table.
  static float defaultFor(int inner);
};

class CEnvelope {
 public:
  virtual ~CEnvelope() = default;
  // Reads one envelope at p (no further than end) and moves p past it; false (points
  // cleared) on an overrun or a value that is not finite.
  bool load(const char*& p, const char* end);
  // Inserts a point after any of equal x.
  void addPoint(float x, float y);
  float evaluate(float x) const;

  std::vector<std::pair<float, float>> values;
  float defaultValue = 0.0f;
};

class CEnvelopeMap {
 public:
  CEnvelopeMap() = default;
  CEnvelopeMap(const CEnvelopeMap&) = delete;
  CEnvelopeMap& operator=(const CEnvelopeMap&) = delete;
  virtual ~CEnvelopeMap();
  // Reads a whole map (a later duplicate pair replaces the earlier one); false, with
  // one line and the map left empty, when the bytes are damaged.
  bool load(const char*& p, const char* end);
  // The envelope under (outer, inner), made empty when missing; its default is set to
  // the output's default from QMEnvelopeParams.
  CEnvelope* getEnvelope(int outer, int inner);
  void clear();

  std::map<int, std::map<int, CEnvelope*>> data;
};

// The value of (outer, inner) at x in `map`; without a map, the output's default.
float envelopeValue(CEnvelopeMap* map, int outer, int inner, float x);
