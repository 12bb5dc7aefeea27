// racer_colours_check RACE.png RACE.map RIDER.png X,Y BIKE.png X,Y: checks that
// player 0's own rider and bike in a one-player race picture (a qmrace
// screenshot and its --tag-map, docs/formats.md) wear the colours the menus
// showed for them: the colour at X,Y of the rider screen's picture and of the
// bike screen's. The race lights its models, so a colour is compared by its
// proportions (each channel over the sum), the median over the racer's
// pixels. Player 0's rider and bike are found as tag_map_check finds them:
// one and two below the lowest tag the primitive program wrote (the own
// racer's shadow). Prints the colours; exits 0 when both match, else 1.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "platform/gs/png_file.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 448;
constexpr uint32_t kPrimitiveProgram = 4;
constexpr size_t kEnough = 200;
constexpr float kTolerance = 0.06f;  // per proportion; the menus' ten colours lie much farther apart

using Proportions = std::array<float, 3>;

uint32_t u32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool readPng(const char* path, std::vector<uint8_t>& rgba) {
  rgba.assign(size_t{kWidth} * kHeight * 4, 0);
  if (gsReadPng(path, rgba.data(), kWidth, kHeight)) return true;
  std::fprintf(stderr, "racer_colours_check: '%s' is not a 640 x 448 PNG\n", path);
  return false;
}

// Proportions of a colour; false for one too dark to tell.
bool proportions(const uint8_t* p, Proportions& out) {
  const float sum = float(p[0]) + float(p[1]) + float(p[2]);
  if (sum < 60.0f) return false;
  out = {float(p[0]) / sum, float(p[1]) / sum, float(p[2]) / sum};
  return true;
}

bool parseXY(const char* text, uint32_t& x, uint32_t& y) {
  return std::sscanf(text, "%u,%u", &x, &y) == 2 && x < kWidth && y < kHeight;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t rx = 0, ry = 0, bx = 0, by = 0;
  if (argc != 7 || !parseXY(argv[4], rx, ry) || !parseXY(argv[6], bx, by)) {
    std::fprintf(stderr, "usage: racer_colours_check RACE.png RACE.map RIDER.png X,Y BIKE.png X,Y\n");
    return 2;
  }
  std::vector<uint8_t> race, riderScreen, bikeScreen;
  if (!readPng(argv[1], race) || !readPng(argv[3], riderScreen) || !readPng(argv[5], bikeScreen)) return 1;
  std::vector<uint8_t> map;
  if (std::FILE* f = std::fopen(argv[2], "rb")) {
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) map.insert(map.end(), chunk, chunk + n);
    std::fclose(f);
  }
  if (map.size() != 16 + size_t{8} * kWidth * kHeight || std::memcmp(map.data(), "QMTAGMAP", 8) != 0) {
    std::fprintf(stderr, "racer_colours_check: '%s' is not a 640 x 448 tag map\n", argv[2]);
    return 1;
  }
  auto tagAt = [&](size_t i) { return u32(&map[16 + 8 * i]); };
  auto programAt = [&](size_t i) { return u32(&map[16 + 8 * i + 4]); };
  uint32_t ownShadow = 0;
  for (size_t i = 0; i < size_t{kWidth} * kHeight; ++i)
    if (programAt(i) == kPrimitiveProgram && tagAt(i) != 0 && (ownShadow == 0 || tagAt(i) < ownShadow))
      ownShadow = tagAt(i);
  if (ownShadow < 3) {
    std::fprintf(stderr, "racer_colours_check: no shadow in the picture, so no own racer to look for\n");
    return 1;
  }
  const struct {
    const char* what;
    uint32_t tag;
    const std::vector<uint8_t>& screen;
    uint32_t x, y;
  } racers[] = {{"rider", ownShadow - 1, riderScreen, rx, ry}, {"bike", ownShadow - 2, bikeScreen, bx, by}};
  int failures = 0;
  for (const auto& r : racers) {
    const uint8_t* shown = &r.screen[4 * (size_t{r.y} * kWidth + r.x)];
    Proportions want{};
    if (!proportions(shown, want)) {
      std::fprintf(stderr, "the %s screen is dark at (%u, %u): not its picture\n", r.what, r.x, r.y);
      ++failures;
      continue;
    }
    std::array<std::vector<float>, 3> seen;
    for (size_t i = 0; i < size_t{kWidth} * kHeight; ++i) {
      Proportions p{};
      if (tagAt(i) != r.tag || !proportions(&race[4 * i], p)) continue;
      for (int c = 0; c < 3; ++c) seen[size_t(c)].push_back(p[size_t(c)]);
    }
    if (seen[0].size() < kEnough) {
      std::fprintf(stderr, "player 0's %s (tag 0x%x) shows %zu lit pixels\n", r.what, r.tag, seen[0].size());
      ++failures;
      continue;
    }
    Proportions median{};
    float worst = 0.0f;
    for (size_t c = 0; c < 3; ++c) {
      std::nth_element(seen[c].begin(), seen[c].begin() + std::ptrdiff_t(seen[c].size() / 2), seen[c].end());
      median[c] = seen[c][seen[c].size() / 2];
      worst = std::max(worst, std::fabs(median[c] - want[c]));
    }
    std::printf("%s: the menu shows (%u, %u, %u), proportions %.3f %.3f %.3f; the race %.3f %.3f %.3f over %zu pixels\n",
                r.what, shown[0], shown[1], shown[2], want[0], want[1], want[2], median[0], median[1], median[2],
                seen[0].size());
    if (worst > kTolerance) {
      std::fprintf(stderr, "player 0's %s is not in the colour its menu showed (off by %.3f)\n", r.what, worst);
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
