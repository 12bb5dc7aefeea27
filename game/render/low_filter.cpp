/*
 * Updates the average by adding the newest weighted sample and taking off the oldest, so the ring
 * is not summed on each feed; before setUp, feed returns the average unchanged.
 */
#include "game/render/low_filter.h"

#include "engine/base/device_table.h"

CLowFilter::~CLowFilter() { delete[] sampleStored; }

void CLowFilter::setUp(unsigned int n) {
  if (n == 0) {
    x_printf("CLowFilter::setUp: a ring of 0 samples; 1 is used\n");
    n = 1;
  }
  delete[] sampleStored;
  numSamples = n;
  sampleStrength = 1.0f / static_cast<float>(n);
  runningAvg = 0.0f;
  sampleStored = new float[n]();
  dropMeIndex = 1 % n;
  curIndex = 0;
}

void CLowFilter::stabilize(float v) {
  runningAvg = v;
  // Equal slots mean that feeding v again adds and drops the same amount.
  for (uint32_t i = 0; i < numSamples; ++i) sampleStored[i] = v * sampleStrength;
}

float CLowFilter::feed(float sample) {
  if (sampleStored == nullptr) return runningAvg;
  sampleStored[curIndex] = sample * sampleStrength;
  runningAvg += sampleStored[curIndex] - sampleStored[dropMeIndex];
  curIndex = (curIndex + 1) % numSamples;
  dropMeIndex = (dropMeIndex + 1) % numSamples;
  return runningAvg;
}
