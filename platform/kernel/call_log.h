// A stand-in's call log, for tests.
//
// Each stand-in (disc drive, I/O processor, pads) reports its entry points as
// one text line each to a sink that a test installs; without a sink nothing is
// formatted. Lines start with the stand-in's prefix ("cd ", "iop ", ...), so
// one sink can take several logs in call order. Lines longer than 1,199
// characters are cut.
#pragma once

#include <cstdarg>
#include <cstdio>

using CallLogSink = void (*)(const char* line, void* user);

struct StandInLog {
  CallLogSink sink = nullptr;
  void* user = nullptr;

  void set(CallLogSink s, void* u) {
    sink = s;
    user = u;
  }

  // Formats prefix + text and hands the line to the sink, when one is installed.
  void write(const char* prefix, const char* format, va_list args) const {
    if (sink == nullptr) return;
    char line[1200];
    const int n = std::snprintf(line, sizeof line, "%s", prefix);
    std::vsnprintf(line + n, sizeof line - static_cast<size_t>(n), format, args);
    sink(line, user);
  }
};
