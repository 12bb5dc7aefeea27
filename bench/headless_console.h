// The console started as qmrace starts it headless, for benchmarks that build
// a race or a front end on the build's data folder (QM_BENCH_DATA_DIR), with
// the console's lines silenced so that they do not drown the figures.
#pragma once

#include "engine/base/device_table.h"
#include "game/program/headless_start.h"
#include "platform/gs/display.h"

inline void startHeadlessConsole() {
  startHeadlessConsole(QM_BENCH_DATA_DIR);
  gsDisplaySetWatched(false);  // headless, as qmrace runs it
  x_DeviceTable()->FnPrint = [](const char*) {};
}
