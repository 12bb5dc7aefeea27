// The print log: every text the bitmap fonts draw, as drawn.
//
// Off unless a test or qmrace --print-log turns it on. While on, each
// ovFontPrintfXY that draws (a font with its image, a format) records the
// picture number last set with printLogSetPicture, the font's file name, the
// x and y it was given, its horizontal alignment (0 left, 1 centred, 2 right)
// and the text after formatting, cut as the printer cuts it. Recording never
// touches the engine heap, the texture manager or the 2D primitives, so a
// picture is the same with the log on or off.
//
// Entries go to the sink given to printLogStart, or, with no sink, are kept
// in a table (host memory) that printLogEntries returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/host_allocator.h"

struct PrintLogEntry {
  uint32_t picture;
  HostString font;  // the font's file name, e.g. "uni18.fnt"
  int32_t x, y;
  uint8_t alignment;  // horizontal: 0 left, 1 centred, 2 right
  HostString text;    // as printed
};

using PrintLogSink = void (*)(const PrintLogEntry& entry, void* context);

// Turns the log on (entries to `sink`, or kept when it is null) and empties the table.
void printLogStart(PrintLogSink sink = nullptr, void* context = nullptr);
// Turns it off; the kept entries stay until the next start or clear.
void printLogStop();
bool printLogOn();
// The picture number recorded with what is printed from now on.
void printLogSetPicture(uint32_t picture);
void printLogClear();
const std::vector<PrintLogEntry, HostAllocator<PrintLogEntry>>& printLogEntries();

// One line of the log file: picture, font, x, y, alignment and text separated
// by tabs, ended by '\n'. In the text a backslash is written "\\", a tab "\t",
// a line end "\n", a carriage return "\r", so a line holds one entry whatever
// was printed.
HostString printLogLine(const PrintLogEntry& entry);

// Called by the font printer with what it is about to draw.
void printLogRecord(const char* fontName, int32_t x, int32_t y, uint8_t alignment, const char* text);
