// qmgs: a debugging program for GS captures. It replays a capture file into
// the software GS and saves the screen picture or any rectangle of local
// memory as a PNG, or prints the draw log of the replay.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gs/gs.h"
#include "platform/gs/png_file.h"

namespace {

// The text goes to stdout for --help and to stderr after a mistake on the command line, which
// exits with 2.
const char kUsage[] =
    "usage: qmgs CAPTURE [--screen OUT.png] [--buffer BASE,WIDTH,PSM,X,Y,W,H OUT.png]... [--log]\n"
    "  CAPTURE        a GS capture file (QMGSCAP1)\n"
    "  --screen OUT   save the picture of the last display put as an RGB PNG\n"
    "  --buffer R OUT save a rectangle of local memory as an RGB PNG: base block, width in\n"
    "                 64-pixel units, format (0 CT32, 1 CT24, 2 CT16, 0x13 T8, 0x14 T4,\n"
    "                 0x30-0x32 Z32/Z24/Z16), x, y, width, height; indexed and depth\n"
    "                 formats are shown as grey levels\n"
    "  --log          print the draw log of the replay\n"
    "  --help         show this text\n";

struct BufferRequest {
  GsRect rect;
  std::string out;
};

// Reads seven comma-separated numbers into `r` in the order of its fields. Base 0 lets strtoul
// take decimal or 0x forms, so "0,10,0x13,0,0,64,64" asks for format 0x13, 64 x 64. False for a
// wrong count, a stray character or a value out of range.
bool parseRect(const char* text, GsRect& r) {
  uint32_t v[7];
  const char* p = text;
  for (int i = 0; i < 7; ++i) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(p, &end, 0);
    // An empty field leaves end == p. The first six numbers must stop at a comma and the seventh
    // at the end of the text, so both a missing and an eighth number are refused.
    if (end == p || n > 0xFFFFFFFFul || (i < 6 ? *end != ',' : *end != '\0')) return false;
    v[i] = static_cast<uint32_t>(n);
    p = end + 1;
  }
  r = {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
  // The size limits also bound the buffers saveBuffer allocates from w and h, and the format test
  // lets it use gsFormat's result without a null check.
  return r.base < kGsBlockCount && r.width < 64 && gsFormat(r.psm) != nullptr && r.w > 0 && r.h > 0 &&
         r.w <= kGsCoordLimit && r.h <= kGsCoordLimit;
}

// One stored pixel as RGBA for viewing.
uint32_t toRgba(uint32_t psm, uint32_t v) {
  auto grey = [](uint32_t g) { return g | g << 8 | g << 16 | 0xFF000000u; };
  switch (psm) {
    case PSMCT32:
      return v;
    case PSMCT24:
      return v | 0xFF000000u;
    case PSMCT16:
      // Each 5-bit channel moves to the top of its byte: red by 3, green by 6, blue by 9. Full red
      // 0x1F becomes 0xF8, not 0xFF, and bit 15 is dropped.
      return (v & 0x1F) << 3 | (v & 0x3E0) << 6 | (v & 0x7C00) << 9 | 0xFF000000u;
    case PSMT8:
      return grey(v);
    case PSMT4:
      // Spreads 0-15 over the whole range: 15 x 17 = 255.
      return grey(v * 17);
    case PSMZ32:
      return grey(v >> 24);
    case PSMZ24:
      return grey(v >> 16);
    default:  // Z16
      return grey(v >> 8);
  }
}

bool saveBuffer(const BufferRequest& b) {
  const GsRect& r = b.rect;
  std::vector<uint8_t> raw(gsRectBytes(r));
  if (!gsReadRect(r, raw.data(), raw.size())) return false;
  const uint32_t bits = gsFormat(r.psm)->hostBits;
  std::vector<uint8_t> rgba(size_t{r.w} * r.h * 4);
  for (size_t i = 0; i < size_t{r.w} * r.h; ++i) {
    uint32_t v = 0;
    if (bits == 4) {
      // Two pixels share a byte, the first in the low half: 0x21 holds pixel 0 = 1 and pixel 1 =
      // 2. The count runs on over row ends, without padding.
      v = (raw[i / 2] >> (4 * (i % 2))) & 0xF;
    } else {
      for (uint32_t k = 0; k < bits / 8; ++k) v |= static_cast<uint32_t>(raw[i * bits / 8 + k]) << (8 * k);
    }
    const uint32_t c = toRgba(r.psm, v);
    for (int k = 0; k < 4; ++k) rgba[4 * i + k] = static_cast<uint8_t>(c >> (8 * k));
  }
  return gsWritePng(b.out.c_str(), rgba.data(), r.w, r.h);
}

void printLog() {
  char line[256];
  for (uint32_t i = 0; i < gsLogCount(); ++i) {
    gsLogFormat(gsLogEntries()[i], line, sizeof line);
    std::printf("%s\n", line);
  }
  std::printf("%u entries", gsLogCount());
  if (gsLogDropped() > 0) std::printf(", %llu more not kept", static_cast<unsigned long long>(gsLogDropped()));
  std::printf("\n");
}

int usageError(const char* what, const char* arg) {
  std::fprintf(stderr, "qmgs: %s '%s'\n%s", what, arg, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string capture, screen;
  std::vector<BufferRequest> buffers;
  bool log = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(a, "--log") == 0) {
      log = true;
    } else if (std::strcmp(a, "--screen") == 0 && i + 1 < argc) {
      screen = argv[++i];
    } else if (std::strcmp(a, "--buffer") == 0 && i + 2 < argc) {
      BufferRequest b;
      if (!parseRect(argv[i + 1], b.rect)) return usageError("bad rectangle", argv[i + 1]);
      b.out = argv[i + 2];
      buffers.push_back(b);
      i += 2;
    } else if (a[0] != '-' && capture.empty()) {
      capture = a;
    } else {
      // An option whose values are missing fails its count test and lands here, as does a second
      // capture name.
      return usageError("unknown or incomplete option", a);
    }
  }
  if (capture.empty()) {
    std::fprintf(stderr, "qmgs: a capture file is required\n%s", kUsage);
    return 2;
  }

  // Logging is switched before the replay because the entries printLog prints are made during it.
  gsLogEnable(log);
  if (!gsReplay(capture.c_str())) return 1;
  bool ok = true;
  if (!screen.empty()) ok = gsSaveScreenPng(screen.c_str()) && ok;
  // The call stands before `&& ok` so that one failed picture does not keep the later ones from
  // being tried.
  for (const BufferRequest& b : buffers) ok = saveBuffer(b) && ok;
  if (log) printLog();
  return ok ? 0 : 1;
}
