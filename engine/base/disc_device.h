// The disc file device: the file functions of the device table on the game disc.
//
// x_InitSTDIO installs the PS2CD_ functions in the table's file slots; the
// boot starts the device with PS2CD_Init once the I/O processor is restarted.
// Up to 8 files are open at once (a ninth open gives null). Names are
// normalised before the search: a leading '\' is added when the name starts
// with neither '\' nor '/', each "//" becomes '\', everything is upper-cased
// and ";1" is appended; a name whose normalised form does not fit 1,024
// characters is not found. The disc is read-only: writes do nothing.
//
// Reads go through a cache of two 16-sector runs (32,768 bytes each): a read
// that falls inside a buffered run is copied from it ("PS2CD: Full cache
// hit"), one that starts inside is served partly from it, the rest from the
// disc; a read of whole sectors into a 64-byte aligned destination goes
// straight to the caller (" (pure aligned read)"). The runs stay buffered
// across files until PS2CD_Init empties them. A read from a negative position
// or at or past the end of the file reads nothing; a refused or failed disc
// read returns 0 and leaves the position where it was (the run it was filling
// is forgotten). One thread only.
#pragma once

#include <cstdint>

#include "platform/cdvd/cdvd.h"

// An open file; callers hold it as an opaque handle.
struct _cd_file {
  sceCdlFILE file;   // directory entry: first sector and size
  int32_t position;  // bytes from the start of the file
  int32_t inUse;     // 1 open, 0 free
};

constexpr int kPS2CDMaxFiles = 8;
constexpr int kPS2CDNameBytes = 1024;
constexpr int kPS2CDRunSectors = 16;
constexpr int kPS2CDRunBytes = kPS2CDRunSectors * 2048;

void PS2CD_Init();
// 0xFF before PS2CD_Init; afterwards the drive's disc type, remembered.
int PS2CD_GetMediaType();
void* PS2CD_Open(const char* name, const char* mode);
void PS2CD_Close(void* record);
int PS2CD_Read(void* buffer, int size, int count, void* record);
int PS2CD_Write(const void* buffer, int size, int count, void* record);
// whence 0: offset from the start; 1: from the position; 2: offset bytes *before* the end.
int PS2CD_Seek(void* record, int offset, int whence);
int PS2CD_Tell(void* record);
int PS2CD_EOF(void* record);

// The drive's error from the last failed read (0 when none).
int PS2CD_LastError();
