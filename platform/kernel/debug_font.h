// The platform's debug font. The console had none: initialisation does
// nothing, the getter gives null and printing at a position does nothing.
#pragma once

struct _ov_font;

void platDebugFontInit();
_ov_font* platDebugFontGet();
void platDebugFontPrint(const char* text, int x, int y);
