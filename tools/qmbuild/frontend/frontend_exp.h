// "frontend\FE_game.exp": the front end's screens, fonts, strings and
// sprites (docs/formats.md, "The front end's screen resource file").
//
// Screens 1-11 and 17-34 (0 and 12-16 bare) carry every node id the
// screen procedures look up (screen_ids.h) and follow one look: a dark
// backdrop, a title at the top, items in a column (with a highlight bar behind
// each on the menus whose handlers dim: the first item bright, the rest
// dimmed); labels in the white menu font, the focused button's label in the
// yellow one. The file
// is checked by the library's validator and by the content rules
// (content_rules.h) before it is handed out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fedata {

// The resource fonts' names: set apart from the two menu fonts the program loads itself.
extern const char* const kResourceFontNames[5];

// The whole file; false with a reason when a picture, the writer or a rule fails.
bool frontendExpFile(std::vector<uint8_t>& out, std::string* error);

// The world-file code of track index k on the screen of `letter` ('b', 'i', 'o', 'f').
std::string trackCode(char letter, int k);

}  // namespace fedata
