// The I/O processor's call log, for tests.
//
// Every entry point of the stand-in (reboot, sync, module loads, remote-call
// binds and calls, heap set-up) reports one line to the sink that a test
// installs; without a sink nothing is recorded. Lines (the disc drive's begin
// "cd ", so one sink can take both in call order):
//   "iop initrpc", "iop reboot <path> <1|0>", "iop sync <1|0>", "iop initheap",
//   "iop load <path> <id or -1>", "iop bind 0x<id> <1|0>",
//   "iop call 0x<id> <function> <result>".
#pragma once

#include "platform/kernel/call_log.h"

using IopLogSink = CallLogSink;

// Installs the sink (null stops the log).
void iopSetLogSink(IopLogSink sink, void* user);
// Formats one line and hands it to the sink, when one is installed.
void iopLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
