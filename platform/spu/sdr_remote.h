// The remote sound library: the main processor's door to the sound processor.
//
// "SDRDRV.IRX" on the I/O processor serves it; its start function (installed
// by sdrRegisterModule before the boot) registers the server, and only when
// "LIBSD.IRX" is already loaded, as on the console. Until then, and after a
// reboot until sceSdRemoteInit binds again, every call returns -1.
//
// sceSdRemote(1, request, ...) runs one request and returns its result:
//   0x8000 ()                      all voices off, registers 0, end bits set, masters 0;
//                                  sound memory kept. 0.
//   0x8010 (entry, value)          set one parameter at once (the batch's func-1 entries).
//   0x8030 (entry, mask)           set a switch at once (key-on 0x1500|core, key-off 0x1600|core).
//   0x8040 (entry)                 read a switch: 0x1700|core gives the core's 24-bit end mask.
//   0x80B0 (iopAddress, 0, count)  runs `count` 8-byte _BatchCommand records from I/O-processor
//                                  memory in order; unknown ones are skipped and counted. 0.
//   0x80D0 (channel, mode, iopSource, soundDestination, bytes)  copies into sound memory.
//   0x80F0 (channel, wait)         transfer status: 0 (every transfer finishes at once).
// An unknown request, an unknown entry or a range outside either memory gives -1.
// Before each request the processor's mix is brought up to the current
// vertical blank (mix_clock.h). sceSdTransToIOP copies main memory into
// I/O-processor memory (-1 when the library is not bound or the range is bad).
// Main thread only; every call has finished when it returns.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kernel/host_allocator.h"

// The record that request 0x80B0 reads.
struct _BatchCommand {
  uint16_t func;   // 1 set parameter, 2 set switch, 3 set address, 4 set core attribute
  uint16_t entry;
  uint32_t value;
};
static_assert(sizeof(_BatchCommand) == 8, "the batch record is 8 bytes");

constexpr uint32_t kSdRequestInit = 0x8000;
constexpr uint32_t kSdRequestSetParam = 0x8010;
constexpr uint32_t kSdRequestSetSwitch = 0x8030;
constexpr uint32_t kSdRequestGetSwitch = 0x8040;
constexpr uint32_t kSdRequestProcessBatch = 0x80B0;
constexpr uint32_t kSdRequestVoiceTrans = 0x80D0;
constexpr uint32_t kSdRequestVoiceTransStatus = 0x80F0;
constexpr uint32_t kSdrRpcId = 0x80000701u;

// Installs the start function of "SDRDRV.IRX"; call before the boot loads it.
void sdrRegisterModule();

// 0 when bound to the loaded library, else -1.
int sceSdRemoteInit();
int sceSdRemote(int mode, uint32_t request, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0,
                uint32_t a4 = 0);
// Copies `bytes` of main memory to the I/O processor; 0, or -1 on failure.
int sceSdTransToIOP(const void* source, uint32_t iopDestination, uint32_t bytes, int wait);

// --- test hooks ---
struct SdrRequestRecord {
  uint32_t request;
  uint32_t args[5];
  int32_t result;
};
struct SdrCommandRecord {
  _BatchCommand command;
  bool executed;  // false: skipped as unknown
};
// Starts (true) or stops recording requests and executed batch records; starting clears both logs.
void sdrSetLogging(bool on);
const std::vector<SdrRequestRecord, HostAllocator<SdrRequestRecord>>& sdrRequestLog();
const std::vector<SdrCommandRecord, HostAllocator<SdrCommandRecord>>& sdrCommandLog();
// Batch records skipped as unknown since the last sdrResetTestHooks.
int sdrSkippedRecords();
// The next `times` requests with code `request` fail (-1) and change nothing.
void sdrInjectRequestFailure(uint32_t request, int times);
// The k-th sceSdTransToIOP from now (1 = the next) fails; 0 cancels.
void sdrInjectTransferFailure(int k);
// The next n end-flag reads (0x8040) fail.
void sdrInjectEndFlagReadFailures(int n);
// Clears logs, counters and injected failures.
void sdrResetTestHooks();
