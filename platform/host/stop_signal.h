// Ctrl+C (SIGINT) and SIGTERM as a request to stop, not a kill.
//
// hostCatchStopSignals() installs handlers that only note the signal (a
// signal the program was started ignoring stays ignored) and clears any
// earlier note. The program's loop sees it through
// hostQuitRequested() (host_backend.h) at its next picture boundary, ends
// there and closes its files as after its last frame. hostStopSignal() tells
// which signal ended the run (0: none), for the exit status. Each handler
// fires once: a second signal of the same kind takes its default action, so
// a stuck program can still be stopped. SDL installs its own handlers only
// where none is set, so a windowed run stops the same way.
#pragma once

void hostCatchStopSignals();
// SIGINT or SIGTERM when one arrived since hostCatchStopSignals(), else 0.
int hostStopSignal();
