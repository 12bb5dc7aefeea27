/*
 * Keeps one log for the whole program and passes each recorded print either to a sink or to a
 * growing table. Recording does nothing until printLogStart, and stopping forgets the sink but not
 * the table.
 */
#include "engine/text/print_log.h"

#include <cstdio>

namespace {

struct PrintLog {
  bool on = false;
  uint32_t picture = 0;
  PrintLogSink sink = nullptr;
  void* context = nullptr;
  std::vector<PrintLogEntry, HostAllocator<PrintLogEntry>> entries;
};

PrintLog& printLog() {
  // Built on first use, so it is ready however early the first call comes.
  static PrintLog log;
  return log;
}

}  // namespace

void printLogStart(PrintLogSink sink, void* context) {
  PrintLog& log = printLog();
  log.on = true;
  log.sink = sink;
  log.context = context;
  // The picture number is not reset here; it stays as last set.
  log.entries.clear();
}

void printLogStop() {
  PrintLog& log = printLog();
  log.on = false;
  log.sink = nullptr;
  log.context = nullptr;
}

bool printLogOn() { return printLog().on; }

void printLogSetPicture(uint32_t picture) { printLog().picture = picture; }


void printLogClear() { printLog().entries.clear(); }

const std::vector<PrintLogEntry, HostAllocator<PrintLogEntry>>& printLogEntries() { return printLog().entries; }

HostString printLogLine(const PrintLogEntry& entry) {
  // Large enough for either format: the second needs at most 29 characters, with two 11-character
  // integers, a three-digit alignment and four tabs.
  char head[64];
  std::snprintf(head, sizeof head, "%u\t", entry.picture);
  HostString line = head;
  line += entry.font;
  std::snprintf(head, sizeof head, "\t%d\t%d\t%u\t", entry.x, entry.y, static_cast<unsigned>(entry.alignment));
  line += head;
  for (const char c : entry.text) {
    switch (c) {
      case '\\':
        line += "\\\\";
        break;
      case '\t':
        line += "\\t";
        break;
      case '\n':
        line += "\\n";
        break;
      case '\r':
        line += "\\r";
        break;
      default:
        line += c;
    }
  }
  line += '\n';
  return line;
}

void printLogRecord(const char* fontName, int32_t x, int32_t y, uint8_t alignment, const char* text) {
  PrintLog& log = printLog();
  if (!log.on) return;
  // The strings are copied because the caller's text sits in a buffer that the next print
  // overwrites. A sink gets a reference to this local, valid only during the call.
  PrintLogEntry entry{log.picture, fontName != nullptr ? fontName : "", x, y, alignment, text != nullptr ? text : ""};
  if (log.sink != nullptr)
    log.sink(entry, log.context);
  else
    log.entries.push_back(std::move(entry));
}
