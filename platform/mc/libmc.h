// The memory-card library: cards in host folders (card_folder.h) behind the
// console's request-and-sync interface.
//
// Eight slots, card number port x 4 + slot; slots 1-3 of a port are reachable
// only behind a multitap (libmtap.h). Each call issues one request: 0 when it
// is accepted, -1 when it is refused (the modules "MCMAN.IRX" and "MCSERV.IRX"
// are not loaded, another request is pending, or a test refuses it). The
// request's result is collected with sceMcSync: 1 and the result once done,
// 0 while busy (only when a test asks for busy polls), -1 with nothing pending.
//
// Results (negative: failures):
//   getinfo  0; -1 the first time after a card entered the slot, or -2 when
//            that card is unformatted; -10 no card. Fills type (2), free blocks
//            and the formatted flag.
//   mkdir    0, -2 unformatted, -3 full, -4 exists or bad path
//   chdir    0, -2, -4 missing or bad path; fills the new working directory
//   open     descriptor >= 0, -2, -4 missing (no create), existing (create) or
//            bad path, -5 a directory, -7 three already open
//   close    0, -3 the host disk had no room for the commit, -4 no such
//            descriptor, -8 the commit failed, a write had failed, or the
//            file failed its check when it was opened (a damaged file: its
//            reads deliver the bytes it holds, the close reports the damage)
//   read     bytes, -4
//   write    bytes, -3 full, -4, -8 device error or a damaged file
//   delete   0, -2, -4 missing, open or bad path, -5 a directory that is not empty
//   rename   0, -2, -4 missing, open, bad path or the new name taken, -5 a directory
//   getdir   entries, 0 none, -2, -4 missing directory or bad pattern
//   format   0
// A descriptor works on a copy of the file; close writes a changed copy back
// whole (the commit of card_folder.h). A write that fails marks its descriptor
// and nothing of it is ever committed; a write past the capacity gives -3 and
// changes nothing. A card leaving its slot closes its descriptors unwritten;
// a card whose host folder (or its ".card") is gone has left its slot, and is
// in it again (announced by getinfo as a card just inserted) once the folder
// is back.
// One thread only.
#pragma once

#include <cstdint>

#include "platform/kernel/host_allocator.h"

constexpr int kMcMaxOpenFiles = 3;
constexpr int kMcPathBytes = 1024;
constexpr int kMcTypePs2 = 2;

// Open flags.
constexpr int kMcOpenRead = 0x1;
constexpr int kMcOpenWrite = 0x2;
constexpr int kMcOpenReadWrite = 0x3;
constexpr int kMcOpenCreate = 0x200;
constexpr int kMcOpenTruncate = 0x400;  // start from an empty copy

// Directory entry attributes.
constexpr uint16_t kMcAttrReadable = 0x1;
constexpr uint16_t kMcAttrWritable = 0x2;
constexpr uint16_t kMcAttrExecutable = 0x4;
constexpr uint16_t kMcAttrProtected = 0x8;
constexpr uint16_t kMcAttrFile = 0x10;
constexpr uint16_t kMcAttrSubdir = 0x20;
constexpr uint16_t kMcAttrClosed = 0x80;

constexpr int kMcSyncWait = 0;
constexpr int kMcSyncNoWait = 1;

struct sceMcStDateTime {
  uint8_t resv2;
  uint8_t sec;
  uint8_t min;
  uint8_t hour;
  uint8_t day;
  uint8_t month;
  uint16_t year;
};

struct sceMcTblGetDir {
  sceMcStDateTime _create;
  sceMcStDateTime _modify;
  uint32_t FileSizeByte;
  uint16_t AttrFile;
  uint16_t Reserve1;
  uint32_t Reserve2[2];
  char EntryName[32];
};
static_assert(sizeof(sceMcTblGetDir) == 64, "a directory entry is 64 bytes");

int sceMcGetInfo(int port, int slot, int* type, int* freeBlocks, int* format);
int sceMcGetDir(int port, int slot, const char* name, unsigned mode, int maxEntries, sceMcTblGetDir* table);
int sceMcFormat(int port, int slot);
int sceMcMkdir(int port, int slot, const char* name);
int sceMcChdir(int port, int slot, const char* newDir, char* currentDir);
int sceMcOpen(int port, int slot, const char* name, int mode);
int sceMcClose(int fd);
int sceMcRead(int fd, void* buffer, int size);
int sceMcWrite(int fd, const void* buffer, int size);
int sceMcDelete(int port, int slot, const char* name);
// Renames a file within its directory: `newName` is a name, not a path.
int sceMcRename(int port, int slot, const char* from, const char* newName);
int sceMcSync(int mode, int* cmd, int* result);

// --- platform side and test hooks ---

enum class McOp { GetInfo, GetDir, Format, Mkdir, Chdir, Open, Close, Read, Write, Delete, Rename, Count };

// Puts the card kept in `folder` into slot `card` (0-7), empty before. A missing or empty
// folder becomes a fresh formatted card; a folder with files and no ".card" is refused
// and left alone. False, with the reason in `error`, on refusal.
bool mcInsert(int card, const char* folder, HostString* error);
// Takes the card out (its descriptors close unwritten).
void mcRemove(int card);
// Takes the card out and puts the one in `folder` in.
bool mcExchange(int card, const char* folder, HostString* error);
// Whether the slot holds a card the console can see (not one whose folder is away).
bool mcHasCard(int card);
// Makes the card unformatted: its files are gone, as a console card's would be.
void mcUnformat(int card);
void mcSetCapacity(int card, int blocks);
// The next request of `op` is refused.
void mcRefuseNext(McOp op);
// The next request of `op` is accepted, does nothing and completes with `result`.
void mcFailNext(McOp op, int result);
// The next write stores its first `bytes` bytes, then fails with -8.
void mcFailWriteAfter(int bytes);
// The next commit fails (-8) after writing part of the temporary file.
void mcFailNextCommit();
// The next commit fails (-8) once `bytes` bytes (at most the whole file) reached the temporary
// file: the device gave up there, before the temporary file replaced the old one.
void mcFailNextCommitAfter(int64_t bytes);
// The host disk takes `bytes` more bytes of the card's writes (-1: as many as it has); a write
// past them fails as on a full disk, a commit with -3.
void mcSetHostRoom(int64_t bytes);
// Every request answers `polls` syncs with "busy" before completing.
void mcSetBusyPolls(int polls);
// Writes a card file directly (parents made as needed); false for a bad path or no card.
bool mcPlantFile(int card, const char* path, const void* data, int size);
// Takes every card out and clears every injection and pending request.
void mcReset();
// Receives one line per request as it is issued, with 0 (accepted) or -1 (refused):
// "mc getinfo <port> <slot> <r>", "mc getdir <port> <slot> <name> <r>",
// "mc format <port> <slot> <r>", "mc mkdir <port> <slot> <name> <r>",
// "mc chdir <port> <slot> <path> <r>", "mc open <port> <slot> <name> 0x<flags> <r>",
// "mc close <fd> <r>", "mc read <fd> <size> <r>", "mc write <fd> <size> <r>",
// "mc delete <port> <slot> <name> <r>", "mc rename <port> <slot> <name> <new name> <r>".
// Null stops the log.
using McLogSink = void (*)(const char* line, void* user);
void mcSetLogSink(McLogSink sink, void* user);
