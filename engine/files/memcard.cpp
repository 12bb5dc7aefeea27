/*
 * Turns libmc's asynchronous requests into blocking calls. The operations on a mounted card go
 * through requestOnMountedCard, which re-reads the card's status, issues one library call, spins
 * on sceMcSync and translates the result through that operation's table. ovMemCardReadStatus also
 * serves mounting, locking and maintenance, and it is what notices an exchanged card. The mounted
 * card, the last error and the raw directory buffer are single module-wide values, so one call has
 * to finish before another begins.
 */
#include "engine/files/memcard.h"

#include <cstring>
#include <span>

#include "engine/base/heap.h"
#include "platform/mc/libmc.h"
#include "platform/pad/libmtap.h"

namespace {

// Availability by multitap presence (index: 1 for port 0's, + 2 for port 1's); bit port x 4 + slot.
constexpr uint32_t kAvailableMasks[4] = {0x11, 0x11F, 0x2F1, 0x3FF};
constexpr int kSyncGone = -1000;  // sceMcSync had nothing pending: maps to "unavailable"

_MEMCARD memCards[kMemCardCount];
_MEMCARD* pCard = nullptr;
int currentError = 0;
int memCardsLocked = 0;
uint32_t memCardConnectionBits = 0;
ovMemCardChangedHandler memCardChangedHandler = nullptr;
int memCardChangedHandlerEnabled = 0;
char currentWorkingDirectory[kMcPathBytes];
// Raw result of the latest directory read. One buffer serves the eight cards, so a listing must be
// converted before another read replaces it.
sceMcTblGetDir directoryBuffer[kMemCardDirectoryCapacity];
int directorySize = 0;

int finish(int code) {
  currentError = code;
  return code;
}

// Waits for the accepted request without blocking the library, and returns its result.
int waitForResult() {
  int command = 0;
  int result = 0;
  for (;;) {
    const int done = sceMcSync(kMcSyncNoWait, &command, &result);
    if (done == 1) return result;
    if (done < 0) return kSyncGone;
  }
}

uint32_t multitapBits() { return (sceMtapGetConnection(2) ? 0x100u : 0u) | (sceMtapGetConnection(3) ? 0x200u : 0u); }

// A multitap on port 1 alone gives index 2 and mask 0x2F1: card 0, cards 4-7 and the multitap's
// own bit 9.
uint32_t availableMask() {
  const uint32_t taps = multitapBits();
  return kAvailableMasks[((taps & 0x100) ? 1 : 0) + ((taps & 0x200) ? 2 : 0)];
}

void unmountCard() {
  if (pCard != nullptr) ovMemCardFreeDir(pCard);
  pCard = nullptr;
}

// The start every operation on the mounted card shares: 0 to go on, else the code to give.
int checkMountedCard() {
  if (pCard == nullptr) return kMemCardNotMounted;
  const int status = ovMemCardReadStatus(pCard, 0, 0, 0);
  if (status != kMemCardOk) return status;
  // The library compares with the previous look, so it reports an exchange once. The mount is
  // dropped on that report; otherwise the next operation would work on a card the caller never
  // mounted.
  if (pCard->status.switched) {
    unmountCard();
    return kMemCardExchanged;
  }
  return kMemCardOk;
}

// A library result and the engine code it becomes. Each operation has its table; a result
// that its table does not list means the card went away (kMemCardUnavailable).
struct LibraryCode {
  int result;
  int code;
};
constexpr LibraryCode kMkDirCodes[] = {{-2, kMemCardUnformatted}, {-3, kMemCardFull}, {-4, kMemCardExists}};
constexpr LibraryCode kChDirCodes[] = {{-2, kMemCardUnformatted}, {-4, kMemCardChDirMissing}};
constexpr LibraryCode kOpenCodes[] = {{-2, kMemCardUnformatted},
                                      {-3, kMemCardOpenExists},
                                      {-4, kMemCardOpenExists},
                                      {-5, kMemCardNotFile},
                                      {-7, kMemCardTooManyOpen}};
constexpr LibraryCode kCloseCodes[] = {{-2, kMemCardUnformatted}, {-3, kMemCardFull}, {-4, kMemCardBadDescriptor}};
constexpr LibraryCode kDeleteCodes[] = {{-2, kMemCardUnformatted}, {-4, kMemCardOpenExists}, {-5, kMemCardNotFile}};
constexpr LibraryCode kReadCodes[] = {
    {-2, kMemCardUnformatted}, {-3, kMemCardReadNoData}, {-4, kMemCardBadDescriptor}, {-5, kMemCardReadNotFile}};
constexpr LibraryCode kWriteCodes[] = {{-2, kMemCardUnformatted},
                                       {-3, kMemCardFull},
                                       {-4, kMemCardBadDescriptor},
                                       {-5, kMemCardWriteNotFile},
                                       {-8, kMemCardWriteFailed}};
// 0 is listed because the directory read takes only counts above 0 as success.
constexpr LibraryCode kGetDirCodes[] = {
    {-5, kMemCardNotFile}, {-4, kMemCardDirMissing}, {-2, kMemCardUnformatted}, {0, kMemCardDirEmpty}};

int codeFor(int result, std::span<const LibraryCode> table) {
  for (const LibraryCode& c : table)
    if (c.result == result) return c.code;
  return kMemCardUnavailable;
}

// What a request's success looks like: only 0, or any count >= 0 (bytes, a descriptor).
enum class Success { kZero, kCount };

// One request on the mounted card, as every operation makes it: the mount check, the request
// (`issue` returns the library's answer; a refusal gives `refused`), the wait for its result and
// that result as an engine code, kept as the last error. A success's result goes to *result.
template <typename Issue>
int requestOnMountedCard(Issue issue, int refused, std::span<const LibraryCode> codes, Success success = Success::kZero,
                         int* result = nullptr) {
  // The check waits for its own library request, so none is pending when issue() runs. Having
  // passed, it also guarantees a non-null pCard to the lambdas, which read it only when called.
  const int check = checkMountedCard();
  if (check != kMemCardOk) return finish(check);
  if (issue() != 0) return finish(refused);
  const int r = waitForResult();
  // With kZero a positive result is no success and goes to the table. *result is written on
  // success only, so callers preset it to the value a failure should return.
  if (r == 0 || (success == Success::kCount && r > 0)) {
    if (result != nullptr) *result = r;
    return finish(kMemCardOk);
  }
  return finish(codeFor(r, codes));
}

// Opens with library flags; the descriptor + 1, or 0.
int openWithFlags(const char* name, int flags) {
  int descriptor = 0;
  const int code = requestOnMountedCard([&] { return sceMcOpen(pCard->port, pCard->slot, name, flags); },
                                        kMemCardOpenRefused, kOpenCodes, Success::kCount, &descriptor);
  // Library descriptor 0 leaves here as 1; close, read and write take the 1 off again.
  return code == kMemCardOk ? descriptor + 1 : 0;
}

// Readable plus writable gives 0x1 | 0x20 | 0x2 = 0x23.
uint32_t convertAttributes(uint16_t a) {
  uint32_t out = 0;
  if (a & kMcAttrReadable) out |= kMemCardAttrRead | kMemCardAttrReadable2;
  if (a & kMcAttrWritable) out |= kMemCardAttrWrite;
  if (a & kMcAttrExecutable) out |= kMemCardAttrExecute;
  if (a & kMcAttrProtected) out |= kMemCardAttrProtected;
  if (a & kMcAttrClosed) out |= kMemCardAttrClosed;
  return out;
}

void convertDate(_MemCardDate* out, const sceMcStDateTime& in) {
  out->pad1 = 0;
  out->second = in.sec;
  out->minute = in.min;
  out->hour = in.hour;
  out->day = in.day;
  out->month = in.month;
  out->year = in.year;
}

}  // namespace

// Refreshes one record from its slot. connected and switched are cleared first and describe this
// look alone; freeBlocks and formatted otherwise keep their last reading unless asked for, though
// a -2 result clears formatted regardless. A failure frees the card's listing.
int ovMemCardReadStatus(_MEMCARD* card, int wantFree, int wantFormat, int readDir) {
  if (card == nullptr) return finish(kMemCardStatusRefused);
  if (wantFree) card->status.freeBlocks = 0;
  if (wantFormat) card->status.formatted = 0;
  card->status.connected = 0;
  card->status.switched = 0;
  int error = kMemCardOk;
  const bool inRange = card->port >= 0 && card->port <= 1 && card->slot >= 0 && card->slot <= 3;
  // The range test comes first because port and slot set the shift. Port 1, slot 2 tests bit 6,
  // which is set only in the masks with a multitap on port 1.
  card->status.available = inRange ? (availableMask() >> (card->port * 4 + card->slot)) & 1 : 0;
  if (!card->status.available) {
    error = kMemCardUnavailable;
  } else if (sceMcGetInfo(card->port, card->slot, nullptr, wantFree ? &card->status.freeBlocks : nullptr,
                          wantFormat ? &card->status.formatted : nullptr) != 0) {
    error = kMemCardStatusRefused;
  } else {
    switch (waitForResult()) {
      case 0:
        card->status.connected = 1;
        if (readDir) ovMemCardReadDir(card, ".");
        break;
      // -1 and -2 both mean another card than at the last look, -2 an unformatted one. Neither is
      // an error here: the caller decides from `switched`, and no listing is read.
      case -1:
        card->status.connected = 1;
        card->status.switched = 1;
        break;
      case -2:
        card->status.connected = 1;
        card->status.switched = 1;
        card->status.formatted = 0;
        break;
      default:
        error = kMemCardUnavailable;
        break;
    }
  }
  if (error != kMemCardOk) ovMemCardFreeDir(card);
  return finish(error);
}

// Succeeds for a valid number even when the slot is empty, since the status result is not passed
// on and the final finish() replaces its error. The status read also uses up the exchange report
// of a newly inserted card, so the first operation does not unmount it.
int ovMemCardMount(int card) {
  if (pCard != nullptr) return finish(kMemCardAlreadyMounted);
  if (card < 0 || card >= kMemCardCount) {
    pCard = nullptr;
    return finish(kMemCardBadCard);
  }
  pCard = &memCards[card];
  // The record names its own slot even before the first lock, so mounting card n works on card n.
  pCard->port = card / 4;
  pCard->slot = card % 4;
  ovMemCardReadStatus(pCard, 1, 1, 0);
  return finish(kMemCardOk);
}

int ovMemCardUnmount() {
  unmountCard();
  return finish(kMemCardOk);
}

int ovMemCardFormat() {
  const int code =
      requestOnMountedCard([] { return sceMcFormat(pCard->port, pCard->slot); }, kMemCardFormatRefused, {});
  // The check inside the request does not ask for the format state, so the record is updated here.
  if (code == kMemCardOk) pCard->status.formatted = 1;
  return code;
}

int ovMemCardMkDir(const char* name) {
  return requestOnMountedCard([&] { return sceMcMkdir(pCard->port, pCard->slot, name); }, kMemCardMkDirRefused,
                              kMkDirCodes);
}

int ovMemCardChDir(const char* path) {
  return requestOnMountedCard([&] { return sceMcChdir(pCard->port, pCard->slot, path, currentWorkingDirectory); },
                              kMemCardChDirRefused, kChDirCodes);
}

int ovMemCardOpen(const char* name, int mode) {
  // The comma stores the error through finish() and still returns 0, the failure value of a
  // descriptor.
  if (pCard == nullptr) return finish(kMemCardNotMounted), 0;
  int flags = 0;
  if (mode & kMemCardModeRead) flags |= kMcOpenRead;
  if (mode & kMemCardModeWrite) flags |= kMcOpenWrite;
  // Either access bit opens read-write, as the game always has.
  if (mode & (kMemCardModeRead | kMemCardModeWrite)) flags |= kMcOpenReadWrite;
  if (mode & kMemCardModeCreate) flags |= kMcOpenCreate;
  if (flags == 0) return finish(kMemCardNoMode), 0;
  return openWithFlags(name, flags);
}

int ovMemCardClose(int descriptor) {
  return requestOnMountedCard([&] { return sceMcClose(descriptor - 1); }, kMemCardCloseRefused, kCloseCodes);
}

int ovMemCardRead(int descriptor, void* buffer, int size) {
  // Stays 0 on failure. A successful read can also give 0, so only the last error tells them
  // apart.
  int bytes = 0;
  requestOnMountedCard([&] { return sceMcRead(descriptor - 1, buffer, size); }, kMemCardReadRefused, kReadCodes,
                       Success::kCount, &bytes);
  return bytes;
}

int ovMemCardWrite(int descriptor, const void* buffer, int size) {
  int bytes = 0;
  requestOnMountedCard([&] { return sceMcWrite(descriptor - 1, buffer, size); }, kMemCardWriteFailed, kWriteCodes,
                       Success::kCount, &bytes);
  return bytes;
}

// The first open asks for a new file. Only when it gives kMemCardOpenExists and `overwrite` is set
// does a second open truncate the old one; without `overwrite` the call returns 0 and that code
// stays as the last error.
int ovMemCardWriteFile(const char* name, const void* buffer, int size, int overwrite) {
  if (name == nullptr) return finish(kMemCardNoName), 0;
  if (buffer == nullptr || size <= 0) return finish(kMemCardNoData), 0;
  int fd = ovMemCardOpen(name, kMemCardModeWrite | kMemCardModeCreate);
  if (fd == 0 && currentError == kMemCardOpenExists && overwrite) {
    // Rewrite from an empty copy, so a shorter save does not keep the old file's tail.
    fd = openWithFlags(name, kMcOpenReadWrite | kMcOpenTruncate);
  }
  if (fd == 0) return 0;
  const int written = ovMemCardWrite(fd, buffer, size);
  // ovMemCardWrite returns only a count, so success is judged by the error it has just stored; no
  // other card call may come in between.
  if (currentError != kMemCardOk) {
    // Close the descriptor even though the write failed, or repeated failures use up
    // all three and every later open fails; the card commits nothing of it.
    const int writeError = currentError;
    ovMemCardClose(fd);
    // The close has replaced the last error, so the write's code is put back for the caller.
    finish(writeError);
    return written;
  }
  // The file is written on close: a close that fails kept none of the bytes.
  return ovMemCardClose(fd) == kMemCardOk ? written : 0;
}

int ovMemCardDelete(const char* name) {
  return requestOnMountedCard([&] { return sceMcDelete(pCard->port, pCard->slot, name); }, kMemCardDeleteRefused,
                              kDeleteCodes);
}

int ovMemCardRename(const char* name, const char* newName) {
  return requestOnMountedCard([&] { return sceMcRename(pCard->port, pCard->slot, name, newName); },
                              kMemCardRenameRefused, kDeleteCodes);
}

int ovMemCardGetStatus(int* connected, int* switched, int* formatted, int* freeBytes) {
  if (pCard == nullptr) return kMemCardNotMounted;
  const int error = ovMemCardReadStatus(pCard, freeBytes != nullptr, formatted != nullptr, 0);
  // On failure the outputs get zeros, not old record values. An exchanged card counts as success
  // here, with *switched set to 1.
  const bool ok = error == kMemCardOk;
  if (connected) *connected = ok ? pCard->status.connected : 0;
  if (switched) *switched = ok ? pCard->status.switched : 0;
  if (formatted) *formatted = ok ? pCard->status.formatted : 0;
  if (freeBytes) *freeBytes = ok ? pCard->status.freeBlocks * 1024 : 0;
  return error;
}

// Records the baseline that maintenance compares with. The reads also use up pending exchange
// reports, so a later `switched` means a change after this call. Port and slot are set first
// because the read finds its slot through them. A mounted card is unmounted.
int ovMemCardLock() {
  memCardsLocked = 1;
  uint32_t bits = multitapBits();
  for (int i = 0; i < kMemCardCount; ++i) {
    memCards[i].port = i / 4;
    memCards[i].slot = i % 4;
    ovMemCardReadStatus(&memCards[i], 1, 1, 0);
    if (memCards[i].status.connected) bits |= 1u << i;
  }
  memCardConnectionBits = bits;
  unmountCard();
  return finish(kMemCardOk);
}

int ovMemCardUnlock() {
  memCardsLocked = 0;
  return finish(kMemCardOk);
}

void ovMemCardRegisterChangeCallback(ovMemCardChangedHandler handler) { memCardChangedHandler = handler; }
void ovMemCardEnableChangeCallback() { memCardChangedHandlerEnabled = 1; }
void ovMemCardDisableChangeCallback() { memCardChangedHandlerEnabled = 0; }

// Does nothing unless locked, enabled and given a handler. Otherwise it blocks on a request for
// each available slot, and its status reads replace the last error.
void ovMemCardMaintenance() {
  if (!memCardsLocked || !memCardChangedHandlerEnabled || memCardChangedHandler == nullptr) return;
  uint32_t bits = multitapBits();
  uint32_t switchedBits = 0;
  for (int i = 0; i < kMemCardCount; ++i) {
    ovMemCardReadStatus(&memCards[i], 0, 0, 0);
    if (memCards[i].status.connected) bits |= 1u << i;
    if (memCards[i].status.switched) switchedBits |= 1u << i;
  }
  // The locked set stays as recorded: every call reports the difference again until the next lock.
  const uint32_t changed = memCardConnectionBits ^ bits;
  // Locked 0x01 and now 0x10 give changed 0x11: removed is 0x01, arrived 0x10. Swapping card 0 for
  // another leaves changed at 0 and is reported as arrived 0x01 through switchedBits alone.
  if (changed != 0 || switchedBits != 0)
    memCardChangedHandler(memCardConnectionBits & changed, switchedBits | (bits & changed));
}

// Reads a listing into the shared buffer and converts it into a heap array the record owns. The
// old array is freed first, so pointers kept into card->directory end here.
int ovMemCardReadDir(_MEMCARD* card, const char* pattern) {
  if (card == nullptr) return finish(kMemCardNotMounted);
  ovMemCardFreeDir(card);
  int error;
  if (sceMcGetDir(card->port, card->slot, pattern, 0, kMemCardDirectoryCapacity, directoryBuffer) != 0) {
    error = kMemCardDirRefused;
  } else {
    const int n = waitForResult();
    if (n > 0) {
      directorySize = n > kMemCardDirectoryCapacity ? kMemCardDirectoryCapacity : n;
      const int bytes = directorySize * static_cast<int>(sizeof(_MemCardDirectoryEntry));
      card->directory = static_cast<_MemCardDirectoryEntry*>(x_fn_malloc(bytes, __FILE__, __LINE__));
      // A failed allocation needs no branch of its own: directory stays null and
      // ovMemCardConvertDir returns kMemCardNoDirCopy.
      if (card->directory != nullptr) {
        card->numDirEntries = card->maxDirEntries = static_cast<uint32_t>(directorySize);
      }
      error = ovMemCardConvertDir(card);
    } else {
      error = codeFor(n, kGetDirCodes);
    }
  }
  if (error != kMemCardOk) {
    ovMemCardFreeDir(card);
    directorySize = 0;
  }
  return finish(error);
}

int ovMemCardConvertDir(_MEMCARD* card) {
  if (card == nullptr) return finish(kMemCardNotMounted);
  if (card->directory == nullptr) return finish(kMemCardNoDirCopy);
  // The buffer may have been refilled for another card since, and the loop below needs both arrays
  // to have the same length.
  if (static_cast<int>(card->numDirEntries) != directorySize) return finish(kMemCardDirSizeMismatch);
  for (int i = 0; i < directorySize; ++i) ovMemCardConvertDirEntry(&card->directory[i], &directoryBuffer[i]);
  return finish(kMemCardOk);
}

void ovMemCardConvertDirEntry(_MemCardDirectoryEntry* entry, const sceMcTblGetDir* libmcEntry) {
  if (entry == nullptr) return;
  if (libmcEntry == nullptr) {
    std::memset(entry, 0, sizeof *entry);
    return;
  }
  convertDate(&entry->created, libmcEntry->_create);
  convertDate(&entry->modified, libmcEntry->_modify);
  entry->size = libmcEntry->FileSizeByte;
  entry->attributes = convertAttributes(libmcEntry->AttrFile);
  // Copies the whole field and then forces its last byte to zero, so a name keeps at most 31
  // characters.
  std::memcpy(entry->name, libmcEntry->EntryName, sizeof entry->name);
  entry->name[sizeof entry->name - 1] = '\0';
}

// Can be repeated, as the pointer is cleared after the free. It does not call finish(), so
// cleaning up leaves the last error alone.
int ovMemCardFreeDir(_MEMCARD* card) {
  if (card == nullptr) return kMemCardNotMounted;
  if (card->directory != nullptr) x_free(card->directory);
  card->directory = nullptr;
  card->numDirEntries = 0;
  card->maxDirEntries = 0;
  return kMemCardOk;
}

int ovMemCardGetLastError() { return currentError; }
_MEMCARD* ovMemCardGetRecord(int card) { return card >= 0 && card < kMemCardCount ? &memCards[card] : nullptr; }
_MEMCARD* ovMemCardGetMounted() { return pCard; }
uint32_t ovMemCardGetLockedBits() { return memCardConnectionBits; }
const char* ovMemCardGetWorkingDirectory() { return currentWorkingDirectory; }

void ovMemCardReset() {
  unmountCard();
  for (_MEMCARD& c : memCards) {
    // Freed before the record is overwritten, which would lose the pointer to the listing.
    ovMemCardFreeDir(&c);
    c = _MEMCARD{};
  }
  memCardsLocked = 0;
  memCardConnectionBits = 0;
  memCardChangedHandler = nullptr;
  memCardChangedHandlerEnabled = 0;
  currentError = 0;
  directorySize = 0;
}
