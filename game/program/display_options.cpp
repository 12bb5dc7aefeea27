/*
 * Carries the picture options through a run: parsing fills a DisplayOptions, displayOptionsStart
 * checks the paths and keeps a copy in g_shots, displayOptionsBeforePicture saves from that copy,
 * and displayOptionsFinish writes what is left and reports failures. The calls have to come in
 * that order, since the per-picture call knows only what start stored. Paths are kept as pointers
 * into argv, so those strings must outlive the run.
 */
#include "game/program/display_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/frame/frame.h"
#include "platform/gs/gs.h"
#include "platform/host/output_file.h"

const char kDisplayOptionsUsage[] =
    "  --screenshot FILE  save the picture after the last frame as an RGB PNG\n"
    "  --screenshot-at N FILE  test aid: save the picture on show when picture N starts (as\n"
    "               --frames counts them) as an RGB PNG; may be given up to 16 times\n"
    "  --gs-capture FILE  record everything the GS receives, for qmgs\n";

namespace {
// Blanks a finished frame may wait for its flip (the frame-rate cap and DMA time).
constexpr int kMaxBlanksToShow = 600;

// The --screenshot-at pictures of the run (set by displayOptionsStart) and whether one failed.
DisplayOptions g_shots;
bool g_shotFailed = false;

// Why a file cannot be written at `path` later in the run, or empty when it can
// as far as can be told now. Nothing is created, so a run that is stopped
// early leaves nothing behind.
std::string unwritableReason(const char* path) {
  char why[512];
  return outputPathCheck(path, why, sizeof why) ? std::string() : std::string(why);
}
}  // namespace

int displayOptionsParse(int argc, char** argv, int* i, DisplayOptions* options) {
  const char* arg = argv[*i];
  if (std::strcmp(arg, "--screenshot-at") == 0) {
    char* end = nullptr;
    const long picture = *i + 1 < argc ? std::strtol(argv[*i + 1], &end, 10) : -1;
    // The argument count is tested first, because end is still null when the number is missing.
    // The other two tests reject text without digits and trailing characters such as "12x".
    if (*i + 2 >= argc || end == argv[*i + 1] || *end != '\0') {
      std::fprintf(stderr, "qmrace: --screenshot-at needs a picture number and a file name\n");
      return -1;
    }
    // strtol clamps numbers that are too large to the limit of long, which this bound also
    // rejects; what passes fits an int.
    if (picture < 0 || picture > 999999999) {
      std::fprintf(stderr, "qmrace: --screenshot-at needs a picture number from 0 to 999999999, not '%s'\n",
                   argv[*i + 1]);
      return -1;
    }
    if (options->shotsAtCount == DisplayOptions::kMaxShotsAt) {
      std::fprintf(stderr, "qmrace: --screenshot-at may be given at most %d times\n", DisplayOptions::kMaxShotsAt);
      return -1;
    }
    options->shotsAt[options->shotsAtCount++] = {static_cast<int>(picture), argv[*i + 2]};
    *i += 2;
    return 1;
  }
  const char** target = nullptr;
  if (std::strcmp(arg, "--screenshot") == 0) target = &options->screenshot;
  if (std::strcmp(arg, "--gs-capture") == 0) target = &options->gsCapture;
  if (target == nullptr) return 0;
  if (*i + 1 == argc) {
    std::fprintf(stderr, "qmrace: %s needs a file name\n", arg);
    return -1;
  }
  *target = argv[++*i];
  return 1;
}

bool displayOptionsStart(const DisplayOptions& options) {
  for (int k = 0; k < options.shotsAtCount; ++k) {
    const char* path = options.shotsAt[k].path;
    if (const std::string reason = unwritableReason(path); !reason.empty()) {
      std::fprintf(stderr, "qmrace: cannot write the screenshot '%s': %s\n", path, reason.c_str());
      return false;
    }
  }
  g_shots = options;
  g_shotFailed = false;
  if (options.screenshot != nullptr) {
    if (const std::string reason = unwritableReason(options.screenshot); !reason.empty()) {
      std::fprintf(stderr, "qmrace: cannot write the screenshot '%s': %s\n", options.screenshot, reason.c_str());
      return false;
    }
  }
  // The capture is opened last, so a refused screenshot path ends the start before any capture has
  // begun.
  if (options.gsCapture == nullptr) return true;
  if (gsCaptureStart(options.gsCapture)) return true;
  std::fprintf(stderr, "qmrace: cannot create the GS capture '%s'\n", options.gsCapture);
  return false;
}

void displayOptionsBeforePicture(int picture) {
  for (int k = 0; k < g_shots.shotsAtCount; ++k) {
    const DisplayOptions::ShotAt& shot = g_shots.shotsAt[k];
    // The whole list is searched, so several files may ask for the same picture. A failed save is
    // only remembered, and the run goes on.
    if (shot.picture != picture) continue;
    if (!gsSaveScreenPng(shot.path)) {
      std::fprintf(stderr, "qmrace: cannot write the screenshot '%s'\n", shot.path);
      g_shotFailed = true;
    }
  }
}

bool displayOptionsFinish(const DisplayOptions& options) {
  // The flag is read before the reset below, which leaves no shots or failure behind for a later
  // run.
  bool ok = !g_shotFailed;
  g_shots = DisplayOptions{};
  g_shotFailed = false;
  if (options.screenshot != nullptr || options.gsCapture != nullptr) {
    // The last frame ended; it reaches the screen at a following blank.
    for (int i = 0; i < kMaxBlanksToShow && ovDisplayReadyToRender != 0 && ovDisplayVSyncNoUpdateEnabled == 0; ++i) {
      ovWaitForVSync();
    }
  }
  if (options.screenshot != nullptr && !gsSaveScreenPng(options.screenshot)) {
    std::fprintf(stderr, "qmrace: cannot write the screenshot '%s'\n", options.screenshot);
    ok = false;
  }
  // The capture is closed even if the screenshot failed, and after the wait, so it includes those
  // last blanks.
  if (options.gsCapture != nullptr && !gsCaptureStop()) {
    std::fprintf(stderr, "qmrace: the GS capture '%s' was not written whole\n", options.gsCapture);
    ok = false;
  }
  return ok;
}
