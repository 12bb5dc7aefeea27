// What the GS refuses, counted and reported.
//
// Bad input never stops the GS: an unknown register, a packet whose NLOOP
// runs past its data, IMAGE data with no transfer open, data beyond a
// transfer's rectangle or a format the stand-in does not model is counted
// here and reported as one line through the print hook (stderr unless the
// layers above route it to their console). Only the first few lines of each
// kind are printed after a reset, so a flood of bad data stays readable.
#pragma once

#include <cstdint>

struct GsStats {
  uint64_t unknownRegisters;      // writes to addresses the GS does not have
  uint64_t unfinishedPackets;     // packets or tags that ended before their NLOOP was met
  uint64_t imageWithoutTransfer;  // IMAGE quadwords with no host-to-local transfer open
  uint64_t surplusImageBytes;     // transfer bytes beyond the rectangle, dropped
  uint64_t unsupported;           // formats, transfer directions and modes not modelled
  uint64_t badPrimitives;         // primitive type 7 (reserved) and similar
  uint64_t strayBytes;            // bytes after the last whole quadword of a put
};

enum GsFault : uint32_t {
  kGsFaultUnknownRegister,
  kGsFaultUnfinishedPacket,
  kGsFaultImageWithoutTransfer,
  kGsFaultSurplusImage,
  kGsFaultUnsupported,
  kGsFaultBadPrimitive,
  kGsFaultStrayBytes,
  kGsFaultKinds
};

// Counts `amount` against `kind` and prints the formatted line (a newline is added).
void gsFault(GsFault kind, uint64_t amount, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Prints one line (a newline is added) without counting anything.
void gsReport(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Counts without printing (the rest of an incident already reported).
void gsFaultCount(GsFault kind, uint64_t amount);

const GsStats& gsStats();
void gsDiagnosticsReset();

// Where the lines go; null restores stderr.
using GsPrintHook = void (*)(const char* line);
void gsSetPrintHook(GsPrintHook hook);
