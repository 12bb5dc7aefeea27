// A memory card kept in a host folder.
//
// The folder holds the card's files and directories one to one, plus ".card",
// a short text file with the card's formatted flag, identity and capacity in
// 1 KB blocks (docs/formats.md). Files take their size rounded up to whole
// blocks, directories one block each; the root takes none. Names beginning
// with '.' are the card's own bookkeeping (".card", "._NAME.tmp~" commits in
// flight) and are never card files.
//
// Card paths use '/' separators. Every component has 1-31 printable bytes,
// does not begin with '.' (except "." itself, meaning "here"), and contains
// none of \ : * ? " < > |; ".." is refused. Host entries that are neither
// plain files nor plain directories (symlinks above all) are never followed
// or listed, so nothing outside the folder is touched.
//
// A file is replaced whole: its new contents go to ".NAME.tmp~" beside it,
// which is synced and renamed over the old file. A failure at any point
// removes the temporary file and leaves the old contents as they were.
//
// Every file the card writes gets a check in ".checks" (card_checks.h); a
// read whose bytes fail it is a damaged file. A damaged ".checks" costs the
// checks, not the card: its files pass, as on a card made before the record
// existed, and the next write records a new one. A record that says the card
// is not formatted while the folder holds its files makes the folder a
// damaged card, refused like a damaged ".card".
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kernel/host_allocator.h"

constexpr int kMcBlockBytes = 1024;
constexpr int kMcDefaultCapacityBlocks = 8000;
constexpr int kMcNameBytes = 32;  // a name of at most 31 bytes and its terminator

using McBytes = std::vector<uint8_t, HostAllocator<uint8_t>>;

struct CardMeta {
  bool formatted = true;
  uint32_t identity = 0;
  int capacityBlocks = kMcDefaultCapacityBlocks;
};

enum class CardEntryKind { Missing, File, Directory, Other };

// A card path made safe: its components from the root.
struct CardPath {
  std::vector<HostString, HostAllocator<HostString>> parts;
  HostString text() const;  // "/A/B", "/" for the root
};

// Whether `name` is a valid component (not "." or "..").
bool cardValidName(const char* name, size_t length);
// Resolves `path` against the working directory `cwd` (a normalised card path);
// false for an empty path or any bad component. `allowPatternTail` lets the last
// component contain '*' and '?'.
bool cardResolvePath(const CardPath& cwd, const char* path, bool allowPatternTail, CardPath* out);

// Opens the card in `folder`: a missing or empty folder becomes a fresh formatted card (one
// holding only the cut-off twin of its first ".card" counts as empty; the twin is removed);
// a folder with a valid ".card" is that card; anything else is refused with a message
// in `error`, and nothing is written.
bool cardOpenFolder(const char* folder, CardMeta* meta, HostString* error);
bool cardWriteMeta(const HostString& folder, const CardMeta& meta);

// The host path of a card path; empty when a parent is not a plain directory.
HostString cardHostPath(const HostString& folder, const CardPath& path);
CardEntryKind cardEntryKind(const HostString& folder, const CardPath& path);
// Size in bytes of a plain file, -1 otherwise.
int64_t cardFileSize(const HostString& folder, const CardPath& path);
// Blocks the card's files and directories take.
int64_t cardUsedBlocks(const HostString& folder);
inline int64_t cardBlocksFor(int64_t bytes) { return (bytes + kMcBlockBytes - 1) / kMcBlockBytes; }

bool cardReadFile(const HostString& folder, const CardPath& path, McBytes* out);
// Whether `data`, read from the file at `path`, is what the card last wrote there (true for a
// file the card has no check of, and when ".checks" is missing or damaged).
bool cardFileIntact(const HostString& folder, const CardPath& path, const McBytes& data);

enum class CardWrite { kDone, kNoRoom, kFailed };  // kNoRoom: the host disk is full
// Replaces the file with `data` through its temporary twin and records its check. `failAfter`
// >= 0 makes the commit fail once that many bytes (at most all) reached the temporary file (tests).
CardWrite cardCommitFile(const HostString& folder, const CardPath& path, const McBytes& data, int64_t failAfter);
bool cardMakeDirectory(const HostString& folder, const CardPath& path);
// Removes a file (and its check) or an empty directory.
bool cardDeleteEntry(const HostString& folder, const CardPath& path);
// Gives the file at `from` the missing name `to`, its check with it.
bool cardRenameFile(const HostString& folder, const CardPath& from, const CardPath& to);
// Whether the folder is still there with its ".card" (a card folder removed from under the
// program is a card taken out).
bool cardFolderPresent(const HostString& folder);
// The bytes the host disk still takes for the card's writes, -1 (the default) as many as it has:
// a write past them fails as on a full disk (tests).
void cardSetHostRoom(int64_t bytes);
// Removes every card entry (not ".card").
bool cardErase(const HostString& folder);

struct CardListEntry {
  HostString name;
  bool directory;
  int64_t size;
  int64_t modified;  // seconds since 1970, UTC
};
// The plain files and directories in the directory `dir` whose names match
// `pattern` ('*' any run, '?' one byte; null: all), sorted by name.
std::vector<CardListEntry, HostAllocator<CardListEntry>> cardList(const HostString& folder, const CardPath& dir,
                                                                  const char* pattern);
