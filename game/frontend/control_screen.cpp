/*
 * Lets the player browse pad configurations by showing one marker and its panel at a time and
 * hiding the rest. The initial update fills the node arrays from computed ids and draws both
 * players' current choices; Up and Down then go through step, which swaps the visible set for the
 * first player. Accept copies both choices into `preset` and links to the options screen. The
 * choices live in globals and so outlast the screen, while the node pointers are fetched again on
 * each initial update.
 */
#include "game/frontend/control_screen.h"

#include "game/frontend/frontend_globals.h"
#include "game/frontend/menu_sounds.h"
#include "ui/display_list.h"
#include "ui/screen_manager.h"

int8_t Control_ItemCount = kControlConfigurations;
int8_t Control_ItemCurrent = 0;
int8_t Control_ItemCurrent2 = 0;

namespace {
constexpr int kPanelEntries = 8;
constexpr int16_t kFirstMarker[2] = {822, 906};

// The open screen's nodes: markers and panels per configuration, for each player.
_smdlhdr* Control_sel[kControlConfigurations];
_smdlhdr* Control_sel2[kControlConfigurations];
_smdlhdr* Presets[kControlConfigurations][kPanelEntries];
_smdlhdr* Presets2[kControlConfigurations][kPanelEntries];
}  // namespace

// Configurations lie 10 ids apart, and any nonzero player counts as the second. Configuration 3
// has marker 822 + 30 = 852 for the first player and 906 + 30 = 936 for the second.
int16_t controlMarkerNode(int player, int configuration) {
  return static_cast<int16_t>(kFirstMarker[player != 0] + 10 * configuration);
}
// Panel entries follow their marker directly: configuration 3 of the first player has entries 853
// to 860. Nine of each ten ids are used, so a ninth entry would still fit, but a tenth would hit
// the next marker.
int16_t controlPanelNode(int player, int configuration, int entry) {
  return static_cast<int16_t>(controlMarkerNode(player, configuration) + 1 + entry);
}

// Resets the choices only; `preset` and the node arrays are left alone.
void controlScreenReset() {
  Control_ItemCount = kControlConfigurations;
  Control_ItemCurrent = 0;
  Control_ItemCurrent2 = 0;
}

namespace {

// Shows (255) or hides (0) a configuration's marker and panel.
void showConfiguration(_smdlhdr* marker, _smdlhdr* const* panel, uint8_t alpha) {
  feSetAlpha(marker, alpha);
  for (int j = 0; j < kPanelEntries; ++j) feSetAlpha(panel[j], alpha);
}

bool inRange(int configuration) { return configuration >= 0 && configuration < kControlConfigurations; }

int32_t acknowledged() {
  SM_AcknowledgeMsg();
  return 0;
}

int32_t Control_OnInitialUpdate(_smdlhdr* node, int32_t, int32_t, int32_t, int32_t) {
  currenttime = feClock();
  for (int k = 0; k < kControlConfigurations; ++k) {
    Control_sel[k] = feNode(controlMarkerNode(0, k));
    Control_sel2[k] = feNode(controlMarkerNode(1, k));
    for (int j = 0; j < kPanelEntries; ++j) {
      Presets[k][j] = feNode(controlPanelNode(0, k, j));
      Presets2[k][j] = feNode(controlPanelNode(1, k, j));
    }
    // Everything is hidden first, so that the lines below leave one configuration visible per
    // player whatever the nodes showed before.
    showConfiguration(Control_sel[k], Presets[k], 0);
    showConfiguration(Control_sel2[k], Presets2[k], 0);
  }
  // A choice outside 0-7 is not corrected: that player then has no configuration on show, and the
  // arrays are not indexed with it.
  if (inRange(Control_ItemCurrent)) showConfiguration(Control_sel[Control_ItemCurrent], Presets[Control_ItemCurrent], 255);
  if (inRange(Control_ItemCurrent2))
    showConfiguration(Control_sel2[Control_ItemCurrent2], Presets2[Control_ItemCurrent2], 255);
  // Nothing here takes the focus: Up and Down step the configuration, not a control.
  if (_sm_link_block* links = smLinks(node)) links->savedFocus = 0;
  return acknowledged();
}

int32_t Control_OnSync(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) { return acknowledged(); }

// Up (+1) and Down (-1) within 0-7; at either end nothing changes and nothing plays.
void step(int direction) {
  // Computed as an int and checked before anything changes: from 7, Up gives 8 and the function
  // returns with the display untouched.
  const int next = Control_ItemCurrent + direction;
  if (!inRange(Control_ItemCurrent) || !inRange(next)) return;
  // The old set has to be hidden before Control_ItemCurrent is overwritten, since that value is
  // the index to it.
  showConfiguration(Control_sel[Control_ItemCurrent], Presets[Control_ItemCurrent], 0);
  Control_ItemCurrent = static_cast<int8_t>(next);
  showConfiguration(Control_sel[next], Presets[next], 255);
  fePlaySound(FE_SOUND_MOVE);
}

int32_t Control_OnUp(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  step(+1);
  return acknowledged();
}

int32_t Control_OnDown(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  step(-1);
  return acknowledged();
}

// Left and Right do nothing here but are still acknowledged, which keeps the default handling from
// acting on them.
int32_t Control_OnLeftRight(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) { return acknowledged(); }

int32_t Control_OnAccept(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  // Both entries are written before the link to the options; the second player's value goes along
  // although no handler here changes it.
  preset[0] = Control_ItemCurrent;
  preset[1] = Control_ItemCurrent2;
  fePlaySound(FE_SOUND_ACCEPT);
  SM_ScreenLink(SCREEN_OPTIONS);
  return acknowledged();
}

int32_t Control_OnCancel(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  fePlaySound(FE_SOUND_BACK);
  return 0;  // the default handling goes back; `preset` keeps what the last Accept stored
}

const _sm_msgmapstruct kControlMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_CONTROL, Control_OnInitialUpdate},
    {SM_MSG_SYNC, SCREEN_CONTROL, Control_OnSync},
    {SM_MSG_CANCEL, SCREEN_CONTROL, Control_OnCancel},
    {SM_MSG_ACCEPT, SCREEN_CONTROL, Control_OnAccept},
    {SM_MSG_UP, SCREEN_CONTROL, Control_OnUp},
    {SM_MSG_DOWN, SCREEN_CONTROL, Control_OnDown},
    {SM_MSG_LEFT, SCREEN_CONTROL, Control_OnLeftRight},
    {SM_MSG_RIGHT, SCREEN_CONTROL, Control_OnLeftRight},
    {0, 0, nullptr},
};

}  // namespace

int32_t ControlProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kControlMap, node, msg, p1, p2, p3);
}
