/*
 * Loads sounds from constant tables that pair the address of a named id with a sub-file index and
 * a memory code. One walk over a table calls CSoundFactory::loadSound per row and writes the
 * result through the pointer. Track sounds have no names, so they go into worldToGlobal, where the
 * slot number equals the sub-file index. The ids are indices into the shared sound store, so
 * forgetAll has to follow whenever that store is emptied; it walks the same two tables, so a row
 * added to one is both loaded and reset.
 */
#include "game/sound/sound_ids.h"

#include <cstddef>

#include "engine/base/device_table.h"
#include "engine/sound/sound.h"
#include "game/model/file_manager.h"
#include "game/sound/sound_factory.h"

namespace {

// One row of a load table. The row itself is const, but id points at a mutable static of
// CQMSoundIDs, so the loader can still write through it.
struct Entry {
  int* id;
  // Position inside the master file, which is unrelated to the resulting id: idle125_1Id reads
  // sub-file 8, yet it is loaded first and so gets index 0 in an empty store.
  int subFile;
  // Handed to loadSound unchanged: 0 for sound RAM, 1 for a heap copy, 3 for an I/O-processor
  // block.
  unsigned loc;
};

// The game sounds in load order.
const Entry kGameSounds[] = {
    {&CQMSoundIDs::idle125_1Id, 8, 0},    {&CQMSoundIDs::idle125_2Id, 9, 0},    {&CQMSoundIDs::rev125_1Id, 10, 0},
    {&CQMSoundIDs::rev125_2Id, 11, 0},    {&CQMSoundIDs::accel125_1Id, 0, 0},   {&CQMSoundIDs::accel125_2Id, 2, 0},
    {&CQMSoundIDs::accel125_1sId, 1, 0},  {&CQMSoundIDs::accel125_2sId, 3, 0},  {&CQMSoundIDs::decel125_1Id, 4, 0},
    {&CQMSoundIDs::decel125_2Id, 5, 0},   {&CQMSoundIDs::decel125_3Id, 6, 0},   {&CQMSoundIDs::decel125_4Id, 7, 0},
    {&CQMSoundIDs::sust125_1Id, 12, 0},   {&CQMSoundIDs::sust125_2Id, 13, 0},   {&CQMSoundIDs::sust125_3Id, 14, 0},
    {&CQMSoundIDs::sust125_4Id, 15, 0},   {&CQMSoundIDs::sust125_5Id, 16, 0},   {&CQMSoundIDs::sust125_6Id, 17, 0},
    {&CQMSoundIDs::sust125_7Id, 18, 0},   {&CQMSoundIDs::idle250_1Id, 27, 0},   {&CQMSoundIDs::idle250_2Id, 28, 0},
    {&CQMSoundIDs::rev250_1Id, 29, 0},    {&CQMSoundIDs::rev250_2Id, 30, 0},    {&CQMSoundIDs::accel250_1Id, 19, 0},
    {&CQMSoundIDs::accel250_2Id, 21, 0},  {&CQMSoundIDs::accel250_1sId, 20, 0}, {&CQMSoundIDs::accel250_2sId, 22, 0},
    {&CQMSoundIDs::decel250_1Id, 23, 0},  {&CQMSoundIDs::decel250_2Id, 24, 0},  {&CQMSoundIDs::decel250_3Id, 25, 0},
    {&CQMSoundIDs::decel250_4Id, 26, 0},  {&CQMSoundIDs::sust250_1Id, 31, 0},   {&CQMSoundIDs::sust250_2Id, 32, 0},
    {&CQMSoundIDs::sust250_3Id, 33, 0},   {&CQMSoundIDs::sust250_4Id, 34, 0},   {&CQMSoundIDs::sust250_5Id, 35, 0},
    {&CQMSoundIDs::idle400_1Id, 44, 0},   {&CQMSoundIDs::idle400_2Id, 45, 0},   {&CQMSoundIDs::rev400_1Id, 46, 0},
    {&CQMSoundIDs::rev400_2Id, 47, 0},    {&CQMSoundIDs::accel400_1Id, 36, 0},  {&CQMSoundIDs::accel400_2Id, 38, 0},
    {&CQMSoundIDs::accel400_1sId, 37, 0}, {&CQMSoundIDs::accel400_2sId, 39, 0}, {&CQMSoundIDs::decel400_1Id, 40, 0},
    {&CQMSoundIDs::decel400_2Id, 41, 0},  {&CQMSoundIDs::decel400_3Id, 42, 0},  {&CQMSoundIDs::decel400_4Id, 43, 0},
    {&CQMSoundIDs::sust400_1Id, 48, 0},   {&CQMSoundIDs::sust400_2Id, 49, 0},   {&CQMSoundIDs::sust400_3Id, 50, 0},
    {&CQMSoundIDs::sust400_4Id, 51, 0},   {&CQMSoundIDs::sust400_5Id, 52, 0},   {&CQMSoundIDs::sust400_6Id, 53, 0},
    {&CQMSoundIDs::sust400_7Id, 54, 0},   {&CQMSoundIDs::sust400_8Id, 55, 0},   {&CQMSoundIDs::grunt_1Id, 65, 3},
    {&CQMSoundIDs::grunt_2Id, 66, 3},     {&CQMSoundIDs::grunt_3Id, 67, 3},     {&CQMSoundIDs::grunt_4Id, 68, 3},
    {&CQMSoundIDs::grunt_5Id, 69, 3},     {&CQMSoundIDs::grunt_6Id, 70, 3},     {&CQMSoundIDs::grunt_7Id, 71, 3},
    {&CQMSoundIDs::grunt_8Id, 72, 3},     {&CQMSoundIDs::landingId, 75, 3},     {&CQMSoundIDs::collideId, 60, 3},
    {&CQMSoundIDs::riderfallId, 76, 3},   {&CQMSoundIDs::checkpointLId, 58, 3}, {&CQMSoundIDs::checkpointRId, 59, 3},
    {&CQMSoundIDs::holeshotLId, 73, 3},   {&CQMSoundIDs::holeshotRId, 74, 3},   {&CQMSoundIDs::brakeId, 56, 3},
    {&CQMSoundIDs::powerslideId, 57, 3},  {&CQMSoundIDs::bonusId, 77, 3},       {&CQMSoundIDs::nitroId, 78, 3},
    {&CQMSoundIDs::countLId, 61, 3},      {&CQMSoundIDs::countRId, 62, 3},      {&CQMSoundIDs::goLId, 63, 3},
    {&CQMSoundIDs::goRId, 64, 3},         {&CQMSoundIDs::getNitroId, 79, 3},    {&CQMSoundIDs::tbonusLId, 80, 3},
    {&CQMSoundIDs::tbonusRId, 81, 3},     {&CQMSoundIDs::trophyLId, 82, 3},     {&CQMSoundIDs::trophyRId, 83, 3},
    {&CQMSoundIDs::pauseLId, 84, 1},      {&CQMSoundIDs::pauseRId, 85, 1},      {&CQMSoundIDs::moveLId, 86, 1},
    {&CQMSoundIDs::moveRId, 87, 1},       {&CQMSoundIDs::selectLId, 88, 1},     {&CQMSoundIDs::selectRId, 89, 1},
};

// The stadium sounds in load order, all heap copies.
const Entry kIndoorSounds[] = {
    {&CQMSoundIDs::cheer_1LId, 12, 1},   {&CQMSoundIDs::cheer_2LId, 14, 1},   {&CQMSoundIDs::cheer_3LId, 8, 1},
    {&CQMSoundIDs::cheer_4LId, 10, 1},   {&CQMSoundIDs::cheer_5LId, 16, 1},   {&CQMSoundIDs::cheer_6LId, 18, 1},
    {&CQMSoundIDs::cheer_7LId, 20, 1},   {&CQMSoundIDs::cheer_1RId, 13, 1},   {&CQMSoundIDs::cheer_2RId, 15, 1},
    {&CQMSoundIDs::cheer_3RId, 9, 1},    {&CQMSoundIDs::cheer_4RId, 11, 1},   {&CQMSoundIDs::cheer_5RId, 17, 1},
    {&CQMSoundIDs::cheer_6RId, 19, 1},   {&CQMSoundIDs::cheer_7RId, 21, 1},   {&CQMSoundIDs::announcer_1Id, 0, 1},
    {&CQMSoundIDs::announcer_2Id, 1, 1}, {&CQMSoundIDs::announcer_3Id, 2, 1}, {&CQMSoundIDs::announcer_4Id, 3, 1},
    {&CQMSoundIDs::announcer_5Id, 4, 1}, {&CQMSoundIDs::announcer_6Id, 5, 1}, {&CQMSoundIDs::announcer_7Id, 6, 1},
    {&CQMSoundIDs::announcer_8Id, 7, 1},
};

// N is deduced from the array, so the loop follows the table's length when rows are added or
// removed. The image stays the caller's to free.
template <std::size_t N>
void loadAll(void* master, const Entry (&table)[N], const char* what) {
  // Returning before the loop leaves the ids as they were instead of overwriting them.
  if (master == nullptr) {
    x_printf("CQMSoundIDs: no %s file; its sounds stay unloaded\n", what);
    return;
  }
  // A refused sample puts -1 in its own id only, and the remaining rows are still tried.
  for (const Entry& e : table) *e.id = CSoundFactory::loadSound(master, e.subFile, e.loc);
}

// Scans the engine's sample table for an entry without SAMPLE_USED. A table that was never
// allocated counts as full, which makes loadWorldSounds stop before its first load.
bool sampleTableHasRoom() {
  const _ov_sound& s = ovSoundState();
  if (s.samples == nullptr) return false;
  for (int k = 0; k < s.maxSamples; ++k)
    if (!(s.samples[k].status & SAMPLE_USED)) return true;
  return false;
}

}  // namespace

void CQMSoundIDs::loadSounds(void* master, CAudioMemoryManager&) { loadAll(master, kGameSounds, "audio master"); }

void CQMSoundIDs::loadIndoorSounds(void* master, CAudioMemoryManager&) {
  loadAll(master, kIndoorSounds, "stadium sound");
}

// Fills slots upward from 0 and leaves through one of three exits: the bank is used up, the slots
// are used up, or the engine's table is full. Samples loaded before an early exit stay usable.
void CQMSoundIDs::loadWorldSounds(void* master, CAudioMemoryManager&) {
  // Must come before the null check and the loop: a missing or shorter bank would otherwise leave
  // the previous track's ids in the slots it does not reach.
  clearWorldSounds();
  if (master == nullptr) {
    x_printf("CQMSoundIDs: no track sound file; the track slots stay empty\n");
    return;
  }
  const int count = CFileManager::getFileManager()->getSubFileCount(master);
  // The last sub-file is left out, so a count of 13 loads sub-files 0 to 11, and a count of 0 or 1
  // loads nothing.
  for (int i = 0; i + 1 < count; ++i) {
    // Guards the write to worldToGlobal below. A count of 31 fills slots 0 to 29 with no message;
    // a count of 35 stops at i = 30 and reports 34 samples.
    if (i >= kWorldSlots) {
      x_printf("CQMSoundIDs: the track sound file has %d samples; only %d slots are loaded\n", count - 1, kWorldSlots);
      return;
    }
    // Asked again on every pass because each successful load can use up an entry. The slots not
    // reached keep the -1 from the clear above.
    if (!sampleTableHasRoom()) {
      x_printf("CQMSoundIDs: the sample table is full; track sounds from slot %d on are not loaded\n", i);
      return;
    }
    // A refused sample stores -1 and still uses up its slot, so the later samples keep the slot
    // numbers that the track data refers to.
    worldToGlobal[i] = CSoundFactory::loadSound(master, i, 3);
  }
}

// Drops the ids only; the samples themselves stay in the sound store until
// CSoundFactory::deleteAll.
void CQMSoundIDs::clearWorldSounds() {
  for (int& id : worldToGlobal) id = -1;
}

int CQMSoundIDs::getGlobalIdFromWorldId(int slot) { return slot >= 0 && slot < kWorldSlots ? worldToGlobal[slot] : -1; }

void CQMSoundIDs::forgetAll() {
  for (const Entry& e : kGameSounds) *e.id = -1;
  for (const Entry& e : kIndoorSounds) *e.id = -1;
  clearWorldSounds();
}
