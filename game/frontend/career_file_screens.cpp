// The career slots: the list of slots 0-3 (screen 10), the list of slots 4-7
// (screen 9) and the name entry (screen 8), an on-screen keyboard whose keys
// are the screen's controls, each labelled by the string of its first child.
// A used slot goes on to the series choice, an empty one to the name entry;
// a finished name makes the slot a career and goes on to the rider choice.
// An empty slot for which the card's kept file holds a career offers it back:
// its row names it "(kept)", (X) restores it, (O) declines it.
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/text/font.h"
#include "game/frontend/career_data.h"
#include "game/frontend/career_screens.h"
#include "game/frontend/frontend_globals.h"
#include "game/frontend/memcard_screen.h"
#include "game/frontend/menu_sounds.h"
#include "ui/display_list.h"
#include "ui/resource.h"
#include "ui/screen_manager.h"

int8_t careerfilechosen = 0;
int8_t careerfilechoice2 = 0;
char careerfilename[16] = {};
int8_t countch = 0;

namespace {

constexpr int kListItems = 5;  // four slots, then the way to the other list
constexpr int kLastItem = kListItems - 1;
constexpr int16_t kFirstItem10 = 400, kFirstItem9 = 410;  // the lists' item controls, in item order
constexpr int16_t kFirstKey = 371;
constexpr int16_t kRowX = 160;
constexpr int16_t kNameX = 200, kNameY = 321;

int32_t acknowledged() {
  SM_AcknowledgeMsg();
  return 0;
}

// The current item's control becomes the focus, so the highlight starts where the list was left.
void focusItem(int16_t firstItem, int item) {
  if (item < 0 || item > kLastItem) return;
  feSetFocus(feNode(firstItem + item));
}

// Up or Down on a slot list: the item moves while it stays in 0-4 (the library moves the focus
// along the links); at either end the message is acknowledged and nothing moves.
bool stepItem(int8_t* item, int direction) {
  const int next = *item + direction;
  if (next < 0 || next > kLastItem) {
    SM_AcknowledgeMsg();
    return false;
  }
  *item = static_cast<int8_t>(next);
  return true;
}

bool keptOffered(int slot) { return CareerFile[slot].used == 0 && CareerFileKept[slot].used == 1; }

// The four rows of slots first..first+3 at x 160: " name " for a used slot, " name (kept) " for an
// empty one whose kept career is offered back, else "EMPTY SLOT"; the current row in the highlight
// font at 52 x row + `currentY`, the others in the normal font at 52 x row + 130.
void drawSlotRows(int first, int current, int currentY) {
  for (int row = 0; row < 4; ++row) {
    const CareerData& slot = CareerFile[first + row];
    const CareerData& kept = CareerFileKept[first + row];
    const bool on = row == current;
    _font* font = on ? fh_fe : f_fe;
    const int32_t y = 52 * row + (on ? currentY : 130);
    if (slot.used != 0)
      ovFontPrintfXY(font, kRowX, y, " %.*s ", int(sizeof slot.savename), slot.savename);
    else if (keptOffered(first + row))
      ovFontPrintfXY(font, kRowX, y, " %.*s (kept) ", int(sizeof kept.savename), kept.savename);
    else
      ovFontPrintfXY(font, kRowX, y, "%s", "EMPTY SLOT");
  }
}

// Accept on slot `slot`: it becomes the slot in use; a career goes on to the series, an empty slot
// to the name entry, and one whose kept career is offered takes it back (and saves) first.
void chooseSlot(int slot) {
  cfc = static_cast<int8_t>(slot);
  if (keptOffered(slot)) {
    CareerFile[slot] = CareerFileKept[slot];
    CareerFileKept[slot] = CareerData();
    x_printf("Career slot %d restored from the kept file: \"%s\".\n", slot, CareerFile[slot].savename);
    careerChanged();
  }
  SM_ScreenLink(CareerFile[slot].used != 0 ? SCREEN_CAREER_SERIES : SCREEN_CAREER_FILE_INPUT);
}

// --- Screen 10: slots 0-3 ---

int32_t CareerFileChoice_OnInitialUpdate(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  currenttime = feClock();
  focusItem(kFirstItem10, careerfilechosen);
  return acknowledged();
}

int32_t CareerFileChoice_OnDown(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  if (stepItem(&careerfilechosen, +1)) fePlaySound(FE_SOUND_MOVE);
  return 0;
}

int32_t CareerFileChoice_OnUp(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  if (stepItem(&careerfilechosen, -1)) fePlaySound(FE_SOUND_MOVE);
  return 0;
}

int32_t CareerFileChoice_OnAccept(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  const int item = careerfilechosen;
  if (item >= 0 && item < kLastItem) {
    chooseSlot(item);
    fePlaySound(FE_SOUND_ACCEPT);
  } else if (item == kLastItem) {
    // The fifth item leads to the other four slots.
    SM_ScreenLink(SCREEN_CAREER_FILE_CHOICE2);
    fePlaySound(FE_SOUND_ACCEPT);
  }
  return acknowledged();
}

// Circle empties the slot under the highlight (a kept career offered there is declined); the fifth
// item is no slot and keeps every career.
int32_t CareerFileChoice_OnCircle(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  const int item = careerfilechosen;
  if (item >= 0 && item < kLastItem) {
    if (keptOffered(item)) {
      CareerFileKept[item] = CareerData();
      return acknowledged();
    }
    CareerFile[item] = CareerData();
    careerChanged();
  }
  return acknowledged();
}

int32_t CareerFileChoice_OnCancel(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  fePlaySound(FE_SOUND_BACK);
  return 0;  // the default handling goes back
}

int32_t CareerFileChoice_OnRender(_smdlhdr*, int32_t, int32_t p1, int32_t, int32_t) {
  if (p1 == 0) return 0;  // drawn over the display list
  ovFontPrintfXY(f_fe, kRowX, 360, "%s", "X to create/load, O to delete.");
  drawSlotRows(0, careerfilechosen, 140);
  return 0;
}

const _sm_msgmapstruct kCareerFileChoiceMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_CAREER_FILE_CHOICE, CareerFileChoice_OnInitialUpdate},
    {SM_MSG_CANCEL, SCREEN_CAREER_FILE_CHOICE, CareerFileChoice_OnCancel},
    {SM_MSG_RENDER, SCREEN_CAREER_FILE_CHOICE, CareerFileChoice_OnRender},
    {SM_MSG_ACCEPT, SCREEN_CAREER_FILE_CHOICE, CareerFileChoice_OnAccept},
    {SM_MSG_CIRCLE, SCREEN_CAREER_FILE_CHOICE, CareerFileChoice_OnCircle},
    {SM_MSG_DOWN, SCREEN_CAREER_FILE_CHOICE, CareerFileChoice_OnDown},
    {SM_MSG_UP, SCREEN_CAREER_FILE_CHOICE, CareerFileChoice_OnUp},
    {0, 0, nullptr},
};

// --- Screen 9: slots 4-7 ---

int32_t CareerFileChoice_OnInitialUpdate2(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  currenttime = feClock();
  focusItem(kFirstItem9, careerfilechoice2);
  return acknowledged();
}

int32_t CareerFileChoice_OnDown2(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  stepItem(&careerfilechoice2, +1);
  return 0;
}

int32_t CareerFileChoice_OnUp2(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  stepItem(&careerfilechoice2, -1);
  return 0;
}

int32_t CareerFileChoice_OnAccept2(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  const int item = careerfilechoice2;
  if (item >= 0 && item < kLastItem) {
    chooseSlot(item + 4);
    return acknowledged();
  }
  return 0;  // the fifth item: its control's own link
}

int32_t CareerFileChoice_OnCancel2(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  SM_ScreenLink(SCREEN_MAIN_MENU);
  return acknowledged();
}

int32_t CareerFileChoice_OnRender2(_smdlhdr*, int32_t, int32_t p1, int32_t, int32_t) {
  if (p1 == 0) return 0;
  drawSlotRows(4, careerfilechoice2, 130);  // the current row only changes font
  return 0;
}

const _sm_msgmapstruct kCareerFileChoice2Map[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_CAREER_FILE_CHOICE2, CareerFileChoice_OnInitialUpdate2},
    {SM_MSG_CANCEL, SCREEN_CAREER_FILE_CHOICE2, CareerFileChoice_OnCancel2},
    {SM_MSG_RENDER, SCREEN_CAREER_FILE_CHOICE2, CareerFileChoice_OnRender2},
    {SM_MSG_ACCEPT, SCREEN_CAREER_FILE_CHOICE2, CareerFileChoice_OnAccept2},
    {SM_MSG_DOWN, SCREEN_CAREER_FILE_CHOICE2, CareerFileChoice_OnDown2},
    {SM_MSG_UP, SCREEN_CAREER_FILE_CHOICE2, CareerFileChoice_OnUp2},
    {0, 0, nullptr},
};

// --- Screen 8: the name entry ---

// The label of the focused key: the string of its first child, or null.
const char* selectedKeyLabel() {
  const int32_t id = SM_GetSelectedControl();
  _smdlhdr* key = id >= 0 ? SM_FindControlByID(id) : nullptr;
  _smdlhdr* label = key != nullptr ? smChildren(key) : nullptr;
  if (label == nullptr || label->Type != kSmText) return nullptr;
  return SM_GetStringByID(smBody<_sm_text_body>(label)->stringId);
}

// Erases the last character typed, unless the name is empty (its first character a space or zero).
void backspace() {
  if (countch <= 0 || careerfilename[0] == ' ' || careerfilename[0] == '\0') return;
  --countch;
  careerfilename[countch] = ' ';
}

int32_t CareerFileInput_OnInitialUpdate(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  currenttime = feClock();
  feSetFocus(feNode(kFirstKey));
  if (CareerData* slot = careerSlot()) *slot = CareerData();
  std::memset(careerfilename, 0, sizeof careerfilename);
  countch = 0;
  return acknowledged();
}

int32_t CareerFileInput_OnMove(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  fePlaySound(FE_SOUND_SELECT);
  return 0;  // the highlight moves along the keys' links
}

int32_t CareerFileInput_OnAccept(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  const char* label = selectedKeyLabel();
  CareerData* slot = careerSlot();
  if (label == nullptr || slot == nullptr) return acknowledged();
  if (std::strcmp(label, "Done") == 0) {
    if (countch > 0) {
      careerfilename[countch] = '\0';
      slot->used = 1;
      std::memcpy(slot->savename, careerfilename, sizeof slot->savename);
      slot->savename[sizeof slot->savename - 1] = '\0';
      fePlaySound(FE_SOUND_ACCEPT);
      SM_ScreenLink(SCREEN_CAREER_RIDER);
      careerChanged();
    }
  } else if (std::strcmp(label, "Backspace") == 0) {
    backspace();
  } else if (countch < kCareerNameChars && label[0] != '\0') {
    careerfilename[countch] = label[0];
    ++countch;
    fePlaySound(FE_SOUND_ACCEPT);
  }
  return acknowledged();
}

int32_t CareerFileInput_OnCircle(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  backspace();
  return acknowledged();
}

int32_t CareerFileInput_OnCancel(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  return 0;  // back one screen; the slot stays empty
}

int32_t CareerFileInput_OnRender(_smdlhdr*, int32_t, int32_t p1, int32_t, int32_t) {
  if (p1 == 0) return 0;
  if (countch > 0)
    ovFontPrintfXY(f_fe, kNameX, kNameY, "%.*s", int(sizeof careerfilename), careerfilename);
  else
    ovFontPrintfXY(f_fe, kNameX, kNameY, "%s", "Player1");
  return 0;
}

const _sm_msgmapstruct kCareerFileInputMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_CAREER_FILE_INPUT, CareerFileInput_OnInitialUpdate},
    {SM_MSG_CANCEL, SCREEN_CAREER_FILE_INPUT, CareerFileInput_OnCancel},
    {SM_MSG_RENDER, SCREEN_CAREER_FILE_INPUT, CareerFileInput_OnRender},
    {SM_MSG_ACCEPT, SCREEN_CAREER_FILE_INPUT, CareerFileInput_OnAccept},
    {SM_MSG_CIRCLE, SCREEN_CAREER_FILE_INPUT, CareerFileInput_OnCircle},
    {SM_MSG_DOWN, SCREEN_CAREER_FILE_INPUT, CareerFileInput_OnMove},
    {SM_MSG_UP, SCREEN_CAREER_FILE_INPUT, CareerFileInput_OnMove},
    {SM_MSG_RIGHT, SCREEN_CAREER_FILE_INPUT, CareerFileInput_OnMove},
    {SM_MSG_LEFT, SCREEN_CAREER_FILE_INPUT, CareerFileInput_OnMove},
    {0, 0, nullptr},
};

}  // namespace

int32_t CareerFileChoiceProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kCareerFileChoiceMap, node, msg, p1, p2, p3);
}
int32_t CareerFileChoiceProc2(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kCareerFileChoice2Map, node, msg, p1, p2, p3);
}
int32_t CareerFileInputProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kCareerFileInputMap, node, msg, p1, p2, p3);
}
