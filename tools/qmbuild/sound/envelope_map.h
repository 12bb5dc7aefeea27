// The default envelope map, sub-file 90 of "AUDIO\qm02Audi.bin"
// (docs/formats.md, "Envelope map"): volume by distance, pan by lateral
// offset, front-back pan by forward offset, impact volume by crash speed.
// Every curve's outputs lie in 0..1; its far points sit at +-100,000.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct EnvelopeCurve {
  int outer;
  int inner;
  float defaultValue;
  std::vector<std::pair<float, float>> points;
};

const std::vector<EnvelopeCurve>& defaultEnvelopeCurves();
// The map's bytes.
std::vector<uint8_t> writeEnvelopeMap(const std::vector<EnvelopeCurve>& curves);
