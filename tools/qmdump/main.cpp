// qmdump [--world] FILE: lists a master file (game/model/master_file_layout.h):
// its sub-file count, its labels and, per sub-file, offset, length and pad.
// The file is checked as the game's file manager checks it; a damaged one
// prints the reason and exits 1, and so does a file that is no master file.
// With --world the file is a world file: it is also checked as the terrain
// loader checks it, and a line of its header comes first, then a line per
// track line of its spline block.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/model/file_manager.h"
#include "game/model/master_file_layout.h"
#include "game/world/spline_manager.h"
#include "game/world/terrain_loader.h"
#include "game/world/world_file.h"
#include "platform/host/input_file.h"

namespace {

// Far more than the largest master or world file the game has; a larger input is not one.
constexpr size_t kLargestFile = 64u << 20;

uint32_t word(const std::vector<uint8_t>& f, uint64_t at) {
  uint32_t w;
  std::memcpy(&w, f.data() + at, 4);
  return w;
}

// "world: tiles W x W, grid G, scaleY S, objects N, type T" of a world file the loader accepts.
void printWorldLine(const std::vector<uint8_t>& file) {
  CFileManager files;
  void* image = const_cast<uint8_t*>(file.data());
  _wlb_file header;
  std::memcpy(&header, files.loadSubFileLabel(image, world_file::kLabelHeader, 0), sizeof header);
  const int side = world_file::tilesASide(world_file::tileMapCount(header));
  std::printf("world: tiles %d x %d, grid %d, scaleY %g, objects %u, type %u\n", side, side,
              static_cast<int>(header.scaleXZ), static_cast<double>(header.scaleY), header.numObjects,
              header.worldType);
}

// "spline S: N points, loop L, lap P, lapped F" per record of a spline block
// the spline manager accepts ("spline S: none, loop L" for a record without
// points); false, with the fault, otherwise.
bool printSplineLines(const std::vector<uint8_t>& file, const char* name) {
  const WorldTerrain block = worldSplineBlock(file.data(), file.size());
  const char* fault = block.fault != nullptr ? block.fault : splineBlockFault(block.splines, block.splineLength);
  if (fault != nullptr) {
    std::fprintf(stderr, "qmdump: %s: %s\n", name, fault);
    return false;
  }
  const uint8_t* at = block.splines;
  for (int s = 0; s < lastEntry; ++s) {
    int16_t f[4];
    std::memcpy(f, at, 4);
    if (f[0] < 0) {
      std::printf("spline %d: none, loop %d\n", s, f[1]);
      at += 4;
      continue;
    }
    std::memcpy(f, at, 8);
    std::printf("spline %d: %d points, loop %d, lap %d, lapped %d\n", s, f[0], f[1], f[2], f[3]);
    at += 8 + 28 * f[0];
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool world = argc == 3 && std::strcmp(argv[1], "--world") == 0;
  const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
  // A lone option is a command line without its file, not a file's name.
  const bool noFile = argc == 2 && !help && std::strncmp(argv[1], "--", 2) == 0;
  if ((argc != 2 && !world) || help || noFile) {
    std::fprintf(help ? stdout : stderr,
                 "usage: qmdump [--world] FILE\n  lists a master file's sub-files and labels\n"
                 "  --world  the file is a world file: check its terrain and print its header first\n"
                 "  --help   show this text\n");
    return help ? 0 : 2;
  }
  const char* name = argv[argc - 1];
  std::vector<uint8_t> file;
  char why[256];
  if (!readInputFile(name, kLargestFile, &file, why, sizeof why)) {
    std::fprintf(stderr, "qmdump: %s: %s\n", name, why);
    return 1;
  }
  if (const char* fault =
          world ? worldTerrainFault(file.data(), file.size()) : masterFileFault(file.data(), file.size())) {
    std::fprintf(stderr, "qmdump: %s: %s\n", name, fault);
    return 1;
  }
  using namespace master_file;
  const uint32_t n = word(file, 0);
  // Another kind of file can pass the checks above by chance (a font file
  // starts with zero words: "no sub-files"); a master file ends where its
  // last entry says its last sub-file ends.
  const uint32_t last = word(file, entryAt(n));
  if (entryOffset(last) != file.size() || entryPad(last) != 0) {
    std::fprintf(stderr, "qmdump: %s: not a master file (its table ends the sub-files at byte %u; the file has %zu)\n",
                 name, entryOffset(last), file.size());
    return 1;
  }
  if (world) {
    printWorldLine(file);
    if (!printSplineLines(file, name)) return 1;
  }
  std::printf("%s: %u sub-files, %zu bytes\n", name, n, file.size());

  // The label count is not stored: label words run from the entry table to the
  // first sub-file while they neither fall nor pass N.
  std::vector<uint32_t> starts;
  const uint64_t end = entryOffset(word(file, entryAt(0)));
  for (uint64_t at = labelTableAt(n); at + 4 <= end; at += 4) {
    const uint32_t s = word(file, at);
    if (s > n || (!starts.empty() && s < starts.back())) break;
    starts.push_back(s);
  }
  for (std::size_t l = 0; l + 1 < starts.size(); ++l)
    std::printf("label %zu: first %u, count %u\n", l, starts[l], starts[l + 1] - starts[l]);

  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t entry = word(file, entryAt(i));
    const uint32_t length = entryOffset(word(file, entryAt(i + 1ull))) - entryOffset(entry) - entryPad(entry);
    std::printf("sub-file %u: offset %u, length %u, pad %u\n", i, entryOffset(entry), length, entryPad(entry));
  }
  return 0;
}
