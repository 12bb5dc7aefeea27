// The I/O processor's start-up and its modules.
//
// The platform provides a fixed set of modules (the registry): the seven
// drivers the boot loads ("SIO2MAN.IRX", "MTAPMAN.IRX", "PADMAN.IRX",
// "MCMAN.IRX", "MCSERV.IRX", "LIBSD.IRX", "SDRDRV.IRX") and the maker's
// audio-memory module "VDRN_AMM.IRX". Each has an optional start function,
// which the stand-ins of later subsystems set with iopRegisterModule before
// the program boots; a start function registers that module's remote-call
// servers (sif_rpc.h). The registry survives reboots.
//
// sceSifLoadModule loads by disc path: it succeeds only when the path begins
// "cdrom0:", the rest names a file on the disc (cdvd.h, looked up as
// sceCdSearchFile does) and the file's own name is registered. The start
// function then runs once; loading again gives the same id. A reboot unloads
// every module, drops the servers and empties the memory. One thread only.
#pragma once

using IopModuleStart = void (*)();

// Adds a module to the registry, or sets the start function of one already there
// (null: none). False when the name is empty, longer than 31 characters or the
// registry (32 modules) is full.
bool iopRegisterModule(const char* name, IopModuleStart start);
bool iopModuleRegistered(const char* name);
// Whether the module (by its own name, e.g. "PADMAN.IRX") is loaded since the last reboot.
bool iopModuleLoaded(const char* name);

// The id (>= 0) of the loaded module, or -1. argLength and args are not used.
int sceSifLoadModule(const char* path, int argLength, const char* args);
// Records the path and restarts the processor: 1 (or 0, "not done", when injected).
int sceSifRebootIop(const char* path);
// 1 when the restart is finished (0 while an injected "not done" lasts).
int sceSifSyncIop();
// Starts the remote-call layer; nothing changes here.
void sceSifInitRpc(int mode);

// The path of the last reboot ("" before any).
const char* iopRebootPath();

// --- test hooks ---
// The next k reboots, respectively syncs, answer "not done" (0) and change nothing.
void iopInjectRebootNotDone(int k);
void iopInjectSyncNotDone(int k);
