// The default envelope map, sub-file 90 of "AUDIO\qm02Audi.bin"
// (docs/formats.md, "Envelope map"): volume by distance, pan by lateral
// offset, front-back pan by forward offset, impact volume by crash speed.
// Every curve's outputs lie in 0..1; its far points sit at +-100,000.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct EnvelopeCurve {
  int outer;
  int inner;
  float defaultValue;
  std::vector<std::pair<float, float>> points;
};

const std::vector<EnvelopeCurve>& defaultEnvelopeCurves();
// Why the curves could give an output outside 0..1 within +-100,000 (a value outside it,
// or no far point on either side), or an empty string.
std::string envelopeCurvesFault(const std::vector<EnvelopeCurve>& curves);
// The map's bytes.
std::vector<uint8_t> writeEnvelopeMap(const std::vector<EnvelopeCurve>& curves);
