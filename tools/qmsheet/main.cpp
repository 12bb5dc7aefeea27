// qmsheet: draws the racers' contact sheet (racer_sheet.h) through the race's
// views and the software GS, and saves it as a PNG.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gs/png_file.h"
#include "tools/qmsheet/racer_sheet.h"

namespace {

const char kUsage[] =
    "usage: qmsheet [--data DIR] [--racers N] [--stunts all|none|S,S,...] [--motions] OUT.png\n"
    "  Draws every bike and rider (racer i rides bike i % 12 and is rider i % 9), each from the\n"
    "  left side and a three-quarter front, then each stunt at the middle of its motion, through\n"
    "  the race's own views, and saves the sheet as OUT.png.\n"
    "  --data DIR     the disc: qmbuild's output folder (default: the build's data folder)\n"
    "  --racers N     the first N racers (0-12, default 12)\n"
    "  --stunts LIST  the stunts shown, by number 0-25 (default all)\n"    "  --motions      add a strip of the riding-state motions (riding, leans, pre-load, accelerate,\n"
    "                 stop, slide, wheelie, whip, the crashes), each a row at four times over its length\n"
    "  --help         show this text\n";

// Accepts decimal text only as a whole and up to `limit`; "12x", an empty text and 13 with a limit
// of 12 are refused, and `out` is then left as it was.
bool parseNumber(const char* text, unsigned long limit, uint32_t& out) {
  char* end = nullptr;
  const unsigned long n = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || n > limit) return false;
  out = static_cast<uint32_t>(n);
  return true;
}

// Turns the list into stunt numbers in the order given; repeats are kept, and each entry gets its
// own shot. On false `out` may hold the entries read so far.
bool parseStunts(const char* text, std::vector<uint32_t>& out) {
  out.clear();
  if (std::strcmp(text, "none") == 0) return true;
  if (std::strcmp(text, "all") == 0) {
    for (uint32_t s = 0; s < 26; ++s) out.push_back(s);
    return true;
  }
  std::string list = text;
  size_t at = 0;
  // `<=` allows one more turn when the text ends in a comma or is empty; the empty piece then
  // fails parseNumber. For "3,7", `at` goes 0, 2, 4 and the loop ends with 3 and 7 read.
  while (at <= list.size()) {
    const size_t comma = std::min(list.find(',', at), list.size());
    uint32_t s = 0;
    if (!parseNumber(list.substr(at, comma - at).c_str(), 25, s)) return false;
    out.push_back(s);
    at = comma + 1;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qmsheet::SheetOptions options;
  options.dataFolder = QM_DEFAULT_DATA_DIR;
  // The default list stands until a --stunts option, whose parse clears it first.
  parseStunts("all", options.stunts);
  const char* outPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    // An option that needs a value but is the last word matches no branch of its own and ends in
    // the error branch, since its '-' keeps it from being taken as the output name.
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (std::strcmp(argv[i], "--data") == 0 && hasValue) {
      options.dataFolder = argv[++i];
    } else if (std::strcmp(argv[i], "--racers") == 0 && hasValue) {
      // `++i` runs before the message, so argv[i] there is the refused value and not the option.
      if (!parseNumber(argv[++i], 12, options.racers)) {
        std::fprintf(stderr, "qmsheet: --racers takes 0-12, not '%s'\n", argv[i]);
        return 2;
      }
    } else if (std::strcmp(argv[i], "--stunts") == 0 && hasValue) {
      if (!parseStunts(argv[++i], options.stunts)) {
        std::fprintf(stderr, "qmsheet: --stunts takes all, none or numbers 0-25 with commas, not '%s'\n", argv[i]);
        return 2;
      }
    } else if (std::strcmp(argv[i], "--motions") == 0) {
      options.motions = true;
    } else if (argv[i][0] != '-' && outPath == nullptr) {
      outPath = argv[i];
    } else {
      std::fprintf(stderr, "qmsheet: unknown or incomplete option '%s'\n%s", argv[i], kUsage);
      return 2;
    }
  }
  if (outPath == nullptr) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Racers, stunts and motions are what gives the sheet its rows, so without them it would have no
  // pictures.
  if (options.racers == 0 && options.stunts.empty() && !options.motions) {
    std::fputs("qmsheet: nothing to draw (--racers 0, --stunts none and no --motions)\n", stderr);
    return 2;
  }
  // The console's boot ends the process on a disc it cannot start from; say why first.
  const std::string master = options.dataFolder + "/COMMON/qm02dat.bin";
  if (std::FILE* f = std::fopen(master.c_str(), "rb")) {
    std::fclose(f);
  } else {
    std::fprintf(stderr, "qmsheet: %s is not a data folder (no COMMON/qm02dat.bin); run qmbuild --out %s\n",
                 options.dataFolder.c_str(), options.dataFolder.c_str());
    return 1;
  }
  qmsheet::SheetPicture sheet;
  std::string error;
  // Exit code 2 is kept for command-line mistakes; a failed drawing or write, like an unreadable
  // data folder, gives 1.
  if (!qmsheet::drawRacerSheet(options, sheet, &error)) {
    std::fprintf(stderr, "qmsheet: %s\n", error.c_str());
    return 1;
  }
  if (!gsWritePng(outPath, sheet.rgba.data(), sheet.width, sheet.height)) {
    std::fprintf(stderr, "qmsheet: cannot write %s\n", outPath);
    return 1;
  }
  std::printf("qmsheet: %s, %u x %u\n", outPath, sheet.width, sheet.height);
  return 0;
}
