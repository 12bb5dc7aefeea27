#include "platform/kernel/debug_font.h"

void platDebugFontInit() {}
_ov_font* platDebugFontGet() { return nullptr; }
void platDebugFontPrint(const char*, int, int) {}
