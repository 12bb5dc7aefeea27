/*
 * Turns the pad and card options into installed devices. Parsing stores the argument pointers,
 * inputOptionsStart picks a pad source, fills card slot 0 and last of all puts the recorder around
 * the source, and inputOptionsStop closes the recorder and clears the source. The card comes
 * before the recorder, so a refused --card never gets as far as opening a recording.
 */
#include "game/program/input_options.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/mc/libmc.h"
#include "platform/pad/libpad.h"
#include "platform/pad/pad_recording.h"
#include "platform/pad/pad_script.h"

namespace {

// File-level objects, because padSetSource is given their addresses and they must outlive
// inputOptionsStart.
ScriptedPadSource g_script;
RecordingPadSource g_recorder;

}  // namespace

const char kInputOptionsUsage[] =
    "  --pads FILE  read the pads from a pad script (docs/formats.md); default: pad 0 idle\n"
    "  --record-pads FILE  write the pad input the run saw as a pad script\n"
    "  --card DIR   put the memory card kept in folder DIR in slot 0 (a new or empty folder\n"
    "               becomes a fresh card); 'none': no card. Default: the player's card,\n"
    "               where career progress is kept: $XDG_DATA_HOME/qmrace/card0, or\n"
    "               $HOME/.local/share/qmrace/card0; none with --headless\n";

// A relative value counts as unset: "data" for XDG_DATA_HOME falls through to HOME. An empty
// string fails the same test, its first character being the terminator.
HostString cardFolderFor(const char* xdgDataHome, const char* home) {
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return HostString(xdgDataHome) + "/qmrace/card0";
  if (home != nullptr && home[0] == '/') return HostString(home) + "/.local/share/qmrace/card0";
  return HostString();
}

bool makeCardFolder(const HostString& folder, HostString* error) {
  if (folder.empty() || folder[0] != '/') {
    if (error) *error = "not an absolute path: '" + folder + "'";
    return false;
  }
  // Each part from the root, so that every folder made here is the player's alone.
  size_t at = 1;
  // For "/a//b" the parts tried are "/a" and "/a//b": at the doubled slash end equals at, so
  // nothing is made. After the last part at becomes size + 1, which ends the loop.
  while (at <= folder.size()) {
    size_t end = folder.find('/', at);
    if (end == HostString::npos) end = folder.size();
    if (end > at) {
      const HostString part = folder.substr(0, end);
      struct stat st {};
      if (::stat(part.c_str(), &st) != 0) {
        // EEXIST is accepted because another process can make the folder between the stat and the
        // mkdir.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
          if (error) *error = "cannot make '" + part + "': " + std::strerror(errno);
          return false;
        }
      } else if (!S_ISDIR(st.st_mode)) {
        if (error) *error = "'" + part + "' is not a folder";
        return false;
      }
    }
    at = end + 1;
  }
  return true;
}

// The stored values point into argv, so argv must live until inputOptionsStart has used them. A
// repeated option replaces the earlier value.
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
  // This keeps ++*i inside argv. Whatever follows is taken as the value, so "--card --headless"
  // names a folder called "--headless".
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
  // A script file wins over script text when both are set. A script that fails to load returns
  // before padSetSource, so the installed source is unchanged.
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
  padSetSource(source);
  // A folder named by the user must work or the start fails, while the default card below only
  // warns. "none" matches neither branch, since cardFolder is then not null.
  if (options.cardFolder != nullptr && std::strcmp(options.cardFolder, "none") != 0) {
    if (!mcInsert(0, options.cardFolder, &error)) {
      std::fprintf(stderr, "qmrace: --card %s\n", error.c_str());
      padSetSource(nullptr);
      return false;
    }
  } else if (options.cardFolder == nullptr && !options.headless) {
    // The player's own card: without it no progress is kept, but the game still runs.
    const HostString folder = cardFolderFor(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (folder.empty()) {
      std::fputs("qmrace: neither XDG_DATA_HOME nor HOME names a folder: no memory card, progress is not kept\n",
                 stderr);
    } else if (!makeCardFolder(folder, &error) || !mcInsert(0, folder.c_str(), &error)) {
      std::fprintf(stderr, "qmrace: no memory card, progress is not kept: %s\n", error.c_str());
    }
  }
  if (options.padRecording != nullptr) {
    if (!g_recorder.open(options.padRecording, padSource(), &error)) {
      std::fprintf(stderr, "qmrace: %s\n", error.c_str());
      return false;
    }
    padSetSource(&g_recorder);
  }
  return true;
}

// The source is cleared even when the close fails; the result lets main turn a run that otherwise
// went well into status 1.
bool inputOptionsStop() {
  HostString error;
  const bool recorded = g_recorder.close(&error);
  if (!recorded) std::fprintf(stderr, "qmrace: %s\n", error.c_str());
  padSetSource(nullptr);
  return recorded;
}
