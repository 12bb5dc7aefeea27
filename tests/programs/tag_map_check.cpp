// tag_map_check MAP PLAYERS [--print | --together | --among K]: checks the race picture
// in a qmrace --tag-map file (640 x 448; docs/formats.md): with two players,
// every pixel a view object of player p wrote lies in p's band (rows 0-223
// for player 0, 224-447 for player 1); in player 0's band the terrain (the
// terrain VU1 programs, or the dust drawn over it), player 0's own bike and
// own rider each wrote over
// 500 pixels; in player 1's band, player 1's own bike did. --together (for
// a camera farther off, as the demo's trackside ones, following a racer of
// its choosing) asks only that a racer's bike and rider be in the picture:
// over 200 pixels between them. --among K
// (one player) asks, besides the terrain and player 0's bike and rider, that
// K other racers show: each one's bike and rider over 200 pixels between them.
//
// A view object's tag is 1 + its index in the player's view + 0x1000 x the
// player. The race inserts the view of the dust under the racers after the
// world's objects, then each racer's bike, rider and shadow views in that
// order, the players' racers first, then the view of the dust over them; the
// dust and the shadows are the only ones of them drawn by the primitive
// program, the bikes and riders the only ones drawn by the skinned program.
// So the lowest tag of view 0 the primitive program wrote is the dust's under
// the racers (when it lies below every bike and rider: player 0's bike is one
// above it) or player 0's own shadow (which lies under the camera: its bike is
// two below); player 1's bike is three above player 0's. A shadow drawn over
// its bike, or dust over the rider it is round, takes that bike's or rider's
// pixels. --print lists every tag's pixels and program, band by band.
// Exits 0 when every check holds, else says which failed and exits 1.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kWidth = 640, kHeight = 448;
constexpr uint32_t kPrimitiveProgram = 4, kSkinnedProgram = 3;
constexpr uint32_t kTerrainFirst = 32, kTerrainLast = 38;
constexpr uint64_t kEnough = 500;
constexpr uint64_t kInPicture = 200;

uint32_t u32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

struct Writer {
  uint32_t tag, program;
};

}  // namespace

int main(int argc, char** argv) {
  const bool print = argc == 4 && std::strcmp(argv[3], "--print") == 0;
  const bool together = argc == 4 && std::strcmp(argv[3], "--together") == 0;
  const bool among = argc == 5 && std::strcmp(argv[3], "--among") == 0;
  const int others = among ? std::atoi(argv[4]) : 0;
  if (argc < 3 || argc > 5 || (argc == 4 && !print && !together) || (argc == 5 && (!among || others < 1))) {
    std::fprintf(stderr, "usage: tag_map_check MAP PLAYERS [--print | --together | --among K]\n");
    return 2;
  }
  const int players = std::atoi(argv[2]);
  if (players != 1 && players != 2) {
    std::fprintf(stderr, "tag_map_check: PLAYERS is 1 or 2\n");
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "rb");
  std::vector<uint8_t> bytes;
  if (f != nullptr) {
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
  }
  const size_t expected = 16 + size_t{8} * kWidth * kHeight;
  if (bytes.size() != expected || std::memcmp(bytes.data(), "QMTAGMAP", 8) != 0 || u32(&bytes[8]) != kWidth ||
      u32(&bytes[12]) != kHeight) {
    std::fprintf(stderr, "tag_map_check: '%s' is not a 640 x 448 tag map (%zu bytes)\n", argv[1], bytes.size());
    return 1;
  }
  const uint32_t bandRows = kHeight / static_cast<uint32_t>(players);
  // Per band: pixels by (tag, program).
  std::map<std::pair<uint32_t, uint32_t>, uint64_t> counts[2];
  int failures = 0;
  uint64_t strays = 0;
  for (uint32_t y = 0; y < kHeight; ++y) {
    const uint32_t band = y / bandRows;
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint8_t* e = &bytes[16 + 8 * (size_t{y} * kWidth + x)];
      const Writer w{u32(e), u32(e + 4)};
      ++counts[band][{w.tag, w.program}];
      if (w.tag != 0 && w.tag >> 12 != band) {
        if (strays == 0)
          std::fprintf(stderr, "pixel (%u, %u) in band %u was written by view %u's object, tag 0x%x\n", x, y, band,
                       w.tag >> 12, w.tag);
        ++strays;
      }
    }
  }
  if (strays > 0) {
    std::fprintf(stderr, "%llu pixels written outside their view's band\n", static_cast<unsigned long long>(strays));
    ++failures;
  }
  if (print) {
    for (int band = 0; band < players; ++band)
      for (const auto& [key, pixels] : counts[band])
        std::printf("band %d tag 0x%x program %u: %llu\n", band, key.first, key.second,
                    static_cast<unsigned long long>(pixels));
  }
  auto pixelsOf = [&](int band, uint32_t tag) {
    uint64_t n = 0;
    for (const auto& [key, pixels] : counts[band])
      if (key.first == tag) n += pixels;
    return n;
  };
  uint64_t terrain = 0;
  uint32_t lowestPrimitive = 0, lowestSkinned = 0;
  for (const auto& [key, pixels] : counts[0]) {
    if (key.second >= kTerrainFirst && key.second <= kTerrainLast) terrain += pixels;
    if (key.first == 0 || key.first >= 0x1000) continue;
    if (key.second == kPrimitiveProgram && (lowestPrimitive == 0 || key.first < lowestPrimitive))
      lowestPrimitive = key.first;
    if (key.second == kSkinnedProgram && (lowestSkinned == 0 || key.first < lowestSkinned)) lowestSkinned = key.first;
  }
  // The under-the-racers dust's view lies just below player 0's bike, player 0's shadow two above it.
  const bool particles = lowestSkinned != 0 && lowestPrimitive != 0 && lowestPrimitive < lowestSkinned;
  const uint32_t ownShadow = particles ? lowestPrimitive + 3 : lowestPrimitive;
  // The dust a race raises is drawn over the ground after it, so its pixels count as the ground's.
  if (particles) terrain += pixelsOf(0, lowestPrimitive);
  if (terrain <= kEnough) {
    std::fprintf(stderr, "the terrain wrote %llu pixels of player 0's band\n", static_cast<unsigned long long>(terrain));
    ++failures;
  }
  if (ownShadow < 3) {
    std::fprintf(stderr, "no shadow in player 0's band, so no own racer to look for\n");
    return 1;
  }
  const uint32_t ownBike = ownShadow - 2, ownRider = ownShadow - 1;
  if (together) {
    // Any racer's: a demo race's camera follows a racer of its own choosing.
    uint64_t most = 0;
    for (uint32_t racer = 0; racer < 8; ++racer)
      most = std::max(most, pixelsOf(0, ownBike + 3 * racer) + pixelsOf(0, ownRider + 3 * racer));
    if (most <= kInPicture) {
      std::fprintf(stderr, "no racer's bike and rider wrote over %llu pixels of player 0's band (at most %llu)\n",
                   static_cast<unsigned long long>(kInPicture), static_cast<unsigned long long>(most));
      ++failures;
    }
    return failures == 0 ? 0 : 1;
  }
  if (among) {
    // The racers after the player's own: their bike, rider and shadow views follow in that order.
    int shown = 0;
    for (uint32_t racer = 1; racer < 8; ++racer) {
      const uint64_t n = pixelsOf(0, ownBike + 3 * racer) + pixelsOf(0, ownRider + 3 * racer);
      std::printf("racer %u: %llu pixels\n", racer, static_cast<unsigned long long>(n));
      if (n > kInPicture) ++shown;
    }
    if (shown < others) {
      std::fprintf(stderr, "%d other racers in the picture, not %d\n", shown, others);
      ++failures;
    }
  }
  const struct {
    const char* what;
    int band;
    uint32_t tag;
  } checks[] = {{"player 0's bike", 0, ownBike},
                {"player 0's rider", 0, ownRider},
                {"player 1's bike", 1, 0x1000 + ownBike + 3}};
  for (const auto& c : checks) {
    if (c.band >= players) continue;
    const uint64_t n = pixelsOf(c.band, c.tag);
    if (n <= kEnough) {
      std::fprintf(stderr, "%s (tag 0x%x) wrote %llu pixels of its band\n", c.what, c.tag,
                   static_cast<unsigned long long>(n));
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
