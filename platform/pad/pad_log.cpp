/*
 * Keeps the one log that both libraries write to; padLog passes its arguments on as a va_list.
 */
#include "platform/pad/pad_log.h"

#include "platform/kernel/call_log.h"

namespace {
StandInLog g_log;
}  // namespace

void padSetLogSink(PadLogSink sink, void* user) { g_log.set(sink, user); }

void padLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  g_log.write("", format, args);
  va_end(args);
}
