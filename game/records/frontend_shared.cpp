/*
 * Gives the menu fonts, career flag and loading bar their empty start values.
 */
#include "game/records/frontend_shared.h"

_font* f_fe = nullptr;
_font* fh_fe = nullptr;
bool inCareer = false;
_progressBar* progressbar = nullptr;
