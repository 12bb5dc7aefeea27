// The disc drive: a host folder standing in for the game disc.
//
// The folder is chosen before boot (cdvdSetHostFolder) and scanned by
// sceCdInit (or by the first call that needs the disc). Each regular file
// below it becomes a disc file whose name is its relative path upper-cased,
// with '\' separators and a leading '\' ("\SYSTEM\IOPRP22.IMG"). In byte order
// of those names each file takes ceil(size / 2048) sectors (at least one),
// contiguous from sector 32; dates are zero. Sectors outside every file, and
// the bytes after a file's end in its last sector, read as zeros.
//
// The drive is read-only and synchronous: sceCdRead copies at once and
// sceCdSync(0) reports how the last reads went. Tests watch the calls through
// a log sink and inject failures (searches that miss, refused reads, sync
// errors). One thread only.
#pragma once

#include <cstdint>

#include "platform/kernel/call_log.h"

// A directory entry on the disc.
struct sceCdlFILE {
  uint32_t lsn;     // first sector
  uint32_t size;    // bytes
  char name[16];    // the file's own name (last path part), cut to 15 characters
  uint8_t date[8];  // always zero on this disc
};
static_assert(sizeof(sceCdlFILE) == 32, "a directory entry is 32 bytes");

// How a read is made; the stand-in reads every sector at once whatever is asked.
struct sceCdRMode {
  uint8_t trycount;
  uint8_t spindlctrl;
  uint8_t datapattern;
  uint8_t pad;
};

constexpr uint32_t kCdSectorBytes = 2048;
constexpr uint32_t kCdFirstFileSector = 32;
constexpr int SCECdComplete = 2;   // sceCdDiskReady: the drive is ready
constexpr int SCECdPS2DVD = 0x14;  // sceCdGetDiskType: a game DVD
constexpr int SCECdErREAD = 0x30;  // sceCdSync: a sector could not be read

// --- the drive library ---

// Scans the host folder (again). 1, or 0 when no folder is set or it cannot be read (empty disc).
int sceCdInit(int mode);
int sceCdMmode(int media);
int sceCdDiskReady(int mode);
int sceCdGetDiskType();
// Looks `name` up: a trailing ";1" is dropped, the rest must equal a disc name
// byte for byte ('/' is an ordinary character). 1 and the entry filled, or 0.
int sceCdSearchFile(sceCdlFILE* entry, const char* name);
// Copies sectors [lsn, lsn + sectors) into buf. 1 accepted, 0 refused (nothing copied).
int sceCdRead(uint32_t lsn, uint32_t sectors, void* buf, sceCdRMode* mode);
// 0 when every read since the last sync went well, else an error code.
int sceCdSync(int mode);
// Restarts the file-system layer above the drive; nothing to do here.
int sceFsReset();

// --- platform side ---

// Chooses the folder that is the disc (null or "": no disc). The next call that
// needs the disc scans it.
void cdvdSetHostFolder(const char* folder);
// The lookup of sceCdSearchFile without logging or injected failures, for the
// other stand-ins (the I/O processor reads its modules this way).
bool cdvdFindFile(const char* name, sceCdlFILE* entry);
// Files on the disc after the last scan.
int cdvdFileCount();

// --- test hooks ---

// Receives one line per call: "cd init", "cd mmode 1", "cd diskready",
// "cd disktype", "cd fsreset", "cd sync <result>",
// "cd search <name as given> <1|0>", "cd read <lsn> <sectors> <destination mod 64> <1|0>".
// Null stops the log. (The I/O processor's lines begin "iop ", so one sink can take both.)
using CdLogSink = CallLogSink;
void cdvdSetLogSink(CdLogSink sink, void* user);
// The next k searches report "not found".
void cdvdInjectSearchFailures(int k);
// After `after` more accepted reads, the next k reads are refused (result 0).
void cdvdInjectReadRefusals(int k, int after = 0);
// The next k syncs report `code`.
void cdvdInjectSyncErrors(int k, int code);
// Clears every injected failure.
void cdvdClearInjections();
