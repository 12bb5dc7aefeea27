#include "platform/pad/pad_log.h"

#include <cstdarg>
#include <cstdio>

namespace {
PadLogSink g_sink = nullptr;
void* g_user = nullptr;
}  // namespace

void padSetLogSink(PadLogSink sink, void* user) {
  g_sink = sink;
  g_user = user;
}

void padLog(const char* format, ...) {
  if (g_sink == nullptr) return;
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_sink(line, g_user);
}
