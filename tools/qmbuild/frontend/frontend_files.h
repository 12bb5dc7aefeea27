// The front end's data files, written by qmbuild and read back through the
// game's readers: "frontend\FE_game.exp", the twelve menu sounds and the
// loading screen's two bitmaps.
#pragma once

#include <string>

#include "tools/qmbuild/data_folder.h"

namespace fedata {

constexpr const char* kExpName = "FRONTEND\\FE_game.exp";
constexpr const char* kLoadScreenName = "FRONTEND\\LOADSCRN\\loadscrn.ps2";
constexpr const char* kLoadBarName = "FRONTEND\\LOADSCRN\\loadbar.ps2";
// The same files as the front end names them (the disc's names are not case-sensitive).
constexpr const char* kGameExpName = "frontend\\FE_game.exp";
constexpr const char* kGameLoadScreenName = "frontend\\loadscrn\\loadscrn.ps2";
constexpr const char* kGameLoadBarName = "frontend\\loadscrn\\loadbar.ps2";

// Writes them; false, with the reason on stderr, when one cannot be made.
bool writeFrontendFiles(DataFolder& folder);
// Loads every one back from `root` through the disc device under the game's
// names (the screen file through the menu library and its content rules, the
// sounds through the sample validator, the bitmaps through fsLoadBitmap);
// false, with the first failure on stderr.
bool verifyFrontendFiles(const std::string& root);

}  // namespace fedata
