// qmrace's window: --headless, the back end, and what a windowed run wires up.
//
// Without --headless, a qmrace built with SDL2 opens its window
// (platform/host/sdl_backend.h); when it cannot, it prints "qmrace: no
// display (REASON); running headless" and runs headless. A windowed run:
//   - reads the keyboard and game controllers as its pads unless --pads
//     names a script (windowOptionsStart fills InputOptions::livePads);
//   - plays the mix on the sound device, and still records it with --wav
//     (windowOptionsStartSound; no device: "qmrace: no audio device (REASON);
//     sound off", and play goes on);
//   - after the engine is up (windowOptionsStartEngine) shows the GS picture
//     after every blank, paces the blanks by wall time, and saves the picture
//     as "qmrace-NNNN.png" in the current folder on F12;
//   - runs until the window is closed (or Ctrl+C, or SIGTERM) when no
//     --frames is given; either ends the run as its last frame would, status 0.
// Both modes run the same frames: the blanks, pads and mix are the same, only
// the waiting differs. The frame loop asks windowKeepRunning before every
// frame; windowOptionsFinish, after everything else is finished, closes the
// window and shuts SDL down.
#pragma once

#include "game/program/input_options.h"
#include "platform/host/host_backend.h"
#include "platform/host/host_clock.h"

struct WindowOptions {
  bool headless = false;
};

// 1 when argv[*i] is one of the options, 0 when it is not.
int windowOptionsParse(int argc, char** argv, int* i, WindowOptions* options);
// Picks and opens the back end; sets input->livePads in a windowed run.
void windowOptionsStart(const WindowOptions& options, InputOptions* input);
// After the sound options: the device gets the mix (and passes it on to the --wav file).
void windowOptionsStartSound();
// After the engine started: the picture after every blank, wall pacing, F12.
void windowOptionsStartEngine();
// Whether frame `frame` (from 0) runs: below `frames`, or, windowed with no --frames (0),
// until the window is closed; never after a quit request.
bool windowKeepRunning(int frame, int frames);
void windowOptionsFinish();
// True from windowOptionsStart to windowOptionsFinish when the run has a window.
bool windowOptionsWindowed();

// Tests: a back end to use instead of SDL's in a windowed run (null: SDL's again), and the
// clock that paces it (null: the wall clock).
void windowOptionsUseBackend(HostBackend* backend, HostClock* clock = nullptr);
