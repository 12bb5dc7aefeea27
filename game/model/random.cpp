/*
 * Steps a table-driven generator whose single state serves every caller, so an extra call anywhere
 * changes the numbers all later callers get. A step advances the cursors, adds table products to
 * the accumulator and returns table bytes mixed with it. Stirring changes one cursor and the
 * accumulator without producing a number.
 */
#include "game/model/random.h"

namespace {

constexpr uint8_t kRandomTable[256] = {
    122, 27,  85,  46,  124, 136, 190, 65,  121, 242, 25,  193, 91,  172, 176, 164,  //
    30,  251, 198, 19,  96,  116, 43,  108, 243, 109, 244, 135, 41,  52,  168, 234,  //
    64,  187, 224, 230, 36,  127, 44,  95,  137, 183, 155, 49,  90,  143, 239, 185,  //
    211, 33,  50,  166, 152, 131, 37,  38,  253, 106, 45,  207, 114, 31,  231, 105,  //
    241, 134, 169, 57,  252, 39,  161, 102, 139, 70,  113, 202, 222, 34,  83,  60,   //
    87,  217, 221, 165, 81,  88,  68,  184, 197, 26,  203, 250, 188, 93,  148, 132,  //
    179, 175, 110, 235, 126, 140, 210, 6,   167, 32,  249, 158, 48,  247, 255, 55,   //
    194, 77,  2,   99,  129, 13,  94,  71,  63,  208, 119, 18,  205, 200, 144, 173,  //
    218, 111, 189, 47,  213, 162, 61,  180, 238, 1,   177, 133, 59,  151, 181, 10,   //
    196, 89,  229, 233, 75,  104, 191, 150, 101, 146, 69,  40,  159, 237, 73,  84,   //
    15,  9,   100, 128, 153, 118, 74,  174, 214, 246, 79,  8,   22,  35,  29,  212,  //
    11,  0,   216, 141, 154, 147, 16,  76,  157, 130, 163, 195, 86,  223, 51,  186,  //
    3,   225, 112, 115, 4,   23,  226, 14,  21,  92,  228, 67,  123, 62,  219, 17,   //
    103, 204, 248, 142, 232, 54,  171, 20,  120, 24,  7,   66,  145, 149, 206, 192,  //
    72,  209, 98,  80,  12,  245, 156, 97,  201, 107, 227, 78,  58,  125, 178, 160,  //
    215, 254, 170, 138, 117, 240, 199, 236, 56,  82,  220, 5,   42,  53,  28,  182,
};

RandomState state{};

uint32_t T(uint32_t i) { return kRandomTable[i & 0xFFu]; }

uint32_t step() {
  RandomState& s = state;
  // The increments are odd, so each cursor passes through all 256 table positions before it
  // repeats; the casts wrap it at 256.
  s.ri0 = static_cast<uint8_t>(s.ri0 + 17);
  s.ri1 = static_cast<uint8_t>(s.ri1 + 23);
  s.ri2 = static_cast<uint8_t>(s.ri2 + 29);
  s.ri3 = static_cast<uint8_t>(s.ri3 + 37);
  s.ri4 = static_cast<uint8_t>(s.ri4 + 19);
  const uint32_t v = T(s.ri0) | T(s.ri1) << 8 | T(s.ri2) << 16 | T(s.ri3) << 24;
  s.randomizer += 16605227u * T(s.ri4 + s.ri1) + 59617u * T(s.ri4 + s.ri2) + 257u * T(s.ri4 + s.ri3) + T(s.ri4);
  // randomNumber only records the result; the next step depends on the cursors and randomizer.
  s.randomNumber = v ^ s.randomizer;
  return s.randomNumber;
}

}  // namespace

uint32_t GetRandom32Bits() { return step(); }

float GetRandomNumber(float min, float max) {
  // Equal bounds pass this test and still use up a step, although the result is then min.
  if (min > max) return min;
  const uint32_t r = step();
  const float lo = static_cast<float>(r & 0xFFFFu);
  const float hi = static_cast<float>(r >> 16);
  // The low half gives the coarse fraction and the high half refines it: r = 0x00008000 over 0 to
  // 10 gives 32768 / 65535 × 10, about 5.0001.
  return min + (lo / 65535.0f + hi / 65535.0f / 65535.0f) * (max - min);
}

void UpdateRandom(int32_t seed) {
  // Only the seed's low 8 bits count, so −1 moves the cursor back by one.
  state.ri4 = static_cast<uint8_t>(state.ri4 + static_cast<uint32_t>(seed));
  const uint32_t i = state.ri4;
  uint32_t x = T(i) + T(i + 1);
  x <<= (T(i + 2) + 8) % 32;
  x <<= (T(i + 3) + 16) % 32;
  // Only the low byte survives, moved to the top, so x is 0 once the two shifts before total 8 or
  // more.
  x <<= 24;
  state.randomizer += x;
}

void ResetRandom() { state = RandomState{}; }

RandomState GetRandomState() { return state; }

uint8_t RandomTableAt(uint32_t i) { return static_cast<uint8_t>(T(i)); }
