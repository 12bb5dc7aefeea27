/*
 * Formats a message into a fixed 256-byte buffer, cutting longer text at 255 characters, and
 * passes it to the hook or stderr.
 */
#include "platform/kernel/kernel_report.h"

#include <cstdarg>
#include <cstdio>

namespace {
KernelReportHook g_hook = nullptr;
}

void kernelReport(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (g_hook != nullptr) {
    // The line lives in this stack frame, so a hook that keeps it must copy it.
    g_hook(line);
  } else {
    std::fprintf(stderr, "%s\n", line);
  }
}

void kernelSetReportHook(KernelReportHook hook) { g_hook = hook; }
