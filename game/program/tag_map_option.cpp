/*
 * Saves, at the end of a run, which tag and program wrote each pixel of the picture. The path
 * stored by the parser is the switch: while it is null, the check and the finish succeed without
 * doing anything and tagging stays off. Tagging has to be on before the frames are drawn.
 */
#include "game/program/tag_map_option.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/frame/draw_tag.h"
#include "platform/gs/writer_map.h"
#include "platform/host/output_file.h"

const char kTagMapOptionUsage[] =
    "  --tag-map FILE  test aid: save which view object and VU1 program wrote each pixel of the last picture\n";

namespace {

const char* g_path = nullptr;

// "QMTAGMAP", then width and height (u32 little-endian), then per pixel, row by row, tag and program (u32 each).
constexpr char kMagic[8] = {'Q', 'M', 'T', 'A', 'G', 'M', 'A', 'P'};

void putU32(std::FILE* f, uint32_t v) {
  // Low byte first whatever the host's byte order: 640 (0x280) is written as 80 02 00 00.
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  std::fwrite(b, 1, 4, f);
}

}  // namespace

int tagMapOptionParse(int argc, char** argv, int* i) {
  if (std::strcmp(argv[*i], "--tag-map") != 0) return 0;
  if (*i + 1 == argc) {
    std::fprintf(stderr, "qmrace: --tag-map needs a file name\n");
    return -1;
  }
  g_path = argv[++*i];
  return 1;
}

bool tagMapOptionCheck() {
  if (g_path == nullptr) return true;
  char why[512];
  if (outputPathCheck(g_path, why, sizeof why)) return true;
  std::fprintf(stderr, "qmrace: cannot write the tag map '%s': %s\n", g_path, why);
  return false;
}

void tagMapOptionStartEngine() {
  if (g_path != nullptr) ovDrawTagsEnable(true);
}

bool tagMapOptionFinish() {
  if (g_path == nullptr) return true;
  uint32_t w = 0, h = 0;
  const GsWriter* map = ovDrawTagPictureMap(&w, &h);
  OutputFile out;
  // The map is tested first, so a run without a picture never opens the file.
  bool ok = map != nullptr && out.open(g_path);
  if (ok) {
    std::FILE* f = out.file();
    std::fwrite(kMagic, 1, sizeof kMagic, f);
    putU32(f, w);
    putU32(f, h);
    // Eight bytes a pixel after a 16-byte header: a 2 by 2 map makes 48 bytes.
    for (uint32_t k = 0; k < w * h; ++k) {
      putU32(f, map[k].tag);
      putU32(f, map[k].program);
    }
    ok = out.finish(true);
  }
  if (!ok)
    std::fprintf(stderr, "qmrace: cannot write the tag map '%s': %s\n", g_path,
                 map != nullptr ? out.why() : "no picture was drawn");
  // Comes after the loop, which reads the map through a borrowed pointer, and runs on failure too.
  ovDrawTagsEnable(false);
  return ok;
}
