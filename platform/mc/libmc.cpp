/*
 * Carries out memory-card requests on host folders and keeps the state they share: slots, open
 * descriptors, one pending request and injected failures. A public call goes through request(),
 * which does the whole work at once and parks the result in g_pending; sceMcSync only hands it
 * over, and until then further requests are refused. Requests that name a slot pass reachable(),
 * which notices folders that vanish or return. Reads and writes work on a copy in memory until
 * closeFile() commits it.
 */
#include "platform/mc/libmc.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/iop/iop_modules.h"
#include "platform/mc/card_folder.h"
#include "platform/pad/libmtap.h"

namespace {

constexpr int kCardCount = 8;
constexpr int kNoCard = -10;

struct Slot {
  bool present = false;
  // The card's folder went away from under the program: the card is out of its slot until the
  // folder (with its ".card") is back, and then it comes in again, as a card put back would.
  bool away = false;
  HostString folder;
  CardMeta meta;
  bool announce = false;  // the next getinfo reports a card that has just come in
  // Goes back to the root whenever the card comes in, is formatted or is unformatted.
  CardPath cwd;
};

// The index in g_files is the fd, and assigning Descriptor{} frees the entry along with its copy.
struct Descriptor {
  bool used = false;
  int card = 0;
  CardPath path;
  McBytes data;
  // Moved on by reads and writes alike; nothing sets it back while the file is open.
  size_t position = 0;
  int access = 0;
  // The close must commit the copy; set by a write, even one of zero bytes, and by truncation.
  bool dirty = false;
  bool failed = false;  // a write failed: nothing of this descriptor is committed
  // The file failed its check: its bytes read as they are, it cannot be changed, and the close
  // reports the damage, so that a reader learns that bytes it cannot tell apart have changed.
  bool damaged = false;
};

struct Pending {
  bool active = false;
  // The McOp value plus one, so GetInfo is 1 and Rename is 11.
  int command = 0;
  int result = 0;
  int pollsLeft = 0;
};

// Apart from busyPolls, each injection is used up by the request that meets it.
struct Injections {
  bool refuse[static_cast<int>(McOp::Count)] = {};
  bool fail[static_cast<int>(McOp::Count)] = {};
  int failResult[static_cast<int>(McOp::Count)] = {};
  int64_t writeFailAfter = -1;
  bool commitFails = false;
  int64_t commitFailAfter = -1;  // with commitFails: the bytes that reach the temporary file, -1 half
  int busyPolls = 0;
};

Slot g_slots[kCardCount];
Descriptor g_files[kMcMaxOpenFiles];
Pending g_pending;
Injections g_inject;
McLogSink g_logSink = nullptr;
void* g_logUser = nullptr;

int logged(int accepted, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The request has already run when its line is logged, because `accepted` is evaluated before the
// call. A line too long for the buffer is cut and goes out without the result.
int logged(int accepted, const char* format, ...) {
  if (g_logSink != nullptr) {
    char line[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n >= 0 && static_cast<size_t>(n) < sizeof line)
      std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " %d", accepted);
    g_logSink(line, g_logUser);
  }
  return accepted;
}

const char* shown(const char* s) { return s ? s : "(null)"; }

bool modulesReady() { return iopModuleLoaded("MCMAN.IRX") && iopModuleLoaded("MCSERV.IRX"); }

// Port 1, slot 2 gives 6; reachable() undoes this with card / 4 for the port and card & 3 for the
// slot.
int cardIndex(int port, int slot) {
  if (port < 0 || port > 1 || slot < 0 || slot > 3) return -1;
  return port * 4 + slot;
}

void dropDescriptors(int card);

// The card in the slot when the console can reach it, else null. A card whose folder went away
// from under the program has left its slot; once the folder is back it is in again, announced
// as a card just inserted (a folder that came back damaged stays out).
Slot* reachable(int card) {
  if (card < 0 || card >= kCardCount || !g_slots[card].present) return nullptr;
  if ((card & 3) != 0 && !mtapAttached(card / 4)) return nullptr;
  Slot& s = g_slots[card];
  if (!cardFolderPresent(s.folder)) {
    // Only the first look after the folder went drops the descriptors; openFile() needs a
    // reachable card, so none are added while it is away.
    if (!s.away) dropDescriptors(card);
    s.away = true;
    return nullptr;
  }
  if (s.away) {
    CardMeta meta;
    // The record is read afresh, as the folder may have changed meanwhile. If it does not open,
    // away stays set and the next request tries again.
    if (!cardOpenFolder(s.folder.c_str(), &meta, nullptr)) return nullptr;
    s.meta = meta;
    s.away = false;
    s.announce = true;
    s.cwd = CardPath{};
  }
  return &s;
}

// The work of a request that needs a formatted card: no card gives kNoCard, an unformatted one -2.
template <typename Work>
int onFormattedCard(int card, Work work) {
  Slot* s = reachable(card);
  if (s == nullptr) return kNoCard;
  if (!s->meta.formatted) return -2;
  return work(*s);
}

void dropDescriptors(int card) {
  for (Descriptor& d : g_files)
    if (d.used && d.card == card) d = Descriptor{};
}

Descriptor* descriptor(int fd) {
  if (fd < 0 || fd >= kMcMaxOpenFiles || !g_files[fd].used) return nullptr;
  return &g_files[fd];
}

int64_t onCardBlocks(const Slot& s, const CardPath& path) {
  const int64_t size = cardFileSize(s.folder, path);
  return size < 0 ? 0 : cardBlocksFor(size);
}

// Blocks in use: the card's entries plus what open copies will add when they are committed.
// `except` leaves one descriptor out.
int64_t usedBlocks(int card, const Descriptor* except) {
  const Slot& s = g_slots[card];
  int64_t used = cardUsedBlocks(s.folder);
  // Only growth counts, since cardUsedBlocks() already has the old file: a 1000-byte file whose
  // copy grew to 2500 bytes goes from 1 block to 3 and adds 2. A shrunken copy adds 0, so its old
  // blocks stay taken until the commit.
  for (const Descriptor& d : g_files)
    if (d.used && d.card == card && d.dirty && !d.failed && &d != except)
      used += std::max<int64_t>(0, cardBlocksFor(static_cast<int64_t>(d.data.size())) - onCardBlocks(s, d.path));
  return used;
}

// Clamped at 0 because mcSetCapacity() can put the capacity below what the card already holds.
int freeBlocks(int card) {
  const int64_t free = g_slots[card].meta.capacityBlocks - usedBlocks(card, nullptr);
  return free < 0 ? 0 : static_cast<int>(free);
}

CardPath parentOf(const CardPath& p) {
  CardPath parent = p;
  if (!parent.parts.empty()) parent.parts.pop_back();
  return parent;
}

// Issues one request: refused (-1) or accepted (0) with its result waiting for sceMcSync.
template <typename Run>
int request(McOp op, Run&& run) {
  const int i = static_cast<int>(op);
  // Comes before the injections, so a call made while another result waits leaves a mcRefuseNext()
  // or mcFailNext() armed.
  if (!modulesReady() || g_pending.active) return -1;
  if (g_inject.refuse[i]) {
    g_inject.refuse[i] = false;
    return -1;
  }
  int result;
  // run() is skipped altogether, so a forced failure touches neither the card nor the caller's
  // buffers.
  if (g_inject.fail[i]) {
    g_inject.fail[i] = false;
    result = g_inject.failResult[i];
  } else {
    result = run();
  }
  g_pending = Pending{true, i + 1, result, g_inject.busyPolls};
  return 0;
}

// Breaks the time down as UTC. tm counts months from 0 and years from 1900, so January 2000
// arrives as 0 and 100 and is stored as 1 and 2000.
void fillDate(sceMcStDateTime* d, int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  d->resv2 = 0;
  d->sec = static_cast<uint8_t>(tm.tm_sec);
  d->min = static_cast<uint8_t>(tm.tm_min);
  d->hour = static_cast<uint8_t>(tm.tm_hour);
  d->day = static_cast<uint8_t>(tm.tm_mday);
  d->month = static_cast<uint8_t>(tm.tm_mon + 1);
  d->year = static_cast<uint16_t>(tm.tm_year + 1900);
}

bool hasWildcard(const HostString& s) { return s.find_first_of("*?") != HostString::npos; }

// A name that is a directory lists its contents; otherwise the last component is matched as a
// pattern in its parent. A plain file name thus gives its own entry, and a missing name in an
// existing directory gives 0, not -4.
int getDir(Slot& s, const char* name, int maxEntries, sceMcTblGetDir* table) {
  CardPath path;
  if (table == nullptr || !cardResolvePath(s.cwd, name, true, &path)) return -4;
  CardPath dir = path;
  HostString pattern;
  const bool wholeDirectory = !path.parts.empty() && hasWildcard(path.parts.back())
                                  ? false
                                  : cardEntryKind(s.folder, path) == CardEntryKind::Directory;
  if (!wholeDirectory) {
    pattern = path.parts.back();
    dir = parentOf(path);
  }
  if (cardEntryKind(s.folder, dir) != CardEntryKind::Directory) return -4;
  const auto entries = cardList(s.folder, dir, wholeDirectory ? nullptr : pattern.c_str());
  int n = 0;
  for (const CardListEntry& e : entries) {
    // The list is sorted by name, so a short table gets the first names and the rest are dropped.
    if (n >= maxEntries) break;
    sceMcTblGetDir& t = table[n++];
    // Clears the reserved fields and supplies the terminator that strncpy leaves out for a 31-byte
    // name.
    std::memset(&t, 0, sizeof t);
    fillDate(&t._create, e.modified);
    fillDate(&t._modify, e.modified);
    t.FileSizeByte = static_cast<uint32_t>(e.size);
    t.AttrFile = static_cast<uint16_t>(kMcAttrReadable | kMcAttrWritable | kMcAttrExecutable | kMcAttrClosed |
                                       (e.directory ? kMcAttrSubdir : kMcAttrFile));
    std::strncpy(t.EntryName, e.name.c_str(), sizeof t.EntryName - 1);
  }
  return n;
}

int makeDirectory(Slot& s, int card, const char* name) {
  CardPath path;
  if (!cardResolvePath(s.cwd, name, false, &path) || path.parts.empty()) return -4;
  if (cardEntryKind(s.folder, path) != CardEntryKind::Missing) return -4;
  if (cardEntryKind(s.folder, parentOf(path)) != CardEntryKind::Directory) return -4;
  // A directory costs one block, and growth held in open copies counts as taken: with 10 of 10
  // blocks in use, 11 > 10 gives -3.
  if (usedBlocks(card, nullptr) + 1 > s.meta.capacityBlocks) return -3;
  return cardMakeDirectory(s.folder, path) ? 0 : -4;
}

int changeDirectory(Slot& s, const char* newDir, char* currentDir) {
  CardPath path;
  if (!cardResolvePath(s.cwd, newDir, false, &path) || cardEntryKind(s.folder, path) != CardEntryKind::Directory)
    return -4;
  s.cwd = path;
  if (currentDir != nullptr) {
    // strncpy pads with zeros, so currentDir must have room for all kMcPathBytes bytes however
    // short the path.
    std::strncpy(currentDir, path.text().c_str(), kMcPathBytes - 1);
    currentDir[kMcPathBytes - 1] = '\0';
  }
  return 0;
}

int openFile(Slot& s, int card, const char* name, int flags) {
  CardPath path;
  if (!cardResolvePath(s.cwd, name, false, &path)) return -4;
  const CardEntryKind kind = cardEntryKind(s.folder, path);
  if (kind == CardEntryKind::Directory) return -5;
  if (kind == CardEntryKind::Other) return -4;
  const bool create = (flags & kMcOpenCreate) != 0;
  if (kind == CardEntryKind::File && create) return -4;
  if (kind == CardEntryKind::Missing &&
      (!create || cardEntryKind(s.folder, parentOf(path)) != CardEntryKind::Directory))
    return -4;
  // The free entry is found before anything is written, so an open refused with -7 creates no
  // empty file.
  int fd = 0;
  while (fd < kMcMaxOpenFiles && g_files[fd].used) ++fd;
  if (fd == kMcMaxOpenFiles) return -7;
  Descriptor d;
  if (kind == CardEntryKind::Missing) {
    // A new file is committed empty at once, so it exists before the close and stays if the
    // descriptor is dropped. At 0 bytes it takes no blocks.
    if (cardCommitFile(s.folder, path, d.data, -1) != CardWrite::kDone) return -4;
  } else if (!cardReadFile(s.folder, path, &d.data)) {
    return -4;
  }
  d.used = true;
  d.card = card;
  d.path = path;
  d.access = (flags & kMcOpenReadWrite) != 0 ? (flags & kMcOpenReadWrite) : kMcOpenRead;
  // Without write access the flag is ignored. Setting dirty makes a close without writes still
  // commit the empty file, and the check is skipped because the old bytes are discarded.
  if ((flags & kMcOpenTruncate) != 0 && (d.access & kMcOpenWrite) != 0) {
    d.data.clear();
    d.dirty = true;
  } else if (kind == CardEntryKind::File && !cardFileIntact(s.folder, path, d.data)) {
    d.damaged = true;
  }
  g_files[fd] = std::move(d);
  return fd;
}

int closeFile(int fd) {
  Descriptor* d = descriptor(fd);
  if (d == nullptr) return -4;
  // Moved out and freed first, so the fd is gone whatever the result, and reachable() cannot drop
  // the data about to be committed.
  Descriptor closing = std::move(*d);
  *d = Descriptor{};
  if (closing.failed || closing.damaged) return -8;
  if (!closing.dirty) return 0;
  const Slot* s = reachable(closing.card);
  if (s == nullptr) return -8;
  int64_t failAfter = -1;
  // Only a changed copy on a reachable card gets here, so other closes leave the injection armed.
  // Without a byte count the commit fails halfway: 1001 bytes give 500.
  if (g_inject.commitFails) {
    g_inject.commitFails = false;
    failAfter = g_inject.commitFailAfter >= 0 ? g_inject.commitFailAfter : static_cast<int64_t>(closing.data.size() / 2);
    g_inject.commitFailAfter = -1;
  }
  switch (cardCommitFile(s->folder, closing.path, closing.data, failAfter)) {
    case CardWrite::kDone:
      return 0;
    case CardWrite::kNoRoom:
      return -3;
    case CardWrite::kFailed:
      break;
  }
  return -8;
}

int readFile(int fd, void* buffer, int size) {
  Descriptor* d = descriptor(fd);
  if (d == nullptr || (d->access & kMcOpenRead) == 0 || size < 0 || (buffer == nullptr && size > 0)) return -4;
  // The comparison keeps the unsigned subtraction from wrapping. With 10 bytes, position 8 and
  // size 4, 2 bytes are read; at the end the result is 0.
  const size_t left = d->data.size() > d->position ? d->data.size() - d->position : 0;
  const size_t n = std::min(left, static_cast<size_t>(size));
  if (n > 0) std::memcpy(buffer, d->data.data() + d->position, n);
  d->position += n;
  return static_cast<int>(n);
}

// Grows the copy only past its end: 4 bytes at position 8 of a 10-byte copy make 12, while 4 bytes
// at position 0 keep the size and the tail.
void store(Descriptor& d, const void* buffer, size_t n) {
  if (d.position + n > d.data.size()) d.data.resize(d.position + n);
  if (n > 0) std::memcpy(d.data.data() + d.position, buffer, n);
  d.position += n;
  d.dirty = true;
}

int writeFile(int fd, const void* buffer, int size) {
  Descriptor* d = descriptor(fd);
  if (d == nullptr || (d->access & kMcOpenWrite) == 0 || size < 0 || (buffer == nullptr && size > 0)) return -4;
  if (d->failed || d->damaged) return -8;
  // The write fails even when it is shorter than the limit: with a limit of 100, a 40-byte write
  // stores all 40 and returns -8. store() sets dirty, but failed outweighs it in closeFile() and
  // usedBlocks().
  if (g_inject.writeFailAfter >= 0) {
    store(*d, buffer, std::min(static_cast<size_t>(g_inject.writeFailAfter), static_cast<size_t>(size)));
    g_inject.writeFailAfter = -1;
    d->failed = true;
    return -8;
  }
  const Slot& s = g_slots[d->card];
  const size_t newSize = std::max(d->data.size(), d->position + static_cast<size_t>(size));
  // The descriptor's whole growth over its file on the card is counted here and left out of
  // usedBlocks(), so earlier writes are not charged twice. If the file has 1 block, the copy would
  // reach 3 and usedBlocks() gives 10, growth is 2 and 12 is held against the capacity.
  const int64_t growth = std::max<int64_t>(0, cardBlocksFor(static_cast<int64_t>(newSize)) - onCardBlocks(s, d->path));
  if (usedBlocks(d->card, d) + growth > s.meta.capacityBlocks) {
    // The copy and position stay as they were, but later writes and the close give -8.
    d->failed = true;
    return -3;
  }
  store(*d, buffer, static_cast<size_t>(size));
  return size;
}

int deleteEntry(Slot& s, const char* name) {
  CardPath path;
  if (!cardResolvePath(s.cwd, name, false, &path) || path.parts.empty()) return -4;
  const CardEntryKind kind = cardEntryKind(s.folder, path);
  if (kind == CardEntryKind::Directory && !cardList(s.folder, path, nullptr).empty()) return -5;
  if (kind != CardEntryKind::File && kind != CardEntryKind::Directory) return -4;
  // An open copy would be committed under this path at its close, after the delete. The card
  // number comes from the slot's place in g_slots, so `s` must be an element of that array.
  for (const Descriptor& d : g_files)
    if (d.used && d.card == static_cast<int>(&s - g_slots) && d.path.text() == path.text()) return -4;
  return cardDeleteEntry(s.folder, path) ? 0 : -8;
}

int renameFile(Slot& s, const char* from, const char* newName) {
  CardPath source;
  if (!cardResolvePath(s.cwd, from, false, &source) || source.parts.empty()) return -4;
  if (newName == nullptr || !cardValidName(newName, std::strlen(newName))) return -4;
  const CardEntryKind kind = cardEntryKind(s.folder, source);
  if (kind == CardEntryKind::Directory) return -5;
  if (kind != CardEntryKind::File) return -4;
  // The new name stays in the source's directory. An existing target is refused, so renaming a
  // file to its own name gives -4.
  CardPath target = parentOf(source);
  target.parts.emplace_back(newName);
  if (cardEntryKind(s.folder, target) != CardEntryKind::Missing) return -4;
  for (const Descriptor& d : g_files)
    if (d.used && d.card == static_cast<int>(&s - g_slots) && d.path.text() == source.text()) return -4;
  return cardRenameFile(s.folder, source, target) ? 0 : -8;
}

}  // namespace

// The slot is looked up inside the work, so a bad port or an empty slot does not refuse the call:
// it is accepted and its result is -10. The other calls that take a port and slot work the same
// way.
int sceMcDelete(int port, int slot, const char* name) {
  const int card = cardIndex(port, slot);
  return logged(
      request(McOp::Delete, [&] { return onFormattedCard(card, [&](Slot& s) { return deleteEntry(s, name); }); }),
      "mc delete %d %d %s", port, slot, shown(name));
}

int sceMcRename(int port, int slot, const char* from, const char* newName) {
  const int card = cardIndex(port, slot);
  return logged(request(McOp::Rename,
                        [&] { return onFormattedCard(card, [&](Slot& s) { return renameFile(s, from, newName); }); }),
                "mc rename %d %d %s %s", port, slot, shown(from), shown(newName));
}

int sceMcGetInfo(int port, int slot, int* type, int* free, int* format) {
  const int card = cardIndex(port, slot);
  return logged(request(McOp::GetInfo,
                        [&] {
                          Slot* s = reachable(card);
                          if (s == nullptr) return kNoCard;
                          if (type) *type = kMcTypePs2;
                          if (free) *free = s->meta.formatted ? freeBlocks(card) : 0;
                          if (format) *format = s->meta.formatted ? 1 : 0;
                          // Reading the announcement clears it: a new formatted card gives -1
                          // once, then 0. An unformatted one gives -2 once, then 0 with `format`
                          // still 0.
                          const bool announce = s->announce;
                          s->announce = false;
                          return announce ? (s->meta.formatted ? -1 : -2) : 0;
                        }),
                "mc getinfo %d %d", port, slot);
}

int sceMcGetDir(int port, int slot, const char* name, unsigned /*mode*/, int maxEntries, sceMcTblGetDir* table) {
  const int card = cardIndex(port, slot);
  return logged(
      request(McOp::GetDir,
              [&] { return onFormattedCard(card, [&](Slot& s) { return getDir(s, name, maxEntries, table); }); }),
      "mc getdir %d %d %s", port, slot, shown(name));
}

int sceMcFormat(int port, int slot) {
  const int card = cardIndex(port, slot);
  return logged(request(McOp::Format,
                        [&] {
                          Slot* s = reachable(card);
                          if (s == nullptr) return kNoCard;
                          // Open copies go first; a later close would otherwise commit an old file
                          // onto the formatted card.
                          dropDescriptors(card);
                          const bool erased = cardErase(s->folder);
                          s->meta.formatted = true;
                          s->cwd = CardPath{};
                          // The record is written only once the files are erased; identity and
                          // capacity carry over in meta.
                          return erased && cardWriteMeta(s->folder, s->meta) ? 0 : -8;
                        }),
                "mc format %d %d", port, slot);
}

int sceMcMkdir(int port, int slot, const char* name) {
  const int card = cardIndex(port, slot);
  return logged(request(McOp::Mkdir,
                        [&] { return onFormattedCard(card, [&](Slot& s) { return makeDirectory(s, card, name); }); }),
                "mc mkdir %d %d %s", port, slot, shown(name));
}

int sceMcChdir(int port, int slot, const char* newDir, char* currentDir) {
  const int card = cardIndex(port, slot);
  return logged(
      request(McOp::Chdir,
              [&] { return onFormattedCard(card, [&](Slot& s) { return changeDirectory(s, newDir, currentDir); }); }),
      "mc chdir %d %d %s", port, slot, shown(newDir));
}

int sceMcOpen(int port, int slot, const char* name, int mode) {
  const int card = cardIndex(port, slot);
  return logged(request(McOp::Open,
                        [&] { return onFormattedCard(card, [&](Slot& s) { return openFile(s, card, name, mode); }); }),
                "mc open %d %d %s 0x%x", port, slot, shown(name), mode);
}

int sceMcClose(int fd) {
  return logged(request(McOp::Close, [&] { return closeFile(fd); }), "mc close %d", fd);
}

int sceMcRead(int fd, void* buffer, int size) {
  return logged(request(McOp::Read, [&] { return readFile(fd, buffer, size); }), "mc read %d %d", fd, size);
}

int sceMcWrite(int fd, const void* buffer, int size) {
  return logged(request(McOp::Write, [&] { return writeFile(fd, buffer, size); }), "mc write %d %d", fd, size);
}

// Any mode but kMcSyncNoWait skips the remaining busy polls. With 2 polls set, no-wait calls
// return 0, 0 and then 1.
int sceMcSync(int mode, int* cmd, int* result) {
  if (!g_pending.active) return -1;
  if (mode == kMcSyncNoWait && g_pending.pollsLeft > 0) {
    --g_pending.pollsLeft;
    return 0;
  }
  if (cmd) *cmd = g_pending.command;
  if (result) *result = g_pending.result;
  g_pending.active = false;
  return 1;
}

bool mcInsert(int card, const char* folder, HostString* error) {
  if (card < 0 || card >= kCardCount) {
    if (error) *error = "no such memory card slot";
    return false;
  }
  // A card that is away does not hold its slot; its descriptors were dropped when it was found
  // missing, so another card can take its place.
  if (g_slots[card].present && !g_slots[card].away) {
    if (error) *error = "the slot already holds a card";
    return false;
  }
  CardMeta meta;
  // The slot changes only after the folder has opened, so a refusal leaves it as it was.
  if (!cardOpenFolder(folder, &meta, error)) return false;
  Slot& s = g_slots[card];
  s = Slot{};
  s.present = true;
  s.folder = folder;
  s.meta = meta;
  s.announce = true;
  return true;
}

// Descriptors know their card by number alone, so any left open would commit to the next card in
// this slot.
void mcRemove(int card) {
  if (card < 0 || card >= kCardCount) return;
  dropDescriptors(card);
  g_slots[card] = Slot{};
}

// Removal comes first, so the slot stays empty when the new folder is refused.
bool mcExchange(int card, const char* folder, HostString* error) {
  mcRemove(card);
  return mcInsert(card, folder, error);
}

bool mcHasCard(int card) { return card >= 0 && card < kCardCount && g_slots[card].present && !g_slots[card].away; }


void mcUnformat(int card) {
  if (!mcHasCard(card)) return;
  dropDescriptors(card);
  // The files go before the record changes, because a record marked unformatted beside remaining
  // files makes a damaged card.
  cardErase(g_slots[card].folder);
  g_slots[card].meta.formatted = false;
  g_slots[card].cwd = CardPath{};
  cardWriteMeta(g_slots[card].folder, g_slots[card].meta);
}

// Files beyond the new capacity stay; free blocks then show 0 and further writes give -3.
void mcSetCapacity(int card, int blocks) {
  if (!mcHasCard(card) || blocks < 0) return;
  g_slots[card].meta.capacityBlocks = blocks;
  cardWriteMeta(g_slots[card].folder, g_slots[card].meta);
}

void mcRefuseNext(McOp op) {
  if (op < McOp::Count) g_inject.refuse[static_cast<int>(op)] = true;
}

void mcFailNext(McOp op, int result) {
  if (op >= McOp::Count) return;
  g_inject.fail[static_cast<int>(op)] = true;
  g_inject.failResult[static_cast<int>(op)] = result;
}

void mcFailWriteAfter(int bytes) { g_inject.writeFailAfter = bytes < 0 ? -1 : bytes; }
void mcFailNextCommit() {
  g_inject.commitFails = true;
  g_inject.commitFailAfter = -1;
}
// Negative counts become 0, since -1 in the field means half.
void mcFailNextCommitAfter(int64_t bytes) {
  g_inject.commitFails = true;
  g_inject.commitFailAfter = bytes < 0 ? 0 : bytes;
}
// Copied into each request as it is issued, so a change does not affect one already pending.
void mcSetBusyPolls(int polls) { g_inject.busyPolls = polls < 0 ? 0 : polls; }

// Works outside the request path: the path starts at the root, not at the working directory, the
// card's capacity is not checked, and an armed commit failure stays armed.
bool mcPlantFile(int card, const char* path, const void* data, int size) {
  if (!mcHasCard(card) || size < 0 || (data == nullptr && size > 0)) return false;
  const Slot& s = g_slots[card];
  CardPath target;
  if (!cardResolvePath(CardPath{}, path, false, &target) || target.parts.empty()) return false;
  CardPath dir;
  // Parents are made from the top down: for "A/B/c", first "A", then "A/B".
  for (size_t i = 0; i + 1 < target.parts.size(); ++i) {
    dir.parts.push_back(target.parts[i]);
    if (cardEntryKind(s.folder, dir) == CardEntryKind::Missing && !cardMakeDirectory(s.folder, dir)) return false;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  return cardCommitFile(s.folder, target, McBytes(bytes, bytes + size), -1) == CardWrite::kDone;
}

void mcSetHostRoom(int64_t bytes) { cardSetHostRoom(bytes); }

// The log sink stays set, and the host folders keep their files.
void mcReset() {
  for (int card = 0; card < kCardCount; ++card) mcRemove(card);
  g_pending = Pending{};
  g_inject = Injections{};
  cardSetHostRoom(-1);
}

void mcSetLogSink(McLogSink sink, void* user) {
  g_logSink = sink;
  g_logUser = user;
}
