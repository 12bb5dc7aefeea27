#include "game/frontend/memcard_screen.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "engine/files/memcard.h"
#include "engine/text/font.h"
#include "game/frontend/career_data.h"
#include "game/frontend/frontend_globals.h"
#include "game/frontend/notice.h"
#include "game/frontend/progress_save.h"
#include "game/frontend/save_files.h"
#include "game/frontend/screens.h"
#include "game/records/race_state.h"
#include "ui/screen_manager.h"

int32_t fe_mcstatus = MC_STATUS_NO_CARD;
CareerData CareerFileKept[kCareerSlots];
int32_t curfile = 0;
bool fe_mccreatefailed = false;

namespace {

constexpr int kLineX = 10;

// A read buffer one byte longer than the file, so that a longer file shows.
uint8_t g_readBuffer[kCareerFileBytes + 1];
// What the last readWholeFile met: its read failed (as against a file that is empty), or the card
// reported at the close that the file's bytes are not the ones it wrote (a file changed on the
// card: the bytes read are what it holds, but which of them changed only the file's own checks
// can tell).
bool g_readFailed = false;
bool g_cardDamaged = false;
// The career records of the file read, before they are taken.
CareerData g_careerRead[kCareerSlots];

int32_t acknowledged() {
  SM_AcknowledgeMsg();
  return 0;
}

void line(int y, const char* text) {
  if (f_fe != nullptr) ovFontPrintfXY(f_fe, kLineX, y, "%s", text);
}

// Reads the whole file `name` of the current directory: the bytes read (up to `capacity`), or
// -1 when it cannot be opened. The console lines name the file as `what`.
int readWholeFile(const char* name, const char* what, const char* readWhat, int capacity) {
  g_readFailed = false;
  g_cardDamaged = false;
  curfile = ovMemCardOpen(name, kMemCardModeRead);
  if (curfile == 0) {
    x_printf("%s could not be opened.\n", what);
    return -1;
  }
  const int bytes = ovMemCardRead(curfile, g_readBuffer, capacity);
  g_readFailed = ovMemCardGetLastError() != kMemCardOk;
  if (bytes == 0) {
    x_printf("Failed reading %s.\n", readWhat);
  }
  g_cardDamaged = ovMemCardClose(curfile) != kMemCardOk;
  if (g_cardDamaged)
    x_printf("Failed attempting to close %s.\n", what);
  else if (bytes != 0)
    x_printf("Successfully read in the %s.\n", what);
  curfile = 0;
  return bytes;
}

// Reads a file that may well be missing, without console lines: the bytes read, or -1.
int readQuietly(const char* name, int capacity) {
  g_readFailed = false;
  g_cardDamaged = false;
  const int fd = ovMemCardOpen(name, kMemCardModeRead);
  if (fd == 0) return -1;
  const int bytes = ovMemCardRead(fd, g_readBuffer, capacity);
  g_readFailed = ovMemCardGetLastError() != kMemCardOk;
  g_cardDamaged = ovMemCardClose(fd) != kMemCardOk;
  return bytes;
}

// Offers back, for each slot the load left empty, the career the kept file holds there: the records
// of a career file the load could not take whole (`unTaken`, read into g_careerRead), else those of
// the career.bak on the card. The player chooses: a record that fails its own check is never
// offered, and one of the unchecked layout only after its tables' checks.
void offerKeptCareers(bool unTaken) {
  for (CareerData& kept : CareerFileKept) kept = CareerData();
  if (!unTaken) {
    const int bytes = readQuietly(kCareerBackupFileName, kCareerFileBytes + 1);
    if (bytes <= 0 || g_readFailed ||
        !careerFileFromBytes(g_readBuffer, static_cast<size_t>(bytes), g_careerRead).readable)
      return;
  }
  for (int k = 0; k < kCareerSlots; ++k) {
    if (CareerFileTemp[k].used == 1 || g_careerRead[k].used != 1) continue;
    CareerFileKept[k] = g_careerRead[k];
    x_printf("Career slot %d can be restored from the kept file: \"%s\".\n", k, CareerFileKept[k].savename);
  }
}

// Writes one whole file, creating or replacing it.
bool writeWholeFile(const char* name, const void* data, int size) {
  const int written = ovMemCardWriteFile(name, data, size, 1);
  return written == size && ovMemCardGetLastError() == kMemCardOk;
}

int32_t NoMC_OnInitialUpdate(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  ovMemCardRegisterChangeCallback(fe_churnmcbutter);
  ovMemCardEnableChangeCallback();
  curfile = 0;
  fe_mcstatus = MC_STATUS_NO_CARD;
  fe_mccreatefailed = false;
  progressSetSaving(false);
  currenttime = feClock();
  fe_churnmcbutter(0, 0);
  return acknowledged();
}

// The lines of the card's status. They are drawn when the screen renders over its display list:
// drawn at Sync, they came before the screen's background, which covered them.
void drawStatusLines() {
  constexpr int kFirst = 240, kSecond = 260, kFailed = 280, kKeys = 320;
  const char* const kFormatKeys = "Press (X) to format or (O) to skip format (game will not be saved).";
  switch (fe_mcstatus) {
    case MC_STATUS_NO_CARD:
      line(kFirst, "No Memory Card Found.");
      line(kKeys, "Press (X) to continue or insert a memCard.for detection.");
      break;
    case MC_STATUS_UNFORMATTED:
      line(kFirst, "Memory Card is not formatted.");
      line(kKeys, kFormatKeys);
      break;
    case MC_STATUS_FORMAT_FAILED:
      line(kFirst, "Error formatting MC. try again?");
      line(kKeys, kFormatKeys);
      break;
    case MC_STATUS_NO_FILES:
      line(kFirst, "MC has no TRLB files, will take 15kb space.");
      line(kSecond, "Want to create files?");
      if (fe_mccreatefailed) line(kFailed, "Could not create the files (15kb needed).");
      line(kKeys, "(X) to create files, (O) to not create (game will not be saved).");
      break;
    case MC_STATUS_FILES:
      line(kFirst, "MC has TRLB files. Proceed with load?");
      line(kKeys, "(X) to load TRLB files, (O) to skip load.");
      break;
    default:
      break;
  }
}

int32_t NoMC_OnSync(_smdlhdr*, int32_t elapsed, int32_t, int32_t, int32_t) {
  if (elapsed == 0) return acknowledged();
  ovMemCardMaintenance();
  // The idle timer waits while the card question is open: a demo race would skip the screen,
  // and with it the run's load and its saves.
  if (CDemoLoopManager::DLManPtr != nullptr) CDemoLoopManager::DLManPtr->setStartTimer();
  return acknowledged();
}

int32_t NoMC_OnRender(_smdlhdr*, int32_t, int32_t p1, int32_t, int32_t) {
  if (p1 == 0) return 0;  // drawn over the display list
  drawStatusLines();
  return 0;
}

// Status 3's Accept: room first, then the directory (one an earlier try made counts) and the
// two files. Saving is on once both are written.
void createOnAccept() {
  int connected = 0, freeBytes = 0;
  ovMemCardGetStatus(&connected, nullptr, nullptr, &freeBytes);
  mcfreebytes = freeBytes;
  const bool haveDirectory = ovMemCardChDir(kSaveDirectory) == kMemCardOk;
  const int needed = kSaveFilesBytesNeeded - (haveDirectory ? kSaveDirectoryBytes : 0);
  if (!connected || freeBytes < needed) {
    x_printf("Not enough room on the memory card: %d bytes free, %d needed.\n", freeBytes, needed);
    fe_mccreatefailed = true;
    return;
  }
  if (!memcardCreateFiles()) {
    fe_mccreatefailed = true;
    return;
  }
  fe_mccreatefailed = false;
  progressSetSaving(true);
  SM_ScreenLink(SCREEN_START);
}

int32_t NoMC_OnAccept(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  // The change handler mounts the card itself: it waits until this handler is done.
  ovMemCardDisableChangeCallback();
  ovMemCardUnmount();
  ovMemCardMount(0);
  switch (fe_mcstatus) {
    case MC_STATUS_NO_CARD:
      progressSetSaving(false);
      SM_ScreenLink(SCREEN_START);
      break;
    case MC_STATUS_UNFORMATTED:
    case MC_STATUS_FORMAT_FAILED:
      fe_mcstatus = ovMemCardFormat() == kMemCardOk ? MC_STATUS_NO_FILES : MC_STATUS_FORMAT_FAILED;
      fe_mccreatefailed = false;
      break;
    case MC_STATUS_NO_FILES:
      createOnAccept();
      break;
    case MC_STATUS_FILES:
      memcardLoadFiles();
      progressSetSaving(true);
      SM_ScreenLink(SCREEN_START);
      break;
    default:
      break;
  }
  ovMemCardUnmount();
  ovMemCardEnableChangeCallback();
  return acknowledged();
}

int32_t NoMC_OnCircle(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  if (fe_mcstatus != MC_STATUS_NO_CARD) {
    progressSetSaving(false);
    SM_ScreenLink(SCREEN_START);
  }
  return acknowledged();
}

const _sm_msgmapstruct kNoMCMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_NO_MC, NoMC_OnInitialUpdate},
    {SM_MSG_SYNC, SCREEN_NO_MC, NoMC_OnSync},
    {SM_MSG_RENDER, SCREEN_NO_MC, NoMC_OnRender},
    {SM_MSG_ACCEPT, SCREEN_NO_MC, NoMC_OnAccept},
    {SM_MSG_CIRCLE, SCREEN_NO_MC, NoMC_OnCircle},
    {0, 0, nullptr},
};

}  // namespace

void fe_churnmcbutter(unsigned int, unsigned int) {
  ovMemCardDisableChangeCallback();
  ovMemCardUnmount();
  ovMemCardMount(0);
  const int result = ovMemCardGetStatus(&mcpresent, &mcswitched, &mcformatted, &mcfreebytes);
  const int32_t before = fe_mcstatus;
  if (result == kMemCardOk) {
    if (!mcformatted)
      fe_mcstatus = MC_STATUS_UNFORMATTED;
    else
      fe_mcstatus = ovMemCardChDir(kSaveDirectory) == kMemCardOk ? MC_STATUS_FILES : MC_STATUS_NO_FILES;
  } else if (result == kMemCardUnavailable) {
    x_printf(" * Memcard not found.\n");
    fe_mcstatus = MC_STATUS_NO_CARD;
  }
  if (fe_mcstatus != before) fe_mccreatefailed = false;
  ovMemCardUnmount();
  // The cards as they are now are the ones to watch for changes, so that a card that came in
  // once is reported once, not at every picture.
  ovMemCardLock();
  ovMemCardEnableChangeCallback();
}

void memcardLoadFiles() {
  if (ovMemCardChDir(kSaveDirectory) != kMemCardOk) x_printf("Failed trying to change to TRLB dir.\n");
  const int careerBytes = readWholeFile(kCareerFileName, "CareerFile", "careerfile", kCareerFileBytes + 1);
  if (careerBytes >= 0) {
    const CareerFileCheck check = careerFileFromBytes(g_readBuffer, static_cast<size_t>(careerBytes), g_careerRead);
    // Records that check themselves are taken from a file the card found changed; in the unchecked
    // layout of older cards nothing tells which record changed, so none is.
    const bool taken = check.readable && !g_readFailed && (check.checked || !g_cardDamaged);
    for (int k = 0; k < kCareerSlots; ++k) CareerFileTemp[k] = taken ? g_careerRead[k] : CareerData();
    // The saves on this card are the ones the run may overwrite (a file of another size, or one the
    // card found changed, is kept and replaced).
    progressCardHolds(taken && !g_cardDamaged ? g_readBuffer : nullptr, careerBytes);
    // An empty file holds no career to keep (the save looks again before it keeps a file).
    progressKeepCareerFile(g_readFailed || (careerBytes > 0 && (!taken || g_cardDamaged || check.damagedCount > 0)));
    if (!taken) {
      if (g_readFailed || g_cardDamaged)
        x_printf("The career file could not be read (card error): not loaded.\n");
      else
        x_printf("The career file holds %d bytes, not %d: not loaded.\n", careerBytes, kCareerFileBytes);
      feShowNotice("Could not read the career file.");
    } else if (check.damagedCount > 0) {
      for (int k = 0; k < kCareerSlots; ++k)
        if (check.damaged[k]) x_printf("Career slot %d was damaged and left empty.\n", k);
      feShowNotice("Some career slots were damaged and left empty.");
    }
    offerKeptCareers(check.readable && !taken && !g_readFailed);
  } else {
    progressCardHolds(nullptr, 0);
    progressKeepCareerFile(true);  // a file that is there but cannot be opened is kept too
    feShowNotice("Could not read the career file.");
    offerKeptCareers(false);
  }
  const int trophyBytes = readWholeFile(kTrophyFileName, "TrophyFile", "Trophyfile", kTrophyFileBytes + 1);
  // The checked trophy file checks itself; the unchecked one is taken only when the card vouches
  // for it.
  const bool trophyRead = trophyBytes >= 0 && !g_readFailed && (trophyBytes == kTrophyFileBytes || !g_cardDamaged) &&
                          trophyFileFromBytes(g_readBuffer, static_cast<size_t>(trophyBytes), &TrophyFileTemp);
  // A trophy file that cannot be read is kept like a career file (an empty one holds nothing).
  progressKeepTrophyFile(g_readFailed || (trophyBytes != 0 && (!trophyRead || g_cardDamaged)));
  if (!trophyRead) {
    TrophyFileTemp.used = 0;
    feShowNotice("Could not read the trophy file.");
  }
  if (TrophyFileTemp.used == 1) {
    TrophyFile = TrophyFileTemp;
    TrophyFile.used = 1;
  } else {
    TrophyFile.used = 0;
  }
  for (int k = 0; k < kCareerSlots; ++k) {
    if (CareerFileTemp[k].used == 1) {
      CareerFile[k] = CareerFileTemp[k];
      CareerFile[k].used = 1;
      x_printf("Career slot %d loaded: \"%s\".\n", k, CareerFile[k].savename);
    } else {
      CareerFile[k].used = 0;
    }
  }
  careerbikechosen = CareerFile[cfc >= 0 && cfc < kCareerSlots ? cfc : 0].bikenum;
}

namespace {

bool fileOnCard(const char* name) {
  const int fd = ovMemCardOpen(name, kMemCardModeRead);
  if (fd == 0) return false;
  ovMemCardClose(fd);
  return true;
}

// What a creation made, so that a failed one takes it away again.
struct Made {
  bool directory = false;
  bool career = false;  // the file was not there before
  bool trophy = false;
};

bool undoCreation(const Made& made) {
  progressCardHolds(nullptr, 0);
  if (made.trophy) ovMemCardDelete(kTrophyFileName);
  if (made.career) ovMemCardDelete(kCareerFileName);
  if (made.directory) {
    ovMemCardChDir("/");
    ovMemCardDelete(kSaveDirectory);
  }
  x_printf("Removed what the failed creation made.\n");
  return false;
}

}  // namespace

bool memcardCreateFiles() {
  const int made = ovMemCardMkDir(kSaveDirectory);
  if (made != kMemCardOk && made != kMemCardExists) {
    x_printf("Failed when trying to change to TRLB dir.\n");
    return false;
  }
  Made undo;
  undo.directory = made == kMemCardOk;
  if (ovMemCardChDir(kSaveDirectory) != kMemCardOk) {
    x_printf("Failed trying to change to TRLB dir.\n");
    return undoCreation(undo);
  }
  x_printf("Created and changed to TRLB dir.\n");
  // In a directory made just now there is nothing to spare; in one an earlier try left, what
  // was there before stays.
  undo.career = undo.directory || !fileOnCard(kCareerFileName);
  undo.trophy = undo.directory || !fileOnCard(kTrophyFileName);
  static uint8_t career[kCareerFileBytes];
  static uint8_t trophy[kTrophyFileBytes];
  careerFileToBytes(CareerFile, career);
  trophyFileToBytes(TrophyFile, trophy);
  if (!writeWholeFile(kCareerFileName, career, kCareerFileBytes)) {
    x_printf("Failed writing template careerfile.\n");
    return undoCreation(undo);
  }
  x_printf("CareerFile created, struct written to, flushed and closed properly.\n");
  progressCardHolds(career, kCareerFileBytes);
  if (!writeWholeFile(kTrophyFileName, trophy, kTrophyFileBytes)) {
    x_printf("Failed writing template trophyfile.\n");
    return undoCreation(undo);
  }
  x_printf("TrophyFile created, struct written to, flushed and closed properly.\n");
  return true;
}

int32_t NoMCProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kNoMCMap, node, msg, p1, p2, p3);
}

void memcardScreenReset() {
  fe_mcstatus = MC_STATUS_NO_CARD;
  for (CareerData& kept : CareerFileKept) kept = CareerData();
  curfile = 0;
  fe_mccreatefailed = false;
}
