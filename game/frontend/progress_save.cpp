#include "game/frontend/progress_save.h"

#include <cstring>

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
// Set by writeAndCompare when the card reported the whole file written: what it holds is then
// either those bytes or unknown, no longer the known ones.
bool g_wroteWhole = false;

// The career file on the card is one the load could not read (or left damaged slots of): the next
// save keeps it as career.bak before it writes over it (g_keptNow: this save did).
bool g_keepCareer = false;
bool g_keptNow = false;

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
  ovMemCardClose(fd);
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

// Gives the career file the name career.bak (an older career.bak gives way): what the load could
// not read stays on the card. kSaved also when there is no career file to keep.
SaveResult keepCareerFile() {
  const int fd = ovMemCardOpen(kCareerFileName, kMemCardModeRead);
  if (fd == 0) {
    const int error = ovMemCardGetLastError();
    if (error != kMemCardOpenExists) return failure(error);
    g_keepCareer = false;  // no career file: nothing to keep
    return SaveResult::kSaved;
  }
  ovMemCardClose(fd);
  const int gone = ovMemCardDelete(kCareerBackupFileName);
  if (gone != kMemCardOk && gone != kMemCardOpenExists) {
    x_printf("Save: cannot remove the older %s (card error %d): not saved.\n", kCareerBackupFileName, gone);
    return failure(gone);
  }
  const int renamed = ovMemCardRename(kCareerFileName, kCareerBackupName);
  if (renamed != kMemCardOk) {
    x_printf("Save: cannot keep %s as %s (card error %d): not saved.\n", kCareerFileName, kCareerBackupName, renamed);
    return failure(renamed);
  }
  g_keepCareer = false;
  g_keptNow = true;
  x_printf("Save: the career file that could not be read was kept as %s.\n", kCareerBackupName);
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
      if (read != kCareerFileBytes || std::memcmp(g_readBack, g_cardCareer, kCareerFileBytes) != 0) {
        x_printf("Save: the card's career file is not the one this run loaded or saved: not saved.\n");
        return SaveResult::kCardChanged;
      }
    }
  }
  if (g_keepCareer) {
    const SaveResult kept = keepCareerFile();
    if (kept != SaveResult::kSaved) return kept;
  }
  careerFileToBytes(CareerFile, g_career);
  trophyFileToBytes(TrophyFile, g_trophy);
  const SaveResult career = writeAndCompare(kCareerFileName, g_career, kCareerFileBytes);
  if (career == SaveResult::kSaved) {
    progressCardHolds(g_career);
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
  g_keptNow = false;
  const SaveResult result = writeFiles();
  ovMemCardUnmount();
  ovMemCardEnableChangeCallback();
  if (g_keptNow) feShowNotice("The career file that could not be read was kept as career.bak.");
  if (result == SaveResult::kSaved) x_printf("Progress saved.\n");
  if (const char* notice = saveResultNotice(result, announce)) feShowNotice(notice);
  return result;
}

void progressCardHolds(const uint8_t* careerFile) {
  g_cardKnown = careerFile != nullptr;
  if (careerFile != nullptr && careerFile != g_cardCareer) std::memcpy(g_cardCareer, careerFile, kCareerFileBytes);
}

void progressKeepCareerFile(bool keep) { g_keepCareer = keep; }

bool progressSavingOn() { return g_saving; }
void progressSetSaving(bool on) { g_saving = on; }

void progressSaveInstall() {
  g_saving = false;
  g_cardKnown = false;
  g_keepCareer = false;
  careerSetChangedHook(saveOnChange);
}
