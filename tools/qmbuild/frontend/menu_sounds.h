// The twelve front-end sounds "FRONTEND\SOUND\<name>_l.snd" and "_r.snd":
// move, select, start, accept, back and error, each a left and a right half
// (panLR -1 and +1 in the header) at 22,050 Hz, synthesised. The halves of a
// pair are the same sound (a slight delay on the right widens it); the six
// pairs differ in pitch, length and shape so each action is heard apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qmbuild/data_folder.h"

namespace fedata {

struct MenuSoundFile {
  std::string discName;  // "FRONTEND\SOUND\move_l.snd"
  std::vector<uint8_t> bytes;
};

// The twelve files in the front end's loading order (pair k: files 2k and 2k + 1).
bool menuSoundFiles(std::vector<MenuSoundFile>& out, std::string* error);

}  // namespace fedata
