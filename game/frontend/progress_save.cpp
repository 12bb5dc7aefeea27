#include "game/frontend/progress_save.h"

#include <cstring>
#include <initializer_list>

#include "engine/base/device_table.h"
#include "engine/files/memcard.h"
#include "game/frontend/career_data.h"
#include "game/frontend/frontend_globals.h"
#include "game/frontend/notice.h"
#include "game/frontend/save_files.h"

namespace {

bool g_saving = false;

// The career file the card holds as far as this run knows (g_cardKnown), checked before a save.
bool g_cardKnown = false;
uint8_t g_cardCareer[kCareerFileBytes];
int g_cardCareerBytes = 0;  // an older card's file is shorter
// Set by writeAndCompare when the card reported the whole file written: what it holds is then
// either those bytes or unknown, no longer the known ones.
bool g_wroteWhole = false;

// A file on the card the load could not read whole (or left damaged slots of): the next save
// keeps it under its backup name before it writes over it (keptNow: this save did).
struct KeptFile {
  const char* file;
  const char* backupName;
  const char* backupFile;
  const char* notice;
  bool pending;
  bool keptNow;
};
KeptFile g_keepCareer = {kCareerFileName,
                         kCareerBackupName,
                         kCareerBackupFileName,
                         "The career file that could not be read was kept as career.bak.",
                         false,
                         false};
KeptFile g_keepTrophy = {kTrophyFileName,
                         kTrophyBackupName,
                         kTrophyBackupFileName,
                         "The trophy file that could not be read was kept as trophy.bak.",
                         false,
                         false};

// The bytes written and the bytes read back (one more than a file, so that a longer file shows).
uint8_t g_career[kCareerFileBytes];
uint8_t g_trophy[kTrophyFileBytes];
uint8_t g_readBack[kCareerFileBytes + 1];

// What a failed card call means to the player: a full card, a card that is not there (any
// more), or anything else.
SaveResult failure(int error) {
  if (error == kMemCardFull) return SaveResult::kCardFull;
  ovMemCardUnmount();
  ovMemCardMount(0);
  int connected = 0;
  const int status = ovMemCardGetStatus(&connected, nullptr, nullptr, nullptr);
  return status != kMemCardOk || !connected ? SaveResult::kNoCard : SaveResult::kCardError;
}

// Reads up to one byte more than `size` of the card file into g_readBack (so that a longer
// file shows): the bytes read, or -1 when it cannot be opened; *error is the card's code.
int readBack(const char* name, int size, int* error) {
  const int fd = ovMemCardOpen(name, kMemCardModeRead);
  if (fd == 0) {
    *error = ovMemCardGetLastError();
    return -1;
  }
  const int read = ovMemCardRead(fd, g_readBack, size + 1);
  *error = ovMemCardGetLastError();
  // The card reports at the close a file whose bytes are not the ones it wrote.
  const int closed = ovMemCardClose(fd);
  if (*error == kMemCardOk) *error = closed;
  return read;
}

// Writes one file whole and reads it back: kSaved only when every byte went out, the card
// reported no error and the file now holds exactly those bytes.
SaveResult writeAndCompare(const char* name, const uint8_t* data, int size) {
  g_wroteWhole = false;
  const int written = ovMemCardWriteFile(name, data, size, 1);
  const int writeError = ovMemCardGetLastError();
  if (written != size || writeError != kMemCardOk) {
    x_printf("Save: writing %s failed (%d of %d bytes, card error %d).\n", name, written, size, writeError);
    return failure(writeError != kMemCardOk ? writeError : kMemCardUnavailable);
  }
  g_wroteWhole = true;
  int readError = kMemCardOk;
  const int read = readBack(name, size, &readError);
  if (read < 0) {
    x_printf("Save: %s could not be opened to check it (card error %d).\n", name, readError);
    return failure(readError);
  }
  if (read != size || std::memcmp(g_readBack, data, static_cast<size_t>(size)) != 0) {
    x_printf("Save: %s reads back other bytes (%d of %d).\n", name, read, size);
    return failure(readError != kMemCardOk ? readError : kMemCardUnavailable);
  }
  return SaveResult::kSaved;
}

// Gives the file its backup name (an older backup gives way): what the load could not read stays
// on the card. kSaved also when there is no file to keep, or an empty one: nothing empty displaces
// a kept file.
SaveResult keepFile(KeptFile& kept) {
  const int fd = ovMemCardOpen(kept.file, kMemCardModeRead);
  if (fd == 0) {
    const int error = ovMemCardGetLastError();
    if (error != kMemCardOpenExists) return failure(error);
    kept.pending = false;  // no file: nothing to keep
    return SaveResult::kSaved;
  }
  uint8_t first = 0;
  const int read = ovMemCardRead(fd, &first, 1);
  const int readError = ovMemCardGetLastError();
  ovMemCardClose(fd);
  if (read == 0 && readError == kMemCardOk) {
    kept.pending = false;  // an empty file: nothing to keep
    return SaveResult::kSaved;
  }
  const int gone = ovMemCardDelete(kept.backupFile);
  if (gone != kMemCardOk && gone != kMemCardOpenExists) {
    x_printf("Save: cannot remove the older %s (card error %d): not saved.\n", kept.backupFile, gone);
    return failure(gone);
  }
  const int renamed = ovMemCardRename(kept.file, kept.backupName);
  if (renamed != kMemCardOk) {
    x_printf("Save: cannot keep %s as %s (card error %d): not saved.\n", kept.file, kept.backupName, renamed);
    return failure(renamed);
  }
  kept.pending = false;
  kept.keptNow = true;
  x_printf("Save: the file that could not be read was kept as %s.\n", kept.backupName);
  return SaveResult::kSaved;
}

SaveResult writeFiles() {
  ovMemCardUnmount();
  ovMemCardMount(0);
  int connected = 0, formatted = 0;
  if (ovMemCardGetStatus(&connected, nullptr, &formatted, nullptr) != kMemCardOk || !connected)
    return SaveResult::kNoCard;
  if (!formatted) return SaveResult::kCardError;
  const int chdir = ovMemCardChDir(kSaveDirectory);
  if (chdir != kMemCardOk) {
    x_printf("Save: cannot change to %s (card error %d).\n", kSaveDirectory, chdir);
    return failure(chdir);
  }
  if (g_cardKnown) {
    // Someone else's saves are not overwritten: the career file must be the one this run knows
    // (a missing file holds nothing to lose).
    int error = kMemCardOk;
    const int read = readBack(kCareerFileName, kCareerFileBytes, &error);
    if (read < 0) {
      if (error != kMemCardOpenExists) return failure(error);
    } else {
      if (error != kMemCardOk) return failure(error);
      if (read != g_cardCareerBytes ||
          std::memcmp(g_readBack, g_cardCareer, static_cast<size_t>(g_cardCareerBytes)) != 0) {
        x_printf("Save: the card's career file is not the one this run loaded or saved: not saved.\n");
        return SaveResult::kCardChanged;
      }
    }
  }
  for (KeptFile* kept : {&g_keepCareer, &g_keepTrophy}) {
    if (!kept->pending) continue;
    const SaveResult result = keepFile(*kept);
    if (result != SaveResult::kSaved) return result;
  }
  careerFileToBytes(CareerFile, g_career);
  trophyFileToBytes(TrophyFile, g_trophy);
  const SaveResult career = writeAndCompare(kCareerFileName, g_career, kCareerFileBytes);
  if (career == SaveResult::kSaved) {
    progressCardHolds(g_career, kCareerFileBytes);
  } else if (g_wroteWhole) {
    g_cardKnown = false;  // the card holds bytes that are neither the old ones nor these
  }
  if (career != SaveResult::kSaved) return career;
  return writeAndCompare(kTrophyFileName, g_trophy, kTrophyFileBytes);
}

void saveOnChange() { saveProgress(false); }

}  // namespace

const char* saveResultNotice(SaveResult result, bool announce) {
  switch (result) {
    case SaveResult::kSaved:
      return announce ? "Progress saved." : nullptr;
    case SaveResult::kNoCard:
      return "Could not save: no memory card.";
    case SaveResult::kCardFull:
      return "Could not save: memory card full.";
    case SaveResult::kCardError:
      return "Could not save: memory card error.";
    case SaveResult::kCardChanged:
      return "Could not save: the memory card holds other saves.";
    case SaveResult::kOff:
      break;
  }
  return nullptr;
}

SaveResult saveProgress(bool announce) {
  if (!g_saving) return SaveResult::kOff;
  // The memory-card screen's change handler mounts the card too: it waits for the save.
  ovMemCardDisableChangeCallback();
  g_keepCareer.keptNow = g_keepTrophy.keptNow = false;
  const SaveResult result = writeFiles();
  ovMemCardUnmount();
  ovMemCardEnableChangeCallback();
  for (const KeptFile* kept : {&g_keepCareer, &g_keepTrophy})
    if (kept->keptNow) feShowNotice(kept->notice);
  if (result == SaveResult::kSaved) x_printf("Progress saved.\n");
  if (const char* notice = saveResultNotice(result, announce)) feShowNotice(notice);
  return result;
}

void progressCardHolds(const uint8_t* careerFile, int size) {
  g_cardKnown = careerFile != nullptr && size > 0 && size <= kCareerFileBytes;
  if (!g_cardKnown) return;
  g_cardCareerBytes = size;
  if (careerFile != g_cardCareer) std::memcpy(g_cardCareer, careerFile, static_cast<size_t>(size));
}

void progressKeepCareerFile(bool keep) { g_keepCareer.pending = keep; }
void progressKeepTrophyFile(bool keep) { g_keepTrophy.pending = keep; }

bool progressSavingOn() { return g_saving; }
void progressSetSaving(bool on) { g_saving = on; }

void progressSaveInstall() {
  g_saving = false;
  g_cardKnown = false;
  g_keepCareer.pending = g_keepTrophy.pending = false;
  careerSetChangedHook(saveOnChange);
}
