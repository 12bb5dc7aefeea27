/*
 * Holds one font for the life of the program and lends it to the base library through a function
 * pointer.
 */
#include "engine/text/debug_font.h"

#include "engine/base/device_table.h"
#include "engine/frame/view.h"
#include "engine/text/font.h"

namespace {
_font* g_debugFont = nullptr;
}  // namespace

void x_DebugFontInit() {
  // Set before the early return, so a repeated start-up installs the printer again too.
  x_DeviceTable()->FnPrintAt = x_DebugFontPrintAt;
  if (g_debugFont != nullptr) return;
  g_debugFont = ovFontCreateFromFile("debug.fnt", 0);
  if (g_debugFont == nullptr) return;
  ovFontSetVerticalAlignment(g_debugFont, 2);
  ovFontSetColor(g_debugFont, 0xFFFFFFFFu);
  ovFontSetMonoSpacing(g_debugFont);
}

_font* x_DebugFontGet() { return g_debugFont; }

void x_DebugFontPrintAt(const char* text, int x, int y) {
  if (g_debugFont == nullptr || text == nullptr || ovDisplayGetActiveView() == nullptr) return;
  // Passing the text through "%s" keeps percent signs in it literal.
  ovFontPrintfXY(g_debugFont, x, y, "%s", text);
}
