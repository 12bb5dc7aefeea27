// Saving the player's progress: the eight career records and the trophy
// record written back to the memory card whenever they change.
//
// Saving is on once the memory-card screen has created the two files or run a
// load in this run, and off after the player chose to play without saving (or
// went on without a card). A save mounts card 0, changes to the save
// directory, writes "./career.dat" and then "./trophy.dat" whole (each
// replacing the old file through the card's whole-file commit), reads each
// back and compares it, and unmounts. A file is either the new bytes or the
// old ones: a write that fails leaves the old file, and the trophy file is
// not written after the career file failed. Nothing in memory changes.
//
// Before writing, a save reads the card's career file: when it is not the one
// this run last loaded or wrote, the card in the slot holds someone else's
// saves (another card, or the same card changed by another run), and they are
// not overwritten.
#pragma once

#include <cstdint>

enum class SaveResult {
  kSaved,
  kOff,         // saving is off in this run: nothing was tried
  kNoCard,      // no card in slot 0 (or it went away during the save)
  kCardFull,    // the card has no room for the files
  kCardError,   // any other card failure, or a read-back that differs
  kCardChanged, // the card's career file is not the one this run loaded or wrote: nothing written
};

// Saves now, when saving is on. A failure shows its notice ("Could not save: ...");
// with `announce` a success shows "Progress saved." (the options screen's save item),
// else nothing. kOff without a notice when saving is off.
SaveResult saveProgress(bool announce);

// Whether saves are made in this run, and the switch the memory-card screen sets.
bool progressSavingOn();
void progressSetSaving(bool on);

// The career file this run knows the card holds (`size` bytes, either layout): what the
// memory-card screen loaded or created. Null when it is not known (no readable file was loaded):
// the next save then overwrites whatever is there.
void progressCardHolds(const uint8_t* careerFile, int size);

// Whether the card's career file is one the load could not read, or whose damaged slots it left
// empty: the next save first keeps it under the name "career.bak" (an older career.bak gives
// way), shows "The career file that could not be read was kept as career.bak." and then writes
// as always. Once kept (or when there is no career file, or an empty one: nothing empty
// displaces a kept file), later saves write as always.
void progressKeepCareerFile(bool keep);
// The same for a trophy file the load could not read: kept as "trophy.bak".
void progressKeepTrophyFile(bool keep);

// Installs the save into careerChanged(): every career change is saved at once (silently
// unless it fails). Also switches saving off, as at power-on.
void progressSaveInstall();

// The notice a result shows (null for kSaved without announce, and for kOff).
const char* saveResultNotice(SaveResult result, bool announce);
