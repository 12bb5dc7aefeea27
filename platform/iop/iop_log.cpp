#include "platform/iop/iop_log.h"

#include <cstdarg>
#include <cstdio>

namespace {
IopLogSink g_sink = nullptr;
void* g_user = nullptr;
}  // namespace

void iopSetLogSink(IopLogSink sink, void* user) {
  g_sink = sink;
  g_user = user;
}

void iopLog(const char* format, ...) {
  if (g_sink == nullptr) return;
  char line[512] = "iop ";
  va_list args;
  va_start(args, format);
  std::vsnprintf(line + 4, sizeof line - 4, format, args);
  va_end(args);
  g_sink(line, g_user);
}
