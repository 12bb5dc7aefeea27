/*
 * Starts the disc device on a host folder before swapping the printer, so anything printed during
 * start-up still reaches the old one.
 */
#include "tools/qmbuild/disc_read_back.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/disc_device.h"
#include "platform/cdvd/cdvd.h"

namespace {

// One slot for the saved printer: a second DiscReadBack inside the first would save
// printWithoutChatter here, and the filter would call itself without end.
void (*g_forward)(const char* text) = nullptr;
DiscReadBack::Quiet g_quiet = DiscReadBack::Quiet::kDisc;

bool isChatter(const char* text) {
  if (std::strncmp(text, "PS2CD: ", 7) == 0 || std::strcmp(text, " (pure aligned read)\n") == 0) return true;
  return g_quiet == DiscReadBack::Quiet::kDiscAndLoader &&
         (std::strncmp(text, "filename ", 9) == 0 || std::strncmp(text, "fileMem ", 8) == 0);
}

void printWithoutChatter(const char* text) {
  if (isChatter(text)) return;
  if (g_forward) g_forward(text);
}

}  // namespace

DiscReadBack::DiscReadBack(const std::string& root, Quiet quiet) {
  cdvdSetHostFolder(root.c_str());
  sceCdInit(0);
  PS2CD_Init();
  g_forward = x_DeviceTable()->FnPrint;
  g_quiet = quiet;
  x_DeviceTable()->FnPrint = printWithoutChatter;
}

DiscReadBack::~DiscReadBack() { x_DeviceTable()->FnPrint = g_forward; }
