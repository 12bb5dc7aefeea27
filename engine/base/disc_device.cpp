/*
 * Serves reads of any length from files on a disc that delivers whole sectors. PS2CD_Open takes a
 * free record and fills in the file's place on the disc; PS2CD_Read turns the record's position
 * into sectors, copies what a buffered run already holds and leaves the rest to
 * ReadSectorsBuffered. The two run buffers, their tags and LRUBuffer are shared by all open files,
 * so reading one file can push out the runs of another. A tag is set only once its run has arrived
 * without error.
 */
#include "engine/base/disc_device.h"

#include <cstdint>
#include <cstring>

#include "engine/base/device_table.h"

namespace {

constexpr int kSectorBytes = 2048;
// The tags are 64 bits wide so that -1 cannot equal a 32-bit sector number.
constexpr int64_t kEmptyTag = -1;

_cd_file PS2File[kPS2CDMaxFiles];

alignas(64) uint8_t ReadBufferA[kPS2CDRunBytes];
alignas(64) uint8_t ReadBufferB[kPS2CDRunBytes];
uint8_t* ReadBuffer[2] = {ReadBufferA, ReadBufferB};
// First disc sector of the run each buffer holds; kEmptyTag when it holds none.
int64_t ReadBufferSector[2] = {kEmptyTag, kEmptyTag};
// The buffer that the next disc read through the cache fills first; each further run of that read
// switches to the other one.
int LRUBuffer = 0;

sceCdRMode ReadMode = {5, 1, 0, 0};  // five tries, normal speed, 2,048-byte sectors
int LastKnownMediaType = 0xFF;
int LastCDError = 0;
bool Started = false;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The disc's form of a name; false when it does not fit kPS2CDNameBytes with its terminator.
bool normaliseName(const char* name, char* out) {
  int n = 0;
  auto put = [&](char c) {
    if (n >= kPS2CDNameBytes - 1) return false;
    out[n++] = c;
    return true;
  };
  if (name[0] != '\\' && name[0] != '/' && !put('\\')) return false;
  // A single '/' is kept and only a pair is turned: "cars//a.bin" becomes "\CARS\A.BIN;1".
  for (const char* s = name; *s;) {
    if (s[0] == '/' && s[1] == '/') {
      if (!put('\\')) return false;
      s += 2;
    } else {
      if (!put(upper(*s))) return false;
      ++s;
    }
  }
  if (!put(';') || !put('1')) return false;
  out[n] = '\0';
  return true;
}

bool SearchForFile(const char* name, sceCdlFILE* entry) {
  sceCdDiskReady(0);
  for (int attempt = 0; attempt < 5; ++attempt)
    if (sceCdSearchFile(entry, name) == 1) return true;
  return false;
}

void forgetRun(int buffer) { ReadBufferSector[buffer] = kEmptyTag; }

// Reads one 16-sector run into a cache buffer and tags it; a failure leaves it untagged.
bool readRunInto(int buffer, uint32_t first, sceCdRMode* mode) {
  // The old tag goes first: a read that fails halfway may have overwritten part of the run it
  // named.
  forgetRun(buffer);
  if (sceCdRead(first, kPS2CDRunSectors, ReadBuffer[buffer], mode) != 1) return false;
  LastCDError = sceCdSync(0);
  if (LastCDError != 0) return false;
  ReadBufferSector[buffer] = first;
  return true;
}

// Reads `sectors` sectors from `first` into dst, skipping the first 2048 - leftInFirst
// bytes and keeping only lastBytes of the last sector (0: all of it).
bool ReadSectorsBuffered(uint32_t first, int sectors, uint8_t* dst, sceCdRMode* mode, int leftInFirst, int lastBytes) {
  // Only a read of whole sectors may go straight to dst, because the drive would otherwise write
  // the unwanted bytes of the first or last sector into the caller's memory.
  if (reinterpret_cast<uintptr_t>(dst) % 64 == 0 && leftInFirst == kSectorBytes && lastBytes == 0) {
    x_printf(" (pure aligned read)\n");
    if (sceCdRead(first, static_cast<uint32_t>(sectors), dst, mode) != 1) return false;
    LastCDError = sceCdSync(0);
    return LastCDError == 0;
  }

  int skip = kSectorBytes - leftInFirst;
  const int64_t lastSector = int64_t{first} + sectors - 1;
  const int lastUsed = lastBytes == 0 ? kSectorBytes : lastBytes;
  // Bytes from the start of the last run to the end of the request. For 20 sectors from 100 with
  // lastBytes 500, the last run starts at 116 and gives 3 * 2048 + 500 = 6644.
  auto finalRunBytes = [&](int64_t runFirst) {
    return static_cast<int>((lastSector - runFirst) * kSectorBytes + lastUsed);
  };

  if (!readRunInto(LRUBuffer, first, mode)) return false;
  int64_t runFirst = first;
  int done = kPS2CDRunSectors;
  while (done < sectors) {
    // The next run is read into the other buffer while this one is copied out.
    LRUBuffer ^= 1;
    const uint32_t next = static_cast<uint32_t>(runFirst + kPS2CDRunSectors);
    forgetRun(LRUBuffer);
    const bool accepted = sceCdRead(next, kPS2CDRunSectors, ReadBuffer[LRUBuffer], mode) == 1;
    std::memcpy(dst, ReadBuffer[LRUBuffer ^ 1] + skip, static_cast<size_t>(kPS2CDRunBytes - skip));
    dst += kPS2CDRunBytes - skip;
    if (!accepted) return false;
    LastCDError = sceCdSync(0);
    if (LastCDError != 0) return false;
    ReadBufferSector[LRUBuffer] = next;
    runFirst = next;
    done += kPS2CDRunSectors;
    // Later runs begin on a sector wanted from its first byte, so nothing more is skipped.
    skip = 0;
  }
  std::memcpy(dst, ReadBuffer[LRUBuffer] + skip, static_cast<size_t>(finalRunBytes(runFirst) - skip));
  return true;
}

_cd_file* fileOf(void* record) {
  auto* f = static_cast<_cd_file*>(record);
  return (f != nullptr && f->inUse == 1) ? f : nullptr;
}

int32_t clampToInt32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

void PS2CD_Init() {
  // Set first, because PS2CD_GetMediaType does not ask the drive until it is true.
  Started = true;
  PS2CD_GetMediaType();
  for (auto& f : PS2File) f = {};
  LRUBuffer = 0;
  ReadBuffer[0] = ReadBufferA;
  ReadBuffer[1] = ReadBufferB;
  forgetRun(0);
  forgetRun(1);
  LastCDError = 0;
}

int PS2CD_GetMediaType() {
  if (!Started) return 0xFF;
  LastKnownMediaType = sceCdGetDiskType();
  return LastKnownMediaType;
}

void* PS2CD_Open(const char* name, const char* /*mode*/) {
  if (name == nullptr) return nullptr;
  _cd_file* record = nullptr;
  for (auto& f : PS2File) {
    if (f.inUse == 0) {
      record = &f;
      break;
    }
  }
  if (record == nullptr) return nullptr;
  char normalised[kPS2CDNameBytes];
  if (!normaliseName(name, normalised)) return nullptr;
  if (!SearchForFile(normalised, &record->file)) return nullptr;
  // Claimed only after the search succeeded, so a failed open leaves the record free.
  record->inUse = 1;
  record->position = 0;
  return record;
}

void PS2CD_Close(void* record) {
  auto* f = static_cast<_cd_file*>(record);
  if (f == nullptr) return;
  f->inUse = 0;
  f->position = 0;
}

int PS2CD_Read(void* buffer, int size, int count, void* record) {
  _cd_file* f = fileOf(record);
  if (f == nullptr || buffer == nullptr || size <= 0 || count <= 0) return 0;
  // Before the start there is nothing to read: sectors and cache offsets would lie before the file.
  if (f->position < 0) return 0;
  const int64_t fileSize = f->file.size;
  int64_t bytes = int64_t{size} * count;
  // A read past the end is cut, and only whole items are counted: with 30 bytes left, 10 items of
  // 4 return 7, yet the position moves by 30.
  if (f->position + bytes > fileSize) bytes = fileSize - f->position;
  if (bytes <= 0) return 0;

  auto* dst = static_cast<uint8_t*>(buffer);
  int64_t first = f->file.lsn + f->position / kSectorBytes;
  int offset = f->position % kSectorBytes;
  const int64_t end = int64_t{f->file.lsn} * kSectorBytes + f->position + bytes;
  int64_t last = end / kSectorBytes;
  const int lastBytes = static_cast<int>(end % kSectorBytes);
  // For lsn 1000, position 3000 and 5000 bytes: first is 1001, offset 952, last 1003 with 1856
  // bytes used, so 3 sectors.
  int64_t sectors = last - first + 1;
  if (lastBytes == 0) {
    // The end lies on a sector boundary, so last named the sector after the request.
    --last;
    --sectors;
  }

  int64_t got = 0;
  for (int b = 0; b < 2; ++b) {
    const int64_t t = ReadBufferSector[b];
    if (t == kEmptyTag || first - t < 0 || first - t >= kPS2CDRunSectors) continue;
    const uint8_t* from = ReadBuffer[b] + (first - t) * kSectorBytes + offset;
    if (last - t < kPS2CDRunSectors) {
      x_printf("PS2CD: Full cache hit\n");
      std::memcpy(dst, from, static_cast<size_t>(bytes));
      f->position = static_cast<int32_t>(f->position + bytes);
      return static_cast<int>(bytes / size);
    }
    // With a run tagged 1000 and first at 1010, the buffer supplies 6 sectors less offset, and the
    // disc read goes on at 1016.
    const int64_t n = kPS2CDRunSectors - (first - t);
    got = n * kSectorBytes - offset;
    std::memcpy(dst, from, static_cast<size_t>(got));
    x_printf("PS2CD: Partial cache hit [%ld of %ld]\n", static_cast<long>(got), static_cast<long>(bytes));
    first += n;
    sectors -= n;
    offset = 0;
    break;
  }

  if (!ReadSectorsBuffered(static_cast<uint32_t>(first), static_cast<int>(sectors), dst + got, &ReadMode,
                           kSectorBytes - offset, lastBytes))
    return 0;
  LastCDError = sceCdSync(0);
  if (LastCDError != 0) return 0;
  f->position = static_cast<int32_t>(f->position + bytes);
  return static_cast<int>(bytes / size);
}

int PS2CD_Write(const void* /*buffer*/, int /*size*/, int /*count*/, void* /*record*/) { return 0; }

// Accepts positions outside the file; PS2CD_Read then returns 0 for them.
int PS2CD_Seek(void* record, int offset, int whence) {
  _cd_file* f = fileOf(record);
  if (f == nullptr) return 0;
  switch (whence) {
    case 0:
      f->position = offset;
      break;
    case 1:
      // Added in 64 bits and clamped: 2,000,000,000 plus 1,000,000,000 stops at 2,147,483,647
      // instead of wrapping to a negative position.
      f->position = clampToInt32(int64_t{f->position} + offset);
      break;
    case 2:
      f->position = clampToInt32(int64_t{f->file.size} - offset);
      break;
    default:
      break;
  }
  return 0;
}

int PS2CD_Tell(void* record) {
  const _cd_file* f = fileOf(record);
  return f ? f->position : 0;
}

int PS2CD_EOF(void* record) {
  const _cd_file* f = fileOf(record);
  return (f != nullptr && f->position == static_cast<int64_t>(f->file.size)) ? 1 : 0;
}

int PS2CD_LastError() { return LastCDError; }
