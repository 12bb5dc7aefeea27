// The debug font: the font behind x_printfxy.
//
// x_DebugFontInit (from the engine start-up, once the heap and the disc
// work) loads "debug.fnt" without a viewport of its own and gives it the
// set-up x_Init would have made had a font been there: vertical alignment 2
// (y is the baseline), colour 0xFFFFFFFF and mono spacing. It also installs
// x_DebugFontPrintAt as the device table's on-screen printer (FnPrintAt), so
// the base library prints on screen without knowing about fonts. A later
// start-up keeps the font already loaded. x_DebugFontGet returns it (null
// when the file was missing). x_DebugFontPrintAt draws a text through
// ovFontPrintfXY into the active view; with no active view or no font it
// draws nothing.
#pragma once

struct _font;

void x_DebugFontInit();
_font* x_DebugFontGet();
void x_DebugFontPrintAt(const char* text, int x, int y);
