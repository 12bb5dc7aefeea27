// Capture files: every input of the GS recorded, for replay by tools/qmgs.
//
// While a capture is open, each piece of GIF data with its path (0 for a
// direct put, whose end is recorded too), register write, display write,
// field change, rectangle write, draw-log source and reset is appended to the
// file before the GS acts on it. A capture begins with a snapshot: a reset,
// the whole of local memory, the privileged registers and the general
// registers that have no side effect when written (not PRIM, the vertex
// registers, TRXDIR or HWREG), so replaying the file gives the memory,
// picture and draw log the live GS had; a vertex queue or transfer half done
// when the capture starts is not carried over. The layout is in
// docs/formats.md:
//   header  8 bytes "QMGSCAP1"
//   record  kind, a, b, length (four little-endian u32), then `length` bytes
// Replay refuses a damaged file (bad header, unknown kind, wrong length,
// truncated payload) with one printed line and returns false; what was
// replayed up to that point stays applied.
#pragma once

#include <cstdint>

enum GsCaptureKind : uint32_t {
  kGsCapturePath = 1,        // a = path 0-3; payload: GIF bytes
  kGsCapturePathEnd = 2,     // a = path (0: the direct put is complete)
  kGsCaptureRegister = 4,    // a = register address; payload: u64 value
  kGsCapturePrivileged = 5,  // a = privileged offset; payload: u64 value
  kGsCaptureField = 6,       // a = field
  kGsCaptureWriteRect = 7,   // payload: base, width, psm, x, y, w, h (u32 each), then the pixels
  kGsCaptureLogSource = 8,   // a = chain, b = program
  kGsCaptureReset = 9,
  kGsCaptureMemory = 10,  // payload: the whole of local memory (4 MB, in address order)
};

constexpr char kGsCaptureMagic[9] = "QMGSCAP1";

// Opens (truncates) a capture file and writes the snapshot; false when it
// cannot be created.
bool gsCaptureStart(const char* path);
// Closes the capture; false when a write failed while it was open.
bool gsCaptureStop();
bool gsCapturing();

// Resets the GS and applies every record of the file.
bool gsReplay(const char* path);

// Whether records are being written: a capture is open and no replay runs.
// Every GS input checks it, so it is a plain flag read inline.
extern bool g_gsCaptureRecording;

// Appends one record; gsCaptureRecord below calls it only while recording.
void gsCaptureWrite(uint32_t kind, uint32_t a, uint32_t b, const void* head, uint64_t headBytes, const void* data,
                    uint64_t dataBytes);

// Appends one record (called by the GS's entry points while capturing). A
// payload may come in two parts (a header and the data after it).
inline void gsCaptureRecord(uint32_t kind, uint32_t a, uint32_t b, const void* head, uint64_t headBytes,
                            const void* data = nullptr, uint64_t dataBytes = 0) {
  if (g_gsCaptureRecording) gsCaptureWrite(kind, a, b, head, headBytes, data, dataBytes);
}
