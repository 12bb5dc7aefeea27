/*
 * Answers the disc library's calls from a host folder and keeps all state in one Drive object,
 * shared by the library calls and the test hooks. Lookups and reads go through image(), which
 * scans the folder on first need. A read copies at once but leaves its failure in the drive, and
 * the next sync reports and clears it. Injected failures are counters that run down as calls
 * consume them.
 */
#include "platform/cdvd/cdvd.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/cdvd/disc_image.h"

namespace {

struct Drive {
  HostString folder;
  bool scanned = false;
  DiscImage image;
  int pendingError = 0;  // reported by the next sync
  StandInLog log;
  int searchFailures = 0;
  int readRefusals = 0;
  int readsBeforeRefusals = 0;
  int syncErrors = 0;
  int syncErrorCode = 0;
};

Drive& drive() {
  static Drive d;
  return d;
}

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  drive().log.write("cd ", format, args);
  va_end(args);
}

// The folder counts as scanned even when the scan fails, so a missing folder gives an empty disc
// and is not tried again until sceCdInit or cdvdSetHostFolder.
const DiscImage& image() {
  Drive& d = drive();
  if (!d.scanned) {
    discImageScan(d.image, d.folder.c_str());
    d.scanned = true;
  }
  return d.image;
}

// The disc name wanted by a search: the name without a trailing ";1".
size_t searchedLength(const char* name) {
  size_t n = std::strlen(name);
  // The length test keeps n - 2 in range for very short names. "\A.IRX;1" has 8 characters and is
  // searched as the first 6.
  if (n >= 2 && name[n - 2] == ';' && name[n - 1] == '1') n -= 2;
  return n;
}

void fillEntry(const DiscImageFile& f, sceCdlFILE* entry) {
  std::memset(entry, 0, sizeof *entry);
  entry->lsn = f.lsn;
  entry->size = f.size;
  const size_t slash = f.discName.rfind('\\');
  const char* own = f.discName.c_str() + (slash == HostString::npos ? 0 : slash + 1);
  // The copy stops one byte short of the field, and the memset above leaves that byte zero, so a
  // cut name is still terminated.
  std::strncpy(entry->name, own, sizeof entry->name - 1);
}

}  // namespace

int sceCdInit(int /*mode*/) {
  Drive& d = drive();
  log("init");
  d.scanned = true;
  d.pendingError = 0;
  return discImageScan(d.image, d.folder.c_str()) ? 1 : 0;
}

int sceCdMmode(int media) {
  log("mmode %d", media);
  return 1;
}

int sceCdDiskReady(int /*mode*/) {
  log("diskready");
  return SCECdComplete;
}

int sceCdGetDiskType() {
  log("disktype");
  return SCECdPS2DVD;
}

int sceFsReset() {
  log("fsreset");
  return 1;
}

int sceCdSearchFile(sceCdlFILE* entry, const char* name) {
  Drive& d = drive();
  if (entry == nullptr || name == nullptr) {
    log("search (null) 0");
    return 0;
  }
  if (d.searchFailures > 0) {
    --d.searchFailures;
    log("search %s 0", name);
    return 0;
  }
  const DiscImageFile* f = discImageFind(image(), name, searchedLength(name));
  log("search %s %d", name, f ? 1 : 0);
  if (f == nullptr) return 0;
  fillEntry(*f, entry);
  return 1;
}

int sceCdRead(uint32_t lsn, uint32_t sectors, void* buf, sceCdRMode* /*mode*/) {
  Drive& d = drive();
  const unsigned misalign = static_cast<unsigned>(reinterpret_cast<uintptr_t>(buf) % 64);
  bool refuse = buf == nullptr;
  // The accepted reads are counted down before the refusals: with k = 2 and after = 1, one read
  // passes, two are refused, then reads pass again. A null buffer is refused without using up
  // either counter.
  if (!refuse && d.readRefusals > 0) {
    if (d.readsBeforeRefusals > 0) {
      --d.readsBeforeRefusals;
    } else {
      --d.readRefusals;
      refuse = true;
    }
  }
  if (refuse) {
    log("read %u %u %u 0", lsn, sectors, misalign);
    return 0;
  }
  log("read %u %u %u 1", lsn, sectors, misalign);
  // A failed host read is still an accepted call; the error waits for sceCdSync, and a later good
  // read does not erase it.
  if (!discImageRead(image(), lsn, sectors, static_cast<uint8_t*>(buf))) d.pendingError = SCECdErREAD;
  return 1;
}

int sceCdSync(int /*mode*/) {
  Drive& d = drive();
  int result = d.pendingError;
  d.pendingError = 0;
  // An injected code replaces the drive's own error, which has already been cleared and will not
  // show up in a later sync.
  if (d.syncErrors > 0) {
    --d.syncErrors;
    result = d.syncErrorCode;
  }
  log("sync %d", result);
  return result;
}

void cdvdSetHostFolder(const char* folder) {
  Drive& d = drive();
  d.folder = folder ? folder : "";
  // Dropping the scan here makes the next image() call list the new folder.
  d.scanned = false;
  d.image.files.clear();
  d.image.endSector = kCdFirstFileSector;
}


bool cdvdFindFile(const char* name, sceCdlFILE* entry) {
  if (name == nullptr) return false;
  const DiscImageFile* f = discImageFind(image(), name, searchedLength(name));
  if (f == nullptr) return false;
  if (entry) fillEntry(*f, entry);
  return true;
}

int cdvdFileCount() { return static_cast<int>(image().files.size()); }

void cdvdSetLogSink(CdLogSink sink, void* user) { drive().log.set(sink, user); }

void cdvdInjectSearchFailures(int k) { drive().searchFailures = k > 0 ? k : 0; }
void cdvdInjectReadRefusals(int k, int after) {
  drive().readRefusals = k > 0 ? k : 0;
  drive().readsBeforeRefusals = after > 0 ? after : 0;
}

void cdvdInjectSyncErrors(int k, int code) {
  drive().syncErrors = k > 0 ? k : 0;
  drive().syncErrorCode = code;
}

void cdvdClearInjections() {
  Drive& d = drive();
  d.searchFailures = 0;
  d.readRefusals = 0;
  d.readsBeforeRefusals = 0;
  d.syncErrors = 0;
  d.syncErrorCode = 0;
}
