// System boot: the I/O processor's restart and its driver modules.
//
// main calls x_BuildHostPrefix and x_HardwareBootSystem first, before the
// heap exists (nothing here allocates) and before the device table is filled
// (messages go straight to the C library's printf). The boot restarts the I/O
// processor with "cdrom0:\SYSTEM\IOPRP22.IMG;1" (PS2CD_Boot: reboot and sync
// are retried until they report done), starts the disc device and loads the
// seven driver modules of kBootModules from the disc's "\SYSTEM\" folder.
// A module that does not load prints
// "x_HardwareLoadModule: ERROR LOADING MODULE <path>" on stdout and ends the
// program with status 1; there is no retry and no fallback.
#pragma once

constexpr int kHostPrefixBytes = 64;
constexpr int kBootModuleCount = 7;

// The driver modules in load order.
extern const char* const kBootModules[kBootModuleCount];
// The folder of the modules on the disc, and the reboot image.
extern const char kIrxPath[];
extern const char kIopRebootImage[];

// Sets the device prefix put before module paths: "cdrom0:".
void x_BuildHostPrefix();
// The prefix as set ("" before x_BuildHostPrefix).
const char* x_HostPrefix();
// Loads HostPrefix + "\SYSTEM\" + name; returns only when the module loaded.
void x_HardwareLoadModule(const char* name);
// Restarts the I/O processor and the disc drive.
void PS2CD_Boot();
// The whole boot: PS2CD_Boot, PS2CD_Init, the I/O heap, then the seven modules in order.
void x_HardwareBootSystem();
