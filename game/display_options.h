// qmrace's picture options: --screenshot FILE and --gs-capture FILE.
//
// Parsing only notes the values. displayOptionsStart, called before the
// engine starts, checks that the screenshot can be written (its folder
// exists and takes files) and opens the GS capture so the whole run is
// recorded for qmgs. displayOptionsFinish, after the last frame, lets the display show
// that frame (vertical blanks until the flip), saves the picture as an RGB
// PNG and closes the capture.
#pragma once

struct DisplayOptions {
  const char* screenshot = nullptr;
  const char* gsCapture = nullptr;
};

extern const char kDisplayOptionsUsage[];

// 1 when argv[*i] is one of the options (its value consumed, *i advanced),
// 0 when it is not, -1 when its value is missing (message on stderr).
int displayOptionsParse(int argc, char** argv, int* i, DisplayOptions* options);
// False (message on stderr naming the path) when the screenshot cannot be written or the
// capture cannot be created.
bool displayOptionsStart(const DisplayOptions& options);
// False (message on stderr) when the picture or the capture could not be written.
bool displayOptionsFinish(const DisplayOptions& options);
