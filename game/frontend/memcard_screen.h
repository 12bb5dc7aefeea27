// The memory-card screen (34), the first screen after power-on: it tells the
// player what card 0 holds and, on request, formats it, creates the save
// directory with both files, or loads the files into the career and trophy
// records. What it decides switches saving on or off for the run
// (progress_save.h).
#pragma once

#include <cstdint>

#include "game/frontend/career_data.h"
#include "ui/resource_format.h"

// Card status codes (fe_mcstatus).
enum McScreenStatus : int32_t {
  MC_STATUS_NO_CARD = 0,
  MC_STATUS_UNFORMATTED = 1,
  MC_STATUS_FORMAT_FAILED = 2,
  MC_STATUS_NO_FILES = 3,
  MC_STATUS_FILES = 4,
};

extern int32_t fe_mcstatus;
// The careers of a kept file offered back on the slot lists, one per slot that loaded empty
// (`used` 1 where one is offered): the career file this load could not take whole, else the
// career.bak an earlier run kept. Choosing the slot restores it; (O) declines it.
extern CareerData CareerFileKept[kCareerSlots];
extern int32_t curfile;  // the file open during a load, 0 when none
// Set when the files could not be created (too little room, or a write failed): status 3
// shows one more line and Accept tries again.
extern bool fe_mccreatefailed;

int32_t NoMCProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
// The card change handler: works out fe_mcstatus from card 0 (its arguments are not used).
void fe_churnmcbutter(unsigned int removed, unsigned int added);

// Loads both files from the save directory of the mounted card into the live records through
// their staging copies (the console lines, and a notice for an unreadable file or damaged
// slots), and offers back the kept careers (CareerFileKept). Used by the screen's load.
void memcardLoadFiles();
// Creates the two files from the live records on the mounted card, in the save directory
// (made when missing). True when both were written whole; a creation that fails removes the
// files it created and the directory it made, so the card is as it was.
bool memcardCreateFiles();

void memcardScreenReset();
