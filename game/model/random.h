// The game's own pseudo-random numbers: a 256-byte permutation table read
// through five byte cursors, mixed into a 32-bit accumulator. The computer
// riders, the bike's dirt and jump variations, the rider model, the cameras
// and the HUD share one sequence; the race controller stirs it with the
// player's timing, so races do not repeat exactly. The engine's `x_rand_int`
// is a separate generator.
//
// The state starts at zero and the game never resets it; tests call
// `ResetRandom` so that each starts from the same sequence.
#pragma once

#include <cstdint>

// One step; the new 32-bit value.
uint32_t GetRandom32Bits();
// min when min > max, without a step; else one step and
// min + (lo / 65535 + hi / 65535 / 65535) × (max − min) from the new value's
// 16-bit halves, so the result lies in [min, max + (max − min) / 65535].
float GetRandomNumber(float min, float max);
// Stirs the state with seed.
void UpdateRandom(int32_t seed);

// Back to the start-up state.
void ResetRandom();

// What a step reads and changes, for tests.
struct RandomState {
  uint8_t ri0, ri1, ri2, ri3, ri4;
  uint32_t randomizer;
  uint32_t randomNumber;
};
RandomState GetRandomState();
uint8_t RandomTableAt(uint32_t i);  // i modulo 256
