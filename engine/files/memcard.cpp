#include "engine/files/memcard.h"

#include <cstring>

#include "engine/base/heap.h"
#include "platform/mc/libmc.h"
#include "platform/pad/libmtap.h"

namespace {

// Availability by multitap presence (index: 1 for port 0's, + 2 for port 1's); bit port x 4 + slot.
constexpr uint32_t kAvailableMasks[4] = {0x11, 0x11F, 0x2F1, 0x3FF};
constexpr uint32_t kMultitapBits = 0x300;
constexpr int kSyncGone = -1000;  // sceMcSync had nothing pending: maps to "unavailable"

_MEMCARD memCards[kMemCardCount];
_MEMCARD* pCard = nullptr;
int currentError = 0;
int memCardsLocked = 0;
uint32_t memCardConnectionBits = 0;
ovMemCardChangedHandler memCardChangedHandler = nullptr;
int memCardChangedHandlerEnabled = 0;
char currentWorkingDirectory[kMcPathBytes];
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
  if (pCard->status.switched) {
    unmountCard();
    return kMemCardExchanged;
  }
  return kMemCardOk;
}

// Opens with library flags; the descriptor + 1, or 0.
int openWithFlags(const char* name, int flags) {
  const int check = checkMountedCard();
  if (check != kMemCardOk) return finish(check), 0;
  if (sceMcOpen(pCard->port, pCard->slot, name, flags) != 0) return finish(kMemCardOpenRefused), 0;
  const int r = waitForResult();
  if (r >= 0) {
    finish(kMemCardOk);
    return r + 1;
  }
  switch (r) {
    case -2:
      finish(kMemCardUnformatted);
      break;
    case -3:
    case -4:
      finish(kMemCardOpenExists);
      break;
    case -5:
      finish(kMemCardNotFile);
      break;
    case -7:
      finish(kMemCardTooManyOpen);
      break;
    default:
      finish(kMemCardUnavailable);
      break;
  }
  return 0;
}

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

int ovMemCardReadStatus(_MEMCARD* card, int wantFree, int wantFormat, int readDir) {
  if (card == nullptr) return finish(kMemCardStatusRefused);
  if (wantFree) card->status.freeBlocks = 0;
  if (wantFormat) card->status.formatted = 0;
  card->status.connected = 0;
  card->status.switched = 0;
  int error = kMemCardOk;
  const bool inRange = card->port >= 0 && card->port <= 1 && card->slot >= 0 && card->slot <= 3;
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
  const int check = checkMountedCard();
  if (check != kMemCardOk) return finish(check);
  if (sceMcFormat(pCard->port, pCard->slot) != 0) return finish(kMemCardFormatRefused);
  if (waitForResult() != 0) return finish(kMemCardUnavailable);
  pCard->status.formatted = 1;
  return finish(kMemCardOk);
}

int ovMemCardMkDir(const char* name) {
  const int check = checkMountedCard();
  if (check != kMemCardOk) return finish(check);
  if (sceMcMkdir(pCard->port, pCard->slot, name) != 0) return finish(kMemCardMkDirRefused);
  switch (waitForResult()) {
    case 0:
      return finish(kMemCardOk);
    case -2:
      return finish(kMemCardUnformatted);
    case -3:
      return finish(kMemCardFull);
    case -4:
      return finish(kMemCardExists);
    default:
      return finish(kMemCardUnavailable);
  }
}

int ovMemCardChDir(const char* path) {
  const int check = checkMountedCard();
  if (check != kMemCardOk) return finish(check);
  if (sceMcChdir(pCard->port, pCard->slot, path, currentWorkingDirectory) != 0) return finish(kMemCardChDirRefused);
  switch (waitForResult()) {
    case 0:
      return finish(kMemCardOk);
    case -2:
      return finish(kMemCardUnformatted);
    case -4:
      return finish(kMemCardChDirMissing);
    default:
      return finish(kMemCardUnavailable);
  }
}

int ovMemCardOpen(const char* name, int mode) {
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
  const int check = checkMountedCard();
  if (check != kMemCardOk) return finish(check);
  if (sceMcClose(descriptor - 1) != 0) return finish(kMemCardCloseRefused);
  switch (waitForResult()) {
    case 0:
      return finish(kMemCardOk);
    case -2:
      return finish(kMemCardUnformatted);
    case -4:
      return finish(kMemCardBadDescriptor);
    default:
      return finish(kMemCardUnavailable);
  }
}

int ovMemCardRead(int descriptor, void* buffer, int size) {
  const int check = checkMountedCard();
  if (check != kMemCardOk) return finish(check), 0;
  if (sceMcRead(descriptor - 1, buffer, size) != 0) return finish(kMemCardReadRefused), 0;
  const int r = waitForResult();
  if (r >= 0) return finish(kMemCardOk), r;
  switch (r) {
    case -2:
      finish(kMemCardUnformatted);
      break;
    case -3:
      finish(kMemCardReadNoData);
      break;
    case -4:
      finish(kMemCardBadDescriptor);
      break;
    case -5:
      finish(kMemCardReadNotFile);
      break;
    default:
      finish(kMemCardUnavailable);
      break;
  }
  return 0;
}

int ovMemCardWrite(int descriptor, const void* buffer, int size) {
  const int check = checkMountedCard();
  if (check != kMemCardOk) return finish(check), 0;
  if (sceMcWrite(descriptor - 1, buffer, size) != 0) return finish(kMemCardWriteFailed), 0;
  const int r = waitForResult();
  if (r >= 0) return finish(kMemCardOk), r;
  switch (r) {
    case -2:
      finish(kMemCardUnformatted);
      break;
    case -3:
      finish(kMemCardFull);
      break;
    case -4:
      finish(kMemCardBadDescriptor);
      break;
    case -5:
      finish(kMemCardWriteNotFile);
      break;
    case -8:
      finish(kMemCardWriteFailed);
      break;
    default:
      finish(kMemCardUnavailable);
      break;
  }
  return 0;
}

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
  if (currentError != kMemCardOk) {
    // Close the descriptor even though the write failed, or repeated failures use up
    // all three and every later open fails; the card commits nothing of it.
    const int writeError = currentError;
    ovMemCardClose(fd);
    finish(writeError);
    return written;
  }
  ovMemCardClose(fd);
  return written;
}

int ovMemCardGetStatus(int* connected, int* switched, int* formatted, int* freeBytes) {
  if (pCard == nullptr) return kMemCardNotMounted;
  const int error = ovMemCardReadStatus(pCard, freeBytes != nullptr, formatted != nullptr, 0);
  const bool ok = error == kMemCardOk;
  if (connected) *connected = ok ? pCard->status.connected : 0;
  if (switched) *switched = ok ? pCard->status.switched : 0;
  if (formatted) *formatted = ok ? pCard->status.formatted : 0;
  if (freeBytes) *freeBytes = ok ? pCard->status.freeBlocks * 1024 : 0;
  return error;
}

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
  if (changed != 0 || switchedBits != 0)
    memCardChangedHandler(memCardConnectionBits & changed, switchedBits | (bits & changed));
}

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
      if (card->directory != nullptr) {
        card->numDirEntries = card->maxDirEntries = static_cast<uint32_t>(directorySize);
      }
      error = ovMemCardConvertDir(card);
    } else {
      switch (n) {
        case -5:
          error = kMemCardNotFile;
          break;
        case -4:
          error = kMemCardDirMissing;
          break;
        case -2:
          error = kMemCardUnformatted;
          break;
        case 0:
          error = kMemCardDirEmpty;
          break;
        default:
          error = kMemCardUnavailable;
          break;
      }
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
  std::memcpy(entry->name, libmcEntry->EntryName, sizeof entry->name);
  entry->name[sizeof entry->name - 1] = '\0';
}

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
