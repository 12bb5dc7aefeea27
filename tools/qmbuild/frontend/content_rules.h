// The content rules "frontend\FE_game.exp" is held to, beyond the library's
// own validator (which runs first):
//   - version 0x20010312, 35 screens (0 and 12-16 bare, every other id a
//     screen), each block under 64 KB, the file under 2 MB;
//   - every node id of screen_ids.h on its screen, and no id twice on one
//     screen (a search by id finds only the first); the items are buttons
//     (type 9, linkable) whose first child is a text, linked up/down in item
//     order (wrapping only where the handler's index wraps); every link of a
//     linkable node and every screen's saved focus lands on such a button;
//     no control (type 9 and up) has an id 0-34; a button's label has a
//     highlighted font apart from its normal one (focus shows only so);
//   - fonts named apart from the two menu fonts ("uni18.fnt", "highligh.fnt",
//     with or without folder and extension), with non-zero kerning; every text
//     sets its normal, highlighted and skipped font to a font of the file;
//   - no 24-bit sprite; the distinct sprites of a screen and the fonts' bitmaps
//     together fit the 2,944-block texture ring;
//   - each track screen's pictures differ from each other; rider names are the
//     game's rider table's, and the bike panels' bars its bike table's levels;
//   - the look: each screen has a title in the largest font; its items share a
//     column, top to bottom; on the menus that dim, the first item and its bar
//     are bright (alpha 255) and the others dimmed (127), on the others every
//     item is bright; every text lies inside 640 x 448.
// Each breach is one line naming the screen and the node id or font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fedata {

// Whether `file` keeps every rule; one line per breach in `faults`.
bool checkFrontendExp(const std::vector<uint8_t>& file, std::vector<std::string>& faults);

}  // namespace fedata
