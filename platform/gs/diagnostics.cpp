/*
 * Keeps one counter and one line budget for each kind of fault, and sends the text to a hook or to
 * stderr. gsFault counts and prints within the budget, gsFaultCount only counts, and gsReport
 * prints with no budget at all.
 */
#include "platform/gs/diagnostics.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr uint32_t kLinesPerKind = 8;

GsStats g_stats;
uint32_t g_linesPrinted[kGsFaultKinds];
GsPrintHook g_hook = nullptr;

uint64_t& counterOf(GsFault kind) {
  switch (kind) {
    case kGsFaultUnknownRegister:
      return g_stats.unknownRegisters;
    case kGsFaultUnfinishedPacket:
      return g_stats.unfinishedPackets;
    case kGsFaultImageWithoutTransfer:
      return g_stats.imageWithoutTransfer;
    case kGsFaultSurplusImage:
      return g_stats.surplusImageBytes;
    case kGsFaultUnsupported:
      return g_stats.unsupported;
    case kGsFaultBadPrimitive:
      return g_stats.badPrimitives;
    default:
      // kGsFaultStrayBytes lands here, as does any kind without a case of its own.
      return g_stats.strayBytes;
  }
}

void emit(const char* line) {
  if (g_hook != nullptr) {
    g_hook(line);
  } else {
    std::fputs(line, stderr);
  }
}

}  // namespace

void gsFault(GsFault kind, uint64_t amount, const char* format, ...) {
  if (kind >= kGsFaultKinds) kind = kGsFaultStrayBytes;
  counterOf(kind) += amount;
  uint32_t& printed = g_linesPrinted[kind];
  // Faults 1 to 8 print their own text, the ninth prints the closing notice and leaves the count
  // at 9, and from the tenth on this returns after counting.
  if (printed > kLinesPerKind) return;
  ++printed;
  char line[256];
  if (printed > kLinesPerKind) {
    std::snprintf(line, sizeof line, "gs: further reports of this kind are counted, not printed\n");
  } else {
    va_list args;
    va_start(args, format);
    // At most 199 characters survive, so the prefix and newline always fit in the 256-byte line.
    char text[200];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::snprintf(line, sizeof line, "gs: %s\n", text);
  }
  emit(line);
}

void gsReport(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char text[200];
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  char line[256];
  std::snprintf(line, sizeof line, "gs: %s\n", text);
  emit(line);
}

void gsFaultCount(GsFault kind, uint64_t amount) {
  if (kind >= kGsFaultKinds) kind = kGsFaultStrayBytes;
  counterOf(kind) += amount;
}

const GsStats& gsStats() { return g_stats; }

void gsDiagnosticsReset() {
  // Counters and line budgets start again together; the print hook stays installed.
  g_stats = GsStats{};
  for (uint32_t& n : g_linesPrinted) n = 0;
}

void gsSetPrintHook(GsPrintHook hook) { g_hook = hook; }
