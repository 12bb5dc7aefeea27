// CLowFilter: a running average over a short ring of samples, the smoothing
// behind every move of the race camera (one filter per direction of eye and
// look point). Each stored sample already carries the weight 1 / numSamples;
// feeding one sample drops the oldest, so after setUp the average covers the
// newest numSamples - 1 samples. The camera feeds it through
// CCamera::ApplyTens.
#pragma once

#include <cstdint>

class CLowFilter {
 public:
  CLowFilter() = default;
  ~CLowFilter();
  CLowFilter(const CLowFilter&) = delete;
  CLowFilter& operator=(const CLowFilter&) = delete;

  // A ring of n samples, all 0. A count of 0 is refused with a line and taken as 1.
  void setUp(unsigned int n);
  // The average becomes v, as if v had always been fed.
  void stabilize(float v);
  // One sample in (already a ratio; the ring weights it), the oldest out; returns the average.
  float feed(float sample);

  float runningAvg = 0.0f;
  float sampleStrength = 0.0f;
  uint32_t numSamples = 0;
  float* sampleStored = nullptr;
  uint32_t dropMeIndex = 0;
  uint32_t curIndex = 0;
};
