/*
 * Runs the audio menu: four volumes, an output mode and a list of tunes to tick on or off.
 * AudioProc passes messages through kAudioMap to handlers that change the row tables, update the
 * nodes and, for the settings, write the new value to the game options and sound output at once.
 * The tables and the selected row outlive the screen, but the node pointers are fetched by the
 * initial update, which must run before the other handlers use them. audioSettingsInForce applies
 * the same tables without needing the screen open.
 */
#include "game/frontend/audio_screen.h"

#include <algorithm>
#include <cstring>

#include "engine/sound/sound.h"
#include "game/frontend/frontend_globals.h"
#include "game/frontend/menu_list.h"
#include "game/frontend/menu_sounds.h"
#include "game/sound/console_sound_view.h"
#include "ui/screen_manager.h"

namespace {
// These two tables repeat the initialisers of Audio_ItemCount and Audio_ItemCurrent; change them
// together, or a reset will differ from a fresh start. A count is one more than the row's highest
// value, so 11 allows 0 to 10, and a tune row with 1 cannot be stepped.
constexpr int8_t kCountsAtStart[kAudioRows] = {11, 11, 11, 11, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr int8_t kValuesAtStart[kAudioRows] = {10, 8, 8, 8, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int kRowMaster = 0, kRowEffects = 1, kRowEngine = 2, kRowMusic = 3, kRowMode = 4;
constexpr int kLastRow = kAudioRows - 1;
constexpr int kTuneBar = 5;  // one bar stands for the whole tune list
constexpr int16_t kFirstValue[4] = {651, 677, 703, 729};
constexpr int16_t kModeValues[2] = {755, 757};
constexpr float kStartMaster = 1.0f, kStartMusic = 0.8f;
}  // namespace

int8_t Audio_ItemCount[kAudioRows] = {11, 11, 11, 11, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
int8_t Audio_ItemCurrent[kAudioRows] = {10, 8, 8, 8, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
int32_t playlist[kAudioTunes] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
int8_t modenum_audiocfg = 0;
const int16_t kAudioLabels[5] = {647, 672, 698, 724, 750};
const int16_t kAudioBars[6] = {649, 675, 701, 727, 753, 758};

namespace {

// Whether the player has changed (or re-applied) a volume or the mode in this run.
bool g_applied = false;

// The nodes of the open screen: each row's value nodes, the tune marks, the six bars.
_smdlhdr* Audio_master[11];
_smdlhdr* Audio_sound[11];
_smdlhdr* Audio_engine[11];
_smdlhdr* Audio_music[11];
_smdlhdr* Audio_channel[2];
_smdlhdr* Audio_tune[kAudioTunes];
_smdlhdr* Audio_check[kAudioTunes];
_smdlhdr* Audio_x[kAudioTunes];
_smdlhdr* Audio_bars[6];
// Gives rows of different lengths one shape for feShowOnly: a setting row points to its array of
// value nodes, a tune row to its single entry in Audio_tune.
_smdlhdr** Audio_modes[kAudioRows];

}  // namespace

// Value nodes are two apart: row 1, value 3 is 677 + 6 = 683. A volume's value is not clamped, so
// callers must keep it within 0 to 10.
int16_t audioValueNode(int row, int value) {
  if (row == kRowMode) return kModeValues[std::clamp(value, 0, 1)];
  return static_cast<int16_t>(kFirstValue[std::clamp(row, 0, 3)] + 2 * value);
}
// The last tune breaks the step of four: 761 + 44 would be 805, which is its own off mark.
int16_t audioTuneNode(int tune) { return static_cast<int16_t>(tune < 11 ? 761 + 4 * tune : 807); }
// Tune 3 has marks 774 for off and 775 for on; tune 11 has its own pair.
int16_t audioTuneMark(int tune, bool on) {
  if (tune == 11) return on ? 806 : 805;
  return static_cast<int16_t>(on ? 763 + 4 * tune : 762 + 4 * tune);
}

// Restores the tables and the flag only. Open nodes, the options and the output keep their state
// until a later call applies the tables.
void audioScreenReset() {
  std::memcpy(Audio_ItemCount, kCountsAtStart, sizeof Audio_ItemCount);
  std::memcpy(Audio_ItemCurrent, kValuesAtStart, sizeof Audio_ItemCurrent);
  for (int32_t& mark : playlist) mark = 1;
  modenum_audiocfg = 0;
  g_applied = false;
}

namespace {

float volumeOf(int row) { return static_cast<float>(Audio_ItemCurrent[row]) / 10.0f; }
// Master times effects: what the front end's sound effects play at.
float effectsLevel() {
  // Both factors run 0 to 10, hence the division by 100: master 10 and effects 8 give 0.8, and a
  // zero in either gives silence.
  return static_cast<float>(Audio_ItemCurrent[kRowMaster] * Audio_ItemCurrent[kRowEffects]) / 100.0f;
}
float musicLevel() {
  return static_cast<float>(Audio_ItemCurrent[kRowMaster] * Audio_ItemCurrent[kRowMusic]) / 100.0f;
}
void sendMusic(float music, float effects) {
  // Without a music player the level is dropped here, but the tables still hold it for a later
  // call.
  if (PS2MusicPlay != nullptr) PS2MusicPlay->setVolume(music, effects);
}

// Row `row`'s value into the options and, for the volumes the front end plays at, the output.
void applyRow(int row) {
  // Tune rows leave before g_applied is set, so Left or Right on a tune does not end the use of
  // the start levels.
  if (row > kRowMode) return;
  g_applied = true;
  switch (row) {
    case kRowMaster:
      // With no options object the value still reaches the output and stays in the table.
      if (GO != nullptr) GO->mainVolume = volumeOf(kRowMaster);
      // Master is a factor in both levels, so both are sent again; the effects and music rows
      // resend just their own.
      ovSoundSetMasterVolume(effectsLevel());
      sendMusic(musicLevel(), 0.0f);
      break;
    case kRowEffects:
      if (GO != nullptr) GO->soundVolume = volumeOf(kRowEffects);
      ovSoundSetMasterVolume(effectsLevel());
      break;
    case kRowEngine:
      // The front end plays no engine: only the race reads it.
      if (GO != nullptr) GO->engineVolume = volumeOf(kRowEngine);
      break;
    case kRowMusic:
      if (GO != nullptr) GO->musicVolume = volumeOf(kRowMusic);
      sendMusic(musicLevel(), 0.0f);
      break;
    case kRowMode:
      if (GO != nullptr) GO->audioType = Audio_ItemCurrent[kRowMode];
      break;
    default:
      break;
  }
}

void showMark(int tune) {
  // The two marks get opposite alphas, so one of them shows at a time.
  feSetAlpha(Audio_check[tune], playlist[tune] != 0 ? 255 : 0);
  feSetAlpha(Audio_x[tune], playlist[tune] != 0 ? 0 : 255);
}

int32_t acknowledged() {
  SM_AcknowledgeMsg();
  return 0;
}

int32_t Audio_OnInitialUpdate(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  // The selected row is remembered between visits, but one in the tune list goes back to the
  // master row, since the labels focused below cover just the five settings.
  if (modenum_audiocfg >= kAudioFirstTuneRow || modenum_audiocfg < 0) modenum_audiocfg = 0;
  currenttime = feClock();
  _smdlhdr** const volumes[4] = {Audio_master, Audio_sound, Audio_engine, Audio_music};
  for (int r = 0; r < 4; ++r) {
    for (int v = 0; v < 11; ++v) volumes[r][v] = feNode(audioValueNode(r, v));
    Audio_modes[r] = volumes[r];
  }
  for (int v = 0; v < 2; ++v) Audio_channel[v] = feNode(audioValueNode(kRowMode, v));
  Audio_modes[kRowMode] = Audio_channel;
  for (int t = 0; t < kAudioTunes; ++t) {
    Audio_tune[t] = feNode(audioTuneNode(t));
    Audio_check[t] = feNode(audioTuneMark(t, true));
    Audio_x[t] = feNode(audioTuneMark(t, false));
    Audio_modes[kAudioFirstTuneRow + t] = &Audio_tune[t];
  }
  // Needs the Audio_modes entries filled in above. Showing the current values here brings back
  // what was set on an earlier visit.
  for (int r = 0; r < kAudioRows; ++r) feShowOnly(Audio_modes[r], Audio_ItemCount[r], Audio_ItemCurrent[r]);
  // The six bars stay with the screen: the shared bar table holds five.
  for (int b = 0; b < 6; ++b) {
    Audio_bars[b] = feNode(kAudioBars[b]);
    feSetAlpha(Audio_bars[b], b == modenum_audiocfg ? 255 : 127);
  }
  for (int i = 0; i < 5; ++i) {
    modes[i] = feNode(kAudioLabels[i]);
    swooshes[i] = Audio_bars[i];
  }
  feSetFocus(modes[modenum_audiocfg]);
  for (int t = 0; t < kAudioTunes; ++t) showMark(t);
  return acknowledged();
}

int32_t Audio_OnSync(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) { return acknowledged(); }

int32_t Audio_OnCancel(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  fePlaySound(FE_SOUND_BACK);
  return 0;  // the default handling goes back; what was changed stays in force
}

int32_t Audio_OnAccept(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  fePlaySound(FE_SOUND_ACCEPT);
  const int row = modenum_audiocfg;
  // On a setting, accept leaves for the options screen; there is nothing to save, as changeValue
  // has already applied the values. On a tune it flips the mark and stays.
  if (row < kAudioFirstTuneRow) {
    SM_ScreenLink(SCREEN_OPTIONS);
  } else if (row <= kLastRow) {
    const int tune = row - kAudioFirstTuneRow;
    // Only the playlist entry changes, and nothing prevents the last ticked tune from being turned
    // off.
    playlist[tune] = playlist[tune] != 0 ? 0 : 1;
    showMark(tune);
  }
  return acknowledged();
}

// Up (-1) or Down (+1): the bars follow while the move stays among the five settings and the
// tune list; the library moves the focus along the links.
void moveRow(int direction) {
  const int row = modenum_audiocfg;
  const int next = row + direction;
  if (next < 0 || next > kLastRow) {
    // At either end the message is acknowledged without a sound or a change of row. A real move
    // returns unacknowledged, so that the library moves the focus along with modenum_audiocfg.
    SM_AcknowledgeMsg();
    return;
  }
  // Going from row 4 to 5 lights the tune bar. Going from 5 to 6 has a maximum of 6, so the bars
  // are left alone and the tune bar stays lit throughout the list.
  if (std::max(row, next) <= kTuneBar) {
    feSetAlpha(Audio_bars[row], 127);
    feSetAlpha(Audio_bars[next], 255);
  }
  modenum_audiocfg = static_cast<int8_t>(next);
  fePlaySound(FE_SOUND_MOVE);
}

int32_t Audio_OnUp(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  moveRow(-1);
  return 0;
}

int32_t Audio_OnDown(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  moveRow(+1);
  return 0;
}

// Left (-1) or Right (+1): the value steps within its range (no wrap), and the row is applied
// whether or not it moved.
void changeValue(int direction) {
  const int row = modenum_audiocfg;
  if (row >= 0 && row < kAudioRows) {
    const int value = Audio_ItemCurrent[row];
    const int next = value + direction;
    // With a volume at 10, Right gives 11, which is not below the count of 11: the value stays,
    // yet applyRow still runs and sets g_applied.
    if (next >= 0 && next < Audio_ItemCount[row]) {
      Audio_ItemCurrent[row] = static_cast<int8_t>(next);
      feShowOnly(Audio_modes[row], Audio_ItemCount[row], next);
    }
    applyRow(row);
  }
  fePlaySound(FE_SOUND_SELECT);
  SM_AcknowledgeMsg();
}

int32_t Audio_OnLeft(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  changeValue(-1);
  return 0;
}

int32_t Audio_OnRight(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  changeValue(+1);
  return 0;
}

// The zero entry with a null handler marks the end of the table and must stay last.
const _sm_msgmapstruct kAudioMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_AUDIO, Audio_OnInitialUpdate},
    {SM_MSG_SYNC, SCREEN_AUDIO, Audio_OnSync},
    {SM_MSG_CANCEL, SCREEN_AUDIO, Audio_OnCancel},
    {SM_MSG_ACCEPT, SCREEN_AUDIO, Audio_OnAccept},
    {SM_MSG_UP, SCREEN_AUDIO, Audio_OnUp},
    {SM_MSG_DOWN, SCREEN_AUDIO, Audio_OnDown},
    {SM_MSG_LEFT, SCREEN_AUDIO, Audio_OnLeft},
    {SM_MSG_RIGHT, SCREEN_AUDIO, Audio_OnRight},
    {0, 0, nullptr},
};

}  // namespace

int32_t AudioProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kAudioMap, node, msg, p1, p2, p3);
}

// Copies all five settings into the given options, if there are any, then sets the output levels
// either way. The playlist is not part of it.
void audioSettingsInForce(CGameOptions* options) {
  if (options != nullptr) {
    options->mainVolume = volumeOf(kRowMaster);
    options->soundVolume = volumeOf(kRowEffects);
    options->engineVolume = volumeOf(kRowEngine);
    options->musicVolume = volumeOf(kRowMusic);
    options->audioType = Audio_ItemCurrent[kRowMode];
  }
  // The start levels differ from what the tables give: effects play at 1.0 until a setting is
  // applied, while the starting rows work out to 10 * 8 / 100 = 0.8. Applying any setting, even
  // the engine volume, therefore changes the effects level at the next call.
  if (g_applied) {
    ovSoundSetMasterVolume(effectsLevel());
    sendMusic(musicLevel(), 0.0f);
  } else {
    ovSoundSetMasterVolume(kStartMaster);
    sendMusic(kStartMusic, kStartMusic);
  }
}
