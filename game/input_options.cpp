/*
 * Turns the pad and card options into the pad source and memory card that a run uses. Parsing
 * stores pointers into an InputOptions, starting acts on them, and stopping closes the recording
 * and detaches the source. The script and recorder are single objects kept for the whole program,
 * because the pad layer holds a pointer to them after the start function returns.
 */
#include "game/input_options.h"

#include <cstdio>
#include <cstring>

#include "platform/mc/libmc.h"
#include "platform/pad/libpad.h"
#include "platform/pad/pad_recording.h"
#include "platform/pad/pad_script.h"

namespace {

ScriptedPadSource g_script;
RecordingPadSource g_recorder;

}  // namespace

const char kInputOptionsUsage[] =
    "  --pads FILE  read the pads from a pad script (docs/formats.md); default: pad 0 idle\n"
    "  --record-pads FILE  write the pad input the run saw as a pad script\n"
    "  --card DIR   put the memory card kept in folder DIR in slot 0 (a new or empty folder\n"
    "               becomes a fresh card; default: no card)\n";

int inputOptionsParse(int argc, char** argv, int* i, InputOptions* options) {
  const char* option = argv[*i];
  const char** target = nullptr;
  const char* what = nullptr;
  if (std::strcmp(option, "--pads") == 0) {
    target = &options->padScript;
    what = "a pad script";
  } else if (std::strcmp(option, "--record-pads") == 0) {
    target = &options->padRecording;
    what = "a file to write";
  } else if (std::strcmp(option, "--card") == 0) {
    target = &options->cardFolder;
    what = "a folder";
  } else {
    return 0;
  }
  // The option is the last argument, so no value follows; *i is left where it was.
  if (*i + 1 == argc) {
    std::fprintf(stderr, "qmrace: %s needs %s\n", option, what);
    return -1;
  }
  *target = argv[++*i];
  return 1;
}

bool inputOptionsStart(const InputOptions& options) {
  HostString error;
  PadSource* source = options.livePads;  // a script replaces the live pads
  // A script file wins over script text, and either wins over the live pads.
  if (options.padScript != nullptr) {
    if (!g_script.load(options.padScript, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
    source = &g_script;
  } else if (options.padScriptText != nullptr) {
    if (!g_script.parse(options.padScriptText, options.padScriptTextName, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
    source = &g_script;
  }
  // Set before the recorder opens, because the recorder is given padSource(), the source chosen
  // here.
  padSetSource(source);
  if (options.cardFolder != nullptr && !mcInsert(0, options.cardFolder, &error)) {
    std::fprintf(stderr, "qmrace: --card %s\n", error.c_str());
    // Detaches the source again, so a refused card leaves no pads attached.
    padSetSource(nullptr);
    return false;
  }
  if (options.padRecording != nullptr) {
    if (!g_recorder.open(options.padRecording, padSource(), &error)) {
      std::fprintf(stderr, "qmrace: %s\n", error.c_str());
      return false;
    }
    // From here reads go through the recorder, which wraps the earlier source.
    padSetSource(&g_recorder);
  }
  return true;
}

bool inputOptionsStop() {
  HostString error;
  // Closed before the source is detached; its result becomes the return value.
  const bool recorded = g_recorder.close(&error);
  if (!recorded) std::fprintf(stderr, "qmrace: %s\n", error.c_str());
  padSetSource(nullptr);
  return recorded;
}
