// qmrace's pad and memory-card options: --pads FILE, --record-pads FILE, --card DIR.
//
// Parsing only notes the values. inputOptionsStart, called before the console
// boots, loads the pad script (a bad line stops the run with
// "FILE:LINE: reason"), wraps the source in a recorder when asked, and puts
// the card folder in slot 0 (a folder with files and no ".card" is refused and
// left untouched). Without --pads, the pads are the live ones of a windowed
// run (keyboard and controllers), else pad 0 is an idle analog pad with
// pressure; without --card, no card is in. inputOptionsStop closes the recording.
#pragma once

class PadSource;

struct InputOptions {
  const char* padScript = nullptr;
  const char* padRecording = nullptr;
  const char* cardFolder = nullptr;
  // A pad script given as text (the program's own, e.g. --autoplay's), in place of --pads.
  const char* padScriptText = nullptr;
  const char* padScriptTextName = nullptr;  // names it in messages
  PadSource* livePads = nullptr;            // the window's pads, set by windowOptionsStart
};

// The lines these options add to qmrace's --help.
extern const char kInputOptionsUsage[];

// 1 when argv[*i] is one of the options (its value consumed, *i advanced),
// 0 when it is not, -1 when its value is missing (message on stderr).
int inputOptionsParse(int argc, char** argv, int* i, InputOptions* options);
// False (message on stderr) when the script, the recording or the card is refused.
bool inputOptionsStart(const InputOptions& options);
// False (message on stderr) when the recording could not be written whole.
bool inputOptionsStop();
