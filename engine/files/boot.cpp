/*
 * Brings up the I/O processor, then loads the driver modules from disc. The restart must come
 * before the loading, since it discards whatever modules were running. Module paths start with
 * HostPrefix, so x_BuildHostPrefix has to run before the first load.
 */
#include "engine/files/boot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/disc_device.h"
#include "platform/cdvd/cdvd.h"
#include "platform/iop/iop_memory.h"
#include "platform/iop/iop_modules.h"

const char* const kBootModules[kBootModuleCount] = {"SIO2MAN.IRX", "MTAPMAN.IRX", "PADMAN.IRX", "MCMAN.IRX",
                                                    "MCSERV.IRX",  "LIBSD.IRX",   "SDRDRV.IRX"};
const char kIrxPath[] = "\\SYSTEM\\";
const char kIopRebootImage[] = "cdrom0:\\SYSTEM\\IOPRP22.IMG;1";

namespace {
char HostPrefix[kHostPrefixBytes] = "";
}  // namespace

void x_BuildHostPrefix() { std::strcpy(HostPrefix, "cdrom0:"); }

const char* x_HostPrefix() { return HostPrefix; }

void x_HardwareLoadModule(const char* name) {
  char path[256];
  std::snprintf(path, sizeof path, "%s%s%s", HostPrefix, kIrxPath, name ? name : "");
  // A negative result is the failure; anything else counts as loaded.
  if (sceSifLoadModule(path, 0, nullptr) >= 0) return;
  // A driver missing means the pads, card or sound cannot work: the start has failed.
  std::printf("x_HardwareLoadModule: ERROR LOADING MODULE %s\n", path);
  std::fflush(stdout);
  std::exit(1);
}

void PS2CD_Boot() {
  sceSifInitRpc(0);
  sceCdInit(0);
  sceCdMmode(1);
  // Repeats until the reboot request is accepted; the next loop waits for the processor to come
  // back.
  while (sceSifRebootIop(kIopRebootImage) == 0) {
  }
  while (sceSifSyncIop() == 0) {
  }
  // The restart drops the earlier connections, so both services are initialised again.
  sceSifInitRpc(0);
  sceCdInit(0);
  sceCdMmode(1);
  sceFsReset();
}

void x_HardwareBootSystem() {
  PS2CD_Boot();
  PS2CD_Init();
  sceSifInitIopHeap();
  for (const char* name : kBootModules) x_HardwareLoadModule(name);
}
