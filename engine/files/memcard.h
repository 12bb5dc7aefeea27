// The memory card: synchronous card operations over the platform's card library.
//
// Eight cards are known (card = port x 4 + slot; slots 1-3 only behind a
// multitap). The caller mounts one at a time and works on it with directory,
// open, read, write, close and format operations. Each operation first reads
// the mounted card's status (a card that was exchanged is unmounted and the
// operation gives 40), then issues one library request and waits for it.
// Every call returns an engine error code (kMemCard*, 0 success) and keeps it
// in ovMemCardGetLastError(), except where said; descriptors handed out are
// the library's plus 1, so 0 means failure. Nothing is printed. A lock and a
// per-frame maintenance watch all eight slots and call a handler with the
// cards that went away and those that arrived or were exchanged.
//
// ovMemCardWriteFile saves a whole file: the card library commits a file
// whole on close, so a failed save leaves the old file as it was. One thread only.
#pragma once

#include <cstdint>

// Engine error codes.
enum : int {
  kMemCardOk = 0,
  kMemCardChDirMissing = 1,
  kMemCardNotFile = 2,
  kMemCardFull = 3,
  kMemCardExists = 4,
  kMemCardUnavailable = 5,
  kMemCardUnformatted = 6,
  kMemCardNotMounted = 7,
  kMemCardStatusRefused = 10,
  kMemCardBadCard = 11,
  kMemCardAlreadyMounted = 12,
  kMemCardFormatRefused = 14,
  kMemCardDirRefused = 16,
  kMemCardDirMissing = 17,
  kMemCardNoDirCopy = 18,
  kMemCardDirSizeMismatch = 19,
  kMemCardDirEmpty = 20,
  kMemCardMkDirRefused = 21,
  kMemCardChDirRefused = 22,
  kMemCardOpenRefused = 24,
  kMemCardNoMode = 25,
  kMemCardOpenExists = 26,
  kMemCardTooManyOpen = 27,
  kMemCardCloseRefused = 28,
  kMemCardBadDescriptor = 29,
  kMemCardReadRefused = 30,
  kMemCardWriteFailed = 31,
  kMemCardWriteNotFile = 32,
  kMemCardReadNoData = 33,
  kMemCardReadNotFile = 34,
  kMemCardExchanged = 40,
  kMemCardNoName = 41,
  kMemCardNoData = 42,
  kMemCardDeleteRefused = 43,
  kMemCardRenameRefused = 44,
};

// ovMemCardOpen mode bits.
constexpr int kMemCardModeRead = 1;
constexpr int kMemCardModeWrite = 2;
constexpr int kMemCardModeCreate = 4;

constexpr int kMemCardCount = 8;
constexpr int kMemCardDirectoryCapacity = 128;

struct _MEMCARD_STATUS {
  int32_t available;  // the slot can exist: slot 0 always, slots 1-3 behind a multitap
  int32_t connected;
  int32_t formatted;
  int32_t switched;    // another card is in the slot than at the last look
  int32_t freeBlocks;  // 1 KB blocks
};

struct _MemCardDate {
  uint8_t pad1;
  uint8_t second;
  uint8_t minute;
  uint8_t hour;
  uint8_t day;
  uint8_t month;
  uint16_t year;
};

// Attribute bits of a directory entry.
constexpr uint32_t kMemCardAttrRead = 0x1;
constexpr uint32_t kMemCardAttrWrite = 0x2;
constexpr uint32_t kMemCardAttrExecute = 0x4;
constexpr uint32_t kMemCardAttrProtected = 0x8;
constexpr uint32_t kMemCardAttrClosed = 0x10;
constexpr uint32_t kMemCardAttrReadable2 = 0x20;  // copied from the library's read bit, like 0x1

struct _MemCardDirectoryEntry {
  _MemCardDate created;
  _MemCardDate modified;
  uint32_t size;  // bytes
  uint32_t attributes;
  char name[32];
};
static_assert(sizeof(_MemCardDirectoryEntry) == 56, "a directory entry is 56 bytes");

struct _MEMCARD {
  _MEMCARD_STATUS status;
  uint32_t numDirEntries;
  uint32_t maxDirEntries;
  _MemCardDirectoryEntry* directory;  // engine heap, or null
  int32_t port;
  int32_t slot;
};

struct sceMcTblGetDir;

// Called by maintenance with (cards that went away, cards that arrived or were exchanged);
// bits 0-7 cards, 8-9 multitaps on ports 0 and 1.
using ovMemCardChangedHandler = void (*)(uint32_t removed, uint32_t arrived);

int ovMemCardMount(int card);
int ovMemCardUnmount();
int ovMemCardFormat();
int ovMemCardMkDir(const char* name);
int ovMemCardChDir(const char* path);
// The library's descriptor + 1, or 0 (error in ovMemCardGetLastError()).
int ovMemCardOpen(const char* name, int mode);
int ovMemCardClose(int descriptor);
// Bytes transferred, 0 on failure.
int ovMemCardRead(int descriptor, void* buffer, int size);
int ovMemCardWrite(int descriptor, const void* buffer, int size);
// Writes a whole file (replacing it when `overwrite`); returns the bytes written, the
// error is in ovMemCardGetLastError(). A failed write closes the file unwritten; a close that
// fails (the card kept nothing) gives 0 bytes.
int ovMemCardWriteFile(const char* name, const void* buffer, int size, int overwrite);
// Removes a file or an empty directory; 26 when missing (or open), 2 for a directory that is not empty.
int ovMemCardDelete(const char* name);
// Renames a file within its directory (`newName` is a name); 26 when it is missing or the name taken.
int ovMemCardRename(const char* name, const char* newName);
// Any output may be null; no card mounted gives 7 without touching the last error.
int ovMemCardGetStatus(int* connected, int* switched, int* formatted, int* freeBytes);
int ovMemCardLock();
int ovMemCardUnlock();
void ovMemCardRegisterChangeCallback(ovMemCardChangedHandler handler);
void ovMemCardEnableChangeCallback();
void ovMemCardDisableChangeCallback();
void ovMemCardMaintenance();

// Internal steps, open for tests.
int ovMemCardReadStatus(_MEMCARD* card, int wantFree, int wantFormat, int readDir);
int ovMemCardReadDir(_MEMCARD* card, const char* pattern);
int ovMemCardConvertDir(_MEMCARD* card);
void ovMemCardConvertDirEntry(_MemCardDirectoryEntry* entry, const sceMcTblGetDir* libmcEntry);
int ovMemCardFreeDir(_MEMCARD* card);

// Module state, for callers and tests.
int ovMemCardGetLastError();
_MEMCARD* ovMemCardGetRecord(int card);  // null out of range
_MEMCARD* ovMemCardGetMounted();
uint32_t ovMemCardGetLockedBits();
// The working directory the library reported at the last change of directory.
const char* ovMemCardGetWorkingDirectory();
// Unmounts, unlocks, forgets the handler and zeroes the eight records (tests).
void ovMemCardReset();
