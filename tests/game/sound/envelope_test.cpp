/*
 * Tests envelopes, curves of x and y points with a default value, from their packed bytes up to
 * the lookup the sound code uses. Curves are packed by the build tool's own writer and read back
 * by the game's loader, so the two must agree on the layout. A lookup takes an outer and an inner
 * key and falls back to a default per output when the map or the envelope is missing. Damaged
 * bytes must leave the map empty, so that the same fallback applies.
 */
#include "game/sound/envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "game_sound_fixture.h"
#include "rigs/heap_guard.h"
#include "tools/qmbuild/sound/envelope_map.h"

namespace {

std::vector<uint8_t> mapBytes(const std::vector<EnvelopeCurve>& curves) { return writeEnvelopeMap(curves); }

// The loader gets the end of the data as well as its start, which is what lets it refuse counts
// that reach past the end.
bool loadInto(CEnvelopeMap& map, const std::vector<uint8_t>& bytes) {
  const char* p = reinterpret_cast<const char*>(bytes.data());
  return map.load(p, p + bytes.size());
}

TEST(Envelope, Evaluation) {
  struct Case {
    const char* what;
    float defaultValue;
    std::vector<std::pair<float, float>> points;
    float x, expected;
  };
  // Below the first point the line runs from (0, 0.5) to (10, 1), a slope of 0.05, so x = -5 gives
  // 0.25. With two points at x = 2, the segment starts at the later one: halfway from 0.6 to 1.0
  // is 0.8, where the earlier point would give 0.55.
  for (const Case& c : std::vector<Case>{
           {"points loaded out of order are sorted", 0.3f, {{10, 0}, {0, 1}}, 5, 0.5f},
           {"an empty envelope is its default", 0.7f, {}, 3, 0.7f},
           {"below 0 along the line from (0, default)", 0.5f, {{10, 1}}, -5, 0.25f},
           {"past the last point, its y", 0.5f, {{1, 0.2f}, {4, 0.9f}}, 100, 0.9f},
           {"at a point's x, on towards the next", 0.5f, {{1, 0.2f}, {4, 0.8f}}, 1, 0.2f},
           {"equal x: the later point", 0.5f, {{2, 0.1f}, {2, 0.6f}, {3, 1.0f}}, 2.5f, 0.8f},
       }) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = mapBytes({{0, 1, c.defaultValue, c.points}});
    CEnvelope e;
    const char* p = reinterpret_cast<const char*>(bytes.data()) + 16;  // past the counts and the keys
    ASSERT_TRUE(e.load(p, reinterpret_cast<const char*>(bytes.data()) + bytes.size()));
    EXPECT_NEAR(e.evaluate(c.x), c.expected, 1e-6f);
  }
}

TEST(EnvelopeMap, LookupsGiveTheOutputsDefaults) {
  HeapGuard guard;
  CEnvelopeMap map;
  // Both curves have the key (0, 1). The result 0.25 needs the second curve's point and a default
  // of 0.5, the output's own: the stored 0.1 would give -0.35 at x = -5.
  ASSERT_TRUE(loadInto(map, mapBytes({{0, 1, 0.9f, {}}, {0, 1, 0.1f, {{10, 1}}}})));
  EXPECT_NEAR(envelopeValue(&map, 0, 1, -5), 0.25f, 1e-6f) << "the later duplicate wins, default from the table";
  EXPECT_EQ(envelopeValue(&map, 1, 2, 7), 0.5f) << "a missing envelope";
  EXPECT_EQ(envelopeValue(&map, 2, 4, 7), 0.5f);
  EXPECT_EQ(envelopeValue(&map, 9, 3, 7), 1.0f) << "the pitch default";
  EXPECT_EQ(envelopeValue(nullptr, 0, 1, 7), 0.5f) << "no map at all";
  EXPECT_STREQ(QMEnvelopeParams::yinfo[4].name, "Surround Pan");
  EXPECT_STREQ(QMEnvelopeParams::yinfo[3].units, "x");
}

TEST(EnvelopeMap, TheBuiltMapStaysInsideZeroToOne) {
  CEnvelopeMap map;
  ASSERT_TRUE(loadInto(map, mapBytes(defaultEnvelopeCurves())));
  // Steps of 0.25 within 200 of zero and 997 beyond it cover the wide range in few lookups while
  // still sampling the middle closely.
  for (const EnvelopeCurve& c : defaultEnvelopeCurves())
    for (float x = -100000.0f; x <= 100000.0f; x += (std::fabs(x) < 200.0f ? 0.25f : 997.0f)) {
      const float y = envelopeValue(&map, c.outer, c.inner, x);
      ASSERT_TRUE(y >= 0.0f && y <= 1.0f) << c.outer << "/" << c.inner << " at " << x << " gives " << y;
    }
  EXPECT_GT(envelopeValue(&map, 0, 1, 1.0f), envelopeValue(&map, 0, 1, 30.0f)) << "nearer is louder";
  // The check returns its complaint as text, and an empty string means that the curves are
  // accepted. The first curve refused below has a point at 1.2, above the allowed 1.
  EXPECT_EQ(envelopeCurvesFault(defaultEnvelopeCurves()), "");
  for (const EnvelopeCurve& bad :
       {EnvelopeCurve{0, 1, 0.5f, {{0, 1.2f}, {100000, 0}}}, EnvelopeCurve{1, 2, 0.5f, {{-20, 0}, {100000, 1}}},
        EnvelopeCurve{0, 1, 0.5f, {{0, 1}, {50, 0}}}})
    EXPECT_NE(envelopeCurvesFault({bad}), "");
}

using EnvelopeLoadTest = GameSoundTest;

TEST_F(EnvelopeLoadTest, DamagedMapsAreRefusedWholeWithALine) {
  const std::vector<uint8_t> good = mapBytes(defaultEnvelopeCurves());
  // Gives a copy of the good map with one 32-bit word replaced. The first envelope starts at byte
  // 16, so offsets 0 and 8 damage the counts and keys before it, and 16 and 20 damage the envelope
  // itself.
  auto withWord = [&good](size_t at, uint32_t v) {
    std::vector<uint8_t> b = good;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  float nan = std::numeric_limits<float>::quiet_NaN();
  uint32_t nanBits;
  std::memcpy(&nanBits, &nan, 4);
  for (const auto& bytes : {std::vector<uint8_t>(good.begin(), good.end() - 1), withWord(0, 0xFFFFFFFFu),
                            withWord(8, 0x7FFFFFFFu), withWord(20, 1000000u), withWord(16, nanBits)}) {
    HeapGuard guard;
    console().clear();
    CEnvelopeMap map;
    EXPECT_FALSE(loadInto(map, bytes));
    // Nothing may stay behind from the part read before the damage was found; a half-filled map
    // would answer some lookups with its own values.
    EXPECT_TRUE(map.data.empty());
    EXPECT_EQ(printed("the envelope map is damaged"), 1);
  }
  // Through the factory: a refused map leaves none, and envelopes give their defaults.
  std::vector<std::vector<uint8_t>> subFiles(91, std::vector<uint8_t>(4, 0));
  subFiles[90] = {5, 0, 0, 0};  // five outer entries promised, none there
  void* master = image(container(subFiles));
  // The id is static, so it is reset to keep a map set up earlier from being taken for the result
  // of this load.
  CSoundFactory::defEnvId = -1;
  CSoundFactory::initDefaultEnvelopes(master);
  EXPECT_EQ(CSoundFactory::getDefaultEnvelopes(), nullptr);
  EXPECT_EQ(envelopeValue(CSoundFactory::getDefaultEnvelopes(), 0, 1, 3.0f), 0.5f);
}

}  // namespace
