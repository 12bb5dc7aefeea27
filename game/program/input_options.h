// qmrace's pad and memory-card options: --pads FILE, --record-pads FILE, --card DIR.
//
// Parsing only notes the values. inputOptionsStart, called before the console
// boots, loads the pad script (a bad line stops the run with
// "FILE:LINE: reason"), wraps the source in a recorder when asked, and puts
// the card folder in slot 0 (a folder with files and no ".card" is refused and
// left untouched). Without --pads, the pads are the live ones of a windowed
// run (keyboard and controllers), else pad 0 is an idle analog pad with
// pressure. Without --card a run not given --headless keeps the player's card
// in the data folder (cardFolderFor: $XDG_DATA_HOME/qmrace/card0, else
// $HOME/.local/share/qmrace/card0), made with its parents (mode 0700) when
// missing; "--card none", --headless without --card, or no folder that can be
// named or made: no card (the last two with one line on stderr).
// inputOptionsStop closes the recording.
#pragma once

#include "platform/kernel/host_allocator.h"

class PadSource;

struct InputOptions {
  const char* padScript = nullptr;
  const char* padRecording = nullptr;
  const char* cardFolder = nullptr;
  // A pad script given as text (the program's own, e.g. --autoplay's), in place of --pads.
  const char* padScriptText = nullptr;
  const char* padScriptTextName = nullptr;  // names it in messages
  PadSource* livePads = nullptr;            // the window's pads, set by windowOptionsStart
  bool headless = false;                    // --headless was given: no card unless --card
};

// The card folder of a run without --card, from the values of XDG_DATA_HOME and HOME (either
// may be null): "XDG/qmrace/card0" when XDG_DATA_HOME is an absolute path, else
// "HOME/.local/share/qmrace/card0" when HOME is one; "" when neither is.
HostString cardFolderFor(const char* xdgDataHome, const char* home);
// Makes `folder` and its missing parents, each new one with mode 0700. False, with the reason
// in `error`, when a part cannot be made or is not a directory.
bool makeCardFolder(const HostString& folder, HostString* error);

// The lines these options add to qmrace's --help.
extern const char kInputOptionsUsage[];

// 1 when argv[*i] is one of the options (its value consumed, *i advanced),
// 0 when it is not, -1 when its value is missing (message on stderr).
int inputOptionsParse(int argc, char** argv, int* i, InputOptions* options);
// False (message on stderr) when the script, the recording or the card is refused.
bool inputOptionsStart(const InputOptions& options);
// False (message on stderr) when the recording could not be written whole.
bool inputOptionsStop();
