// qmrace's picture options: --screenshot FILE, --screenshot-at N FILE and
// --gs-capture FILE.
//
// Parsing only notes the values. displayOptionsStart, called before the
// engine starts, checks that the screenshot can be written (its folder
// exists and takes files) and opens the GS capture so the whole run is
// recorded for qmgs. displayOptionsFinish, after the last frame, lets the display show
// that frame (vertical blanks until the flip), saves the picture as an RGB
// PNG and closes the capture. --screenshot-at saves, before picture N runs,
// what the screen shows then (the last picture shown: the display runs one
// behind); it waits for nothing, so a run with it sees the same blanks and
// pads as one without.
#pragma once

struct DisplayOptions {
  const char* screenshot = nullptr;
  const char* gsCapture = nullptr;
  // --screenshot-at, in the order given.
  static constexpr int kMaxShotsAt = 16;
  struct ShotAt {
    int picture = 0;
    const char* path = nullptr;
  };
  ShotAt shotsAt[kMaxShotsAt];
  int shotsAtCount = 0;
};

extern const char kDisplayOptionsUsage[];

// 1 when argv[*i] is one of the options (its value consumed, *i advanced),
// 0 when it is not, -1 when its value is missing (message on stderr).
int displayOptionsParse(int argc, char** argv, int* i, DisplayOptions* options);
// False (message on stderr naming the path) when the screenshot cannot be written or the
// capture cannot be created.
bool displayOptionsStart(const DisplayOptions& options);
// Called before picture `picture` (counted as --frames counts them) runs: saves the
// --screenshot-at pictures due now. A file that cannot be written gives a line on stderr
// and makes displayOptionsFinish fail.
void displayOptionsBeforePicture(int picture);
// False (message on stderr) when the picture, a --screenshot-at picture or the capture
// could not be written.
bool displayOptionsFinish(const DisplayOptions& options);
