// The front end's screen file: the content rules catch each kind of breach,
// naming it; the built file keeps them, draws every screen through the menu
// library with only the focused label in the highlight colour, and comes out
// the same on every build.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/frame/view.h"
#include "game/records/attributes.h"
#include "platform/gs/png_file.h"
#include "tests/scratch_folder.h"
#include "tests/ui/ui_fixture.h"
#include "tools/qmbuild/frontend/content_rules.h"
#include "tools/qmbuild/frontend/frontend_exp.h"
#include "tools/qmbuild/frontend/screen_ids.h"
#include "ui/resource_format.h"
#include "ui/screen_manager.h"

namespace {

// The file is built once, when a test first asks for it, and then shared, so a test that damages
// it has to work on its own copy. EXPECT_TRUE only records a failed build; callers still get
// whatever the builder left.
const std::vector<uint8_t>& builtFile() {
  static const std::vector<uint8_t> file = [] {
    std::vector<uint8_t> f;
    std::string error;
    EXPECT_TRUE(fedata::frontendExpFile(f, &error)) << error;
    return f;
  }();
  return file;
}

// Header words are counted after the file's first four bytes: word 0 is bytes 4 to 7, word 3 is
// bytes 16 to 19. The file must be long enough to hold the word, as nothing here checks it.
uint32_t word(const std::vector<uint8_t>& f, int w) {
  uint32_t v;
  std::memcpy(&v, &f[4 + 4 * size_t(w)], 4);
  return v;
}

// The file offset of the node with `id` (the first in file order), or 0.
size_t nodeAt(const std::vector<uint8_t>& f, int id) {
  // The screen data runs up to the start of the sprite data. The scan follows no links but tries
  // every four-byte step in between, up to the last place a whole header fits.
  const size_t start = word(f, kSmScreenData), end = word(f, kSmSpriteData);
  for (size_t at = start; at + sizeof(_smdlhdr) <= end; at += 4) {
    _smdlhdr h;
    std::memcpy(&h, &f[at], sizeof h);
    // Any bytes can look like a header at some step, so the id alone is not enough: the type, the
    // visible flag and the scale must fit too. Callers add field offsets without testing for 0, so
    // the id they ask for has to be in the file.
    if (h.ID == id && h.Type >= kSmGroup && h.Type <= kSmButton && (h.Flags & kSmVisible) != 0 && h.xScale == 1.0f)
      return at;
  }
  return 0;
}

// T decides how many bytes are overwritten, so callers spell it out: patch<int16_t>(f, at, -1)
// writes two bytes, where a deduced int would write four and spoil the next field.
template <typename T>
void patch(std::vector<uint8_t>& f, size_t at, T v) {
  std::memcpy(&f[at], &v, sizeof v);
}

// A match anywhere in a line counts, so callers can give just the telling part of a message.
bool anyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

TEST(FrontendExpRules, TheBuiltFileKeepsEveryRuleAndComesOutTheSameTwice) {
  std::vector<std::string> faults;
  EXPECT_TRUE(fedata::checkFrontendExp(builtFile(), faults)) << (faults.empty() ? "" : faults.front());
  // The limit is 2 MiB, 2,097,152 bytes.
  EXPECT_LT(builtFile().size(), size_t{2} << 20);
  std::vector<uint8_t> again;
  std::string error;
  // This calls the builder directly, because builtFile() would only hand back the bytes it already
  // keeps.
  ASSERT_TRUE(fedata::frontendExpFile(again, &error)) << error;
  EXPECT_TRUE(again == builtFile());
}

// Each breach a copy of the built file is given, and the line that must name it.
struct Breach {
  const char* what;
  // Edits the copy in place. It looks its nodes up in that copy, before the id it may be about to
  // change is gone.
  std::function<void(std::vector<uint8_t>&)> damage;
  const char* line;
};

// The damage is written at fixed places in a node's header: 4 is the next node, 8 the first child,
// 12 the id, 16 the alpha, 18 the flags, 20 x and 22 y. A button's up link follows the header, and
// its down link comes four bytes later.
TEST(FrontendExpRules, EachBreachIsRefusedWithALineNamingIt) {
  // The first font's row, found in the undamaged file and captured by value. The name written at
  // its byte 32 is 18 characters and the closing zero, hence the 19 bytes copied.
  const size_t fontRow0 = word(builtFile(), kSmFontTable);
  const std::vector<Breach> breaches = {
      {"a main-menu item without its id", [](auto& f) { patch<int16_t>(f, nodeAt(f, 1470) + 12, -1); },
       "screen 32 (Mainmenu): node 1470 is missing"},
      {"an audio value without its id", [](auto& f) { patch<int16_t>(f, nodeAt(f, 671) + 12, -1); },
       "screen 17 (Audio): node 671 is missing"},
      {"a controller panel entry without its id", [](auto& f) { patch<int16_t>(f, nodeAt(f, 984) + 12, -1); },
       "screen 18 (Control): node 984 is missing"},
      {"a bar with its item's id", [](auto& f) { patch<int16_t>(f, nodeAt(f, 1475) + 12, 1476); },
       "screen 32 (Mainmenu): node 1476 is given twice"},
      {"an item that is not linkable",
       [](auto& f) { patch<uint16_t>(f, nodeAt(f, 1473) + 18, kSmVisible); },
       "node 1473 is not a linkable button"},
      {"an item whose down link is gone",
       [](auto& f) { patch<uint32_t>(f, nodeAt(f, 1458) + sizeof(_smdlhdr) + 4, 0); },
       "screen 31 (Difficulty): node 1458 does not link down to the next item"},
      {"a last item linked back to the first where the index does not wrap",
       [](auto& f) {
         // Copying a reference the file already holds keeps the link itself well formed, so what
         // is wrong is the wrap from 1461 to the first item and not a broken reference.
         uint32_t firstRef;
         std::memcpy(&firstRef, &f[nodeAt(f, 1458) + sizeof(_smdlhdr)], 4);  // 1458's up link: 1455
         patch<uint32_t>(f, nodeAt(f, 1461) + sizeof(_smdlhdr) + 4, firstRef);
       },
       "node 1461 does not link down to the next item (none)"},
      {"a font named as the menu font",
       [fontRow0](auto& f) { std::memcpy(&f[fontRow0 + 32], "frontend\\UNI18.FNT", 19); },
       "takes the name of a menu font"},
      {"a font without kerning", [fontRow0](auto& f) { patch<int16_t>(f, fontRow0 + 16, 0); }, "has no kerning"},
      {"a label without its highlighted font",
       [](auto& f) {
         const size_t button = nodeAt(f, 1476);
         uint32_t child;
         std::memcpy(&child, &f[button + 8], 4);
         int32_t firstBlock;  // references count from the first screen's block
         std::memcpy(&firstBlock, &f[word(f, kSmScreenTable)], 4);
         // A reference becomes a file offset in two steps. With the screen data at 1000, the first
         // block at 40 in it and a child reference of 200, the label is at 1240.
         const size_t text = word(f, kSmScreenData) + size_t(firstBlock) + child;
         // The second byte after a text's header holds the highlighted font, and -1 leaves it
         // unset.
         patch<int8_t>(f, text + sizeof(_smdlhdr) + 2, -1);
       },
       "does not set all three fonts"},
      {"a tune label that looks the same focused",
       [](auto& f) {
         uint32_t child;
         std::memcpy(&child, &f[nodeAt(f, 765) + 8], 4);
         int32_t firstBlock;
         std::memcpy(&firstBlock, &f[word(f, kSmScreenTable)], 4);
         const size_t text = word(f, kSmScreenData) + size_t(firstBlock) + child;
         // The normal font is copied over the highlighted one. Both stay set, so this breaks the
         // rule on changing font and not the one on setting all three.
         patch<int8_t>(f, text + sizeof(_smdlhdr) + 2, f[text + sizeof(_smdlhdr)]);
       },
       "screen 17 (Audio): the label of node 765 does not change font when focused"},
      {"two track pictures alike",
       [](auto& f) {
         int32_t sprite;
         std::memcpy(&sprite, &f[nodeAt(f, 1260) + sizeof(_smdlhdr)], 4);
         // Node 1263 takes the sprite number of node 1260, which is a valid one, so only the
         // likeness of the two is at fault.
         patch<int32_t>(f, nodeAt(f, 1263) + sizeof(_smdlhdr), sprite);
       },
       "the pictures of nodes 1260 and 1263 are alike"},
      {"a second main-menu item as bright as the first", [](auto& f) { f[nodeAt(f, 1473) + 16] = 255; },
       "node 1473 has alpha 255, not 127"},
      {"a dimmed item on a screen whose handlers never brighten it",
       [](auto& f) { f[nodeAt(f, 240) + 16] = 127; }, "screen 5 (CareerPreRace): node 240 has alpha 127, not 255"},
      {"an item out of the column", [](auto& f) { patch<int16_t>(f, nodeAt(f, 1444) + 20, 50); },
       "node 1444 is out of the items' column"},
      {"a rider named apart from the game's table",
       [](auto& f) {
         // The name is borrowed from node 1150, another rider's entry, so node 1147 still has a
         // usable text but the wrong one.
         int32_t other;
         std::memcpy(&other, &f[nodeAt(f, 1150) + sizeof(_smdlhdr) + 8], 4);
         patch<int32_t>(f, nodeAt(f, 1147) + sizeof(_smdlhdr) + 8, other);
       },
       "screen 24 (RiderP1): node 1147 does not name rider 0"},
      {"a bike panel showing another level",
       [](auto& f) {
         // Bike 2's panel (1114): its first filled bar is the group's second child.
         uint32_t child, next;
         std::memcpy(&child, &f[nodeAt(f, 1114) + 8], 4);
         int32_t firstBlock;
         std::memcpy(&firstBlock, &f[word(f, kSmScreenTable)], 4);
         // Every child and next reference below counts from this one base, whichever node it was
         // read from.
         const size_t base = word(f, kSmScreenData) + size_t(firstBlock);
         std::memcpy(&next, &f[base + child + 4], 4);   // the label's next: the bar's track
         std::memcpy(&next, &f[base + next + 4], 4);    // the track's next: the filled bar
         patch<int16_t>(f, base + next + 24, 150);
       },
       "screen 23 (P1BikeChoice): node 1114 does not show bike 2's levels"},
      {"a title-less screen",
       [](auto& f) {
         // Screen 31's title is its first text: point it at an empty string (the last one, "").
         for (size_t at = nodeAt(f, 31); at < nodeAt(f, 1455); at += 4) {
           _smdlhdr h;
           std::memcpy(&h, &f[at], sizeof h);
           // The title has no id to look up, so it is known by being an unnumbered text at y 22
           // between the screen's node and its first item.
           if (h.Type == kSmText && h.ID == -1 && h.y == 22 && h.xScale == 1.0f) {
             patch<int8_t>(f, at + sizeof(_smdlhdr), 0);
             patch<int8_t>(f, at + sizeof(_smdlhdr) + 2, 0);
             patch<int8_t>(f, at + sizeof(_smdlhdr) + 4, 0);
             break;
           }
         }
       },
       "screen 31 (Difficulty): has no title"},
      {"a text off the screen", [](auto& f) { patch<int16_t>(f, nodeAt(f, 1482) + 22, 600); },
       "lies outside 640 x 448"},
  };
  for (const Breach& b : breaches) {
    SCOPED_TRACE(b.what);
    // Each breach starts from a fresh copy, so damage from one row cannot cause the fault expected
    // of another.
    std::vector<uint8_t> copy = builtFile();
    b.damage(copy);
    std::vector<std::string> faults;
    EXPECT_FALSE(fedata::checkFrontendExp(copy, faults));
    // One edit may break several rules, so the expected line may stand anywhere in the list.
    EXPECT_TRUE(anyLineHas(faults, b.line)) << (faults.empty() ? "no fault" : faults.front());
  }
}

// The indoor screen's eight track pictures made 512 x 512 (each still inside the sprite data, so the
// library's own check passes): together they overflow the texture ring.
TEST(FrontendExpRules, SpritesShownTogetherMustFitTheTextureRing) {
  std::vector<uint8_t> copy = builtFile();
  const size_t table = word(copy, kSmSpriteTable), data = word(copy, kSmSpriteData), end = word(copy, kSmFontData);
  // The eight pictures have ids three apart, from 1383 to 1404.
  for (int k = 0; k < 8; ++k) {
    int32_t sprite;
    std::memcpy(&sprite, &copy[nodeAt(copy, 1383 + 3 * k) + sizeof(_smdlhdr)], 4);
    const size_t row = table + size_t(sprite) * sizeof(_sm_sprite_row);
    _sm_sprite_row r;
    std::memcpy(&r, &copy[row], sizeof r);
    // The sizes below count half a byte a pixel: 512 x 512 / 2 is 131,072 bytes a picture, and
    // 1,048,576 for all eight.
    ASSERT_EQ(r.bitsPerPixel, 4);
    ASSERT_LE(data + size_t(r.pixelOffset) + 512 * 512 / 2, end) << "the grown picture stays in the section";
    r.width = r.height = 512;
    // Its palette moves to just after the grown pixels, where another picture's bytes lie.
    r.paletteOffset = r.pixelOffset + 512 * 512 / 2;
    // Only the table row is written back; the pixel data stays as it was, since the sizes alone
    // decide the fit.
    std::memcpy(&copy[row], &r, sizeof r);
  }
  std::vector<std::string> faults;
  EXPECT_FALSE(fedata::checkFrontendExp(copy, faults));
  EXPECT_TRUE(anyLineHas(faults, "screen 29 (Indoor): its sprites and the fonts take")) << faults.front();
  EXPECT_FALSE(anyLineHas(faults, "screen 27 (Baja): its sprites")) << "screens without those pictures fit";
}

TEST(FrontendExpRules, ADamagedCopyIsRefusedByTheLibrarysCheckFirst) {
  // Two hundred bytes keep the start of the header but not the sections it points to.
  std::vector<uint8_t> copy(builtFile().begin(), builtFile().begin() + 200);
  std::vector<std::string> faults;
  EXPECT_FALSE(fedata::checkFrontendExp(copy, faults));
  EXPECT_FALSE(faults.empty());
  std::vector<uint8_t> empty;
  // Only the result is checked here, as faults was already filled by the call before.
  EXPECT_FALSE(fedata::checkFrontendExp(empty, faults));
}

// The second argument is the place on the screen, counted from 0, and not the number in the code.
// For 'i', place 0 is i02 and place 1 is i04, so adding one to the place would be right only for
// 'b' and 'f'.
TEST(FrontendExpIds, TrackCodesFollowEachScreensNumbering) {
  const std::vector<std::pair<char, std::vector<const char*>>> table = {
      {'b', {"b01", "b02", "b03", "b04", "b05"}},
      {'i', {"i02", "i04", "i05", "i06", "i07", "i08", "i09", "i10"}},
      {'o', {"o01", "o03", "o04", "o06", "o07", "o08", "o09", "o10"}},
      {'f', {"f01", "f02", "f03", "f04"}}};
  for (const auto& [letter, codes] : table)
    for (size_t k = 0; k < codes.size(); ++k) EXPECT_EQ(fedata::trackCode(letter, int(k)), codes[k]);
}

// --- Drawn through the menu library ------------------------------------------

class FrontendScreensDrawn : public UiTest {
 protected:
  // This runs even when an ASSERT ends a test early, perhaps before the menu system was started,
  // hence the SM_IsUp test. The menu system goes first, then its resource, then what the base
  // fixture set up.
  void TearDown() override {
    if (SM_IsUp()) SM_KillSystem();
    SM_KillResource();
    UiTest::TearDown();
  }
};

// Strong red and green with little blue. (255, 200, 60) passes; white fails on blue, and an orange
// such as (255, 140, 20) fails on green.
bool highlightColour(const uint8_t* p) { return p[0] > 200 && p[1] > 170 && p[2] < 110; }

TEST_F(FrontendScreensDrawn, EveryScreenDrawsApartAndOnlyTheFocusedLabelShowsTheHighlight) {
  SM_InitSystem(255, nullptr);
  ASSERT_TRUE(open(builtFile(), true));
  _ov_view view{};
  ovDisplayCreateView2D(&view, 0, 0, 640, 448, kOvViewAspect, 1.0f);
  std::set<std::vector<uint8_t>> pictures;
  // Each screen is written out as a picture file, in a folder of the test's own that goes with it.
  const ScratchFolder folder("fe_screens");
  ASSERT_FALSE(folder.path().empty());
  for (const fedata::ScreenIds& ids : fedata::screenIds()) {
    SCOPED_TRACE(ids.name);
    SM_ScreenLink(ids.screen);
    for (int i = 0; i < 3; ++i) {
      ovDisplayActivateView(&view);
      ovEngineBeginFrame();
      ovDisplayActivateView(&view);
      SM_Render();
      ovEngineEndFrame();
    }
    const uint8_t* rgba = readScreen();
    // The pixels are copied out because the screen is read again further down and the set needs a
    // picture of its own to keep.
    std::vector<uint8_t> picture(rgba, rgba + 640 * 448 * 4);
    const std::string png = folder.path() + "/fe_screen_" + std::to_string(ids.screen) + ".png";
    EXPECT_TRUE(gsWritePng(png.c_str(), picture.data(), 640, 448));
    // Pictures are compared byte for byte, and insert reports false when an equal one is already
    // there.
    EXPECT_TRUE(pictures.insert(picture).second) << "screen " << ids.screen << " looks like another";
    // A screen with fewer than two items has no change of focus to test, but its picture has been
    // compared by now.
    if (ids.items.size() < 2) continue;
    // The focused item, first item 0 and then the last (made bright as the handlers make it): the
    // highlight colour shows inside its box and nowhere else.
    for (const int item : {ids.items.front(), ids.items.back()}) {
      _smdlhdr* focused = SM_FindControlByID(item);
      ASSERT_NE(focused, nullptr);
      // The first item is checked in the frames already drawn, relying on the focus a newly linked
      // screen starts with.
      if (item != ids.items.front()) {
        // An unfocused item may be dimmed, as 1473 is at 127, and a dimmed label could miss the
        // limits in highlightColour.
        focused->Alpha = 255;
        SM_SwitchControlFocus(item);
        for (int i = 0; i < 3; ++i) {
          ovEngineBeginFrame();
          ovDisplayActivateView(&view);
          SM_Render();
          ovEngineEndFrame();
        }
      }
      const uint8_t* shown = readScreen();
      int inside = 0, outside = 0;
      for (int y = 0; y < 448; ++y)
        for (int x = 0; x < 640; ++x) {
          if (!highlightColour(&shown[(size_t(y) * 640 + size_t(x)) * 4])) continue;
          // The right and bottom edges are outside the box: with x 100 and w 50, columns 100 to
          // 149 count as inside.
          const bool in =
              x >= focused->x && x < focused->x + focused->w && y >= focused->y && y < focused->y + focused->h;
          (in ? inside : outside) += 1;
        }
      // More than 20 pixels are asked for, so a few stray ones do not pass for a label, while a
      // single one outside the box fails.
      EXPECT_GT(inside, 20) << "screen " << ids.screen << ", item " << item;
      EXPECT_EQ(outside, 0) << "screen " << ids.screen << ", item " << item;
    }
  }
}

}  // namespace

namespace {

// For the program test of qmbuild --check-frontend.
TEST(FrontendExpRules, WritesACopyMissingOneId) {
  std::vector<uint8_t> copy = builtFile();
  // The same damage as the first breach above, so the rules report node 1470 as missing from
  // screen 32.
  patch<int16_t>(copy, nodeAt(copy, 1470) + 12, -1);
  // The folder is a string macro joined to the name when compiling. It must exist already, since
  // fopen creates no folders.
  FILE* out = std::fopen(QM_FE_EXP_DIR "/missing_1470.exp", "wb");
  ASSERT_NE(out, nullptr);
  // With an item size of 1 the result is a byte count, so a short write shows. EXPECT lets the
  // test go on to close the file.
  EXPECT_EQ(std::fwrite(copy.data(), 1, copy.size(), out), copy.size());
  std::fclose(out);
}

}  // namespace
