// Reads a tag map written by qmrace --tag-map ("QMTAGMAP", width, height,
// then per pixel tag and program, u32 each, little-endian) and checks the
// race picture's horizon and far ground: in at least 90% of the columns the
// highest pixel a terrain program (VU1 programs 33-38) wrote lies in rows
// FIRST..LAST, and the low-detail programs (34, 38) wrote some pixels.
// Usage: tag_map_terrain MAP FIRST LAST. Prints what it counted; status 0
// when both hold, 1 when not, 2 when the map cannot be read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tag_map_terrain MAP FIRST LAST\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 16 || std::memcmp(bytes.data(), "QMTAGMAP", 8) != 0) {
    std::fprintf(stderr, "%s: not a tag map\n", argv[1]);
    return 2;
  }
  const uint32_t w = u32At(bytes, 8), h = u32At(bytes, 12);
  if (w == 0 || h == 0 || w > 4096 || h > 4096 || bytes.size() != 16 + size_t(w) * h * 8) {
    std::fprintf(stderr, "%s: a tag map of the wrong size\n", argv[1]);
    return 2;
  }
  const long first = std::strtol(argv[2], nullptr, 10), last = std::strtol(argv[3], nullptr, 10);
  auto program = [&](uint32_t x, uint32_t y) { return u32At(bytes, 16 + (size_t(y) * w + x) * 8 + 4); };
  uint32_t inBand = 0;
  size_t lowDetail = 0;
  for (uint32_t x = 0; x < w; ++x) {
    long top = -1;
    for (uint32_t y = 0; y < h; ++y) {
      const uint32_t p = program(x, y);
      if (p >= 33 && p <= 38 && top < 0) top = long(y);
      lowDetail += p == 34 || p == 38;
    }
    inBand += top >= first && top <= last;
  }
  std::printf("columns whose highest terrain pixel is in rows %ld-%ld: %u of %u; low-detail pixels: %zu\n", first, last,
              inBand, w, lowDetail);
  return inBand * 10 >= w * 9 && lowDetail > 0 ? 0 : 1;
}
