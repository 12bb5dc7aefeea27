/*
 * Passes formatted lines, prefixed "iop ", to one shared log whose sink iopSetLogSink() replaces.
 */
#include "platform/iop/iop_log.h"

#include "platform/kernel/call_log.h"

namespace {
StandInLog g_log;
}  // namespace

void iopSetLogSink(IopLogSink sink, void* user) { g_log.set(sink, user); }

void iopLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  g_log.write("iop ", format, args);
  va_end(args);
}
