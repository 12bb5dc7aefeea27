// A short line for the player at the foot of every menu: what a save or a
// load of the memory card came to. It is drawn with the menu font at (10, 420)
// after the screens, for 90 pictures; a second line while one shows stands
// above it (at most three, the oldest goes first).
#pragma once

constexpr int kNoticeX = 10;
constexpr int kNoticeY = 420;
constexpr int kNoticeLineStep = 20;
constexpr int kNoticePictures = 90;
constexpr int kNoticeLines = 3;

// Shows `text` (copied, at most 95 characters) from the next picture on.
void feShowNotice(const char* text);
// Draws the lines showing and counts this picture off them; the front end calls it once per
// picture after SM_Render.
void feDrawNotice();
// The line `i` showing (0 the newest), null when none.
const char* feNoticeText(int i);
// Clears every line (a new run).
void feNoticeReset();
