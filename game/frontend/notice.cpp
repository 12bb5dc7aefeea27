/*
 * Keeps the notices in a small array, newest first, and counts them down as they are drawn. All
 * lines start with the same count and drop together, so older ones run out first.
 */
#include "game/frontend/notice.h"

#include <cstring>

#include "engine/text/font.h"
#include "game/frontend/frontend_globals.h"

namespace {

struct NoticeLine {
  char text[96];
  int picturesLeft;
};

// Newest first.
NoticeLine g_lines[kNoticeLines] = {};

}  // namespace

void feShowNotice(const char* text) {
  if (text == nullptr) return;
  // The ranges overlap, hence memmove; the oldest line falls off the end.
  std::memmove(&g_lines[1], &g_lines[0], sizeof(NoticeLine) * (kNoticeLines - 1));
  NoticeLine& line = g_lines[0];
  std::memset(line.text, 0, sizeof line.text);
  std::strncpy(line.text, text, sizeof line.text - 1);
  line.picturesLeft = kNoticePictures;
}

void feDrawNotice() {
  int row = 0;
  for (NoticeLine& line : g_lines) {
    if (line.picturesLeft <= 0) continue;
    // Without a font nothing is drawn, but the line still counts down.
    if (f_fe != nullptr) ovFontPrintfXY(f_fe, kNoticeX, kNoticeY - kNoticeLineStep * row, "%s", line.text);
    ++row;
    --line.picturesLeft;
  }
}

const char* feNoticeText(int i) {
  int row = 0;
  for (const NoticeLine& line : g_lines) {
    if (line.picturesLeft <= 0) continue;
    if (row++ == i) return line.text;
  }
  return nullptr;
}

void feNoticeReset() { std::memset(g_lines, 0, sizeof g_lines); }
