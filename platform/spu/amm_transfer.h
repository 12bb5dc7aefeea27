// The audio-memory module's transfer server: server 1 of "VDRN_AMM.IRX".
//
// Function 1 takes one _ammSpuRequest {sound address, I/O-processor address,
// size, 0} and copies the bytes from I/O-processor memory into sound memory
// before it returns; its reply (a 32-bit word) is 0, or -1 with nothing
// copied when either range lies outside its memory. Function 3 does nothing
// (0). Function 4 takes up to 40 records {source, main-memory bus address,
// size, loc} and copies each at once from sound memory (loc 0) or
// I/O-processor memory (loc 1) to the destination; a record whose source
// range, destination or loc is bad is skipped. Other functions do nothing
// and reply -1. The calls are logged for tests, the first kAmmMaxLoggedCalls
// since the log was last cleared: a program that runs for hours (a soak of
// demo races) makes calls without end and nobody reads its log. One thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kernel/host_allocator.h"

// The record exchanged with server 1.
struct _ammSpuRequest {
  uint32_t spu_addr;    // function 1: sound address; function 4: source address
  uint32_t other_addr;  // function 1: I/O-processor address; function 4: main-memory bus address
  uint32_t size;
  uint32_t loc;  // function 4: 0 sound memory, 1 I/O-processor memory
};
static_assert(sizeof(_ammSpuRequest) == 16, "the transfer record is 16 bytes");

constexpr uint32_t kAmmServerId = 1;
constexpr int kAmmPlaceFunction = 1;
constexpr int kAmmAllocatedFunction = 3;
constexpr int kAmmFetchFunction = 4;
constexpr int kAmmMaxRecords = 40;
constexpr size_t kAmmMaxLoggedCalls = 1024;

// Registers server 1 (the module's start function calls it).
void ammTransferStartServer();

// --- test hooks ---
struct AmmCallRecord {
  int function;
  std::vector<_ammSpuRequest, HostAllocator<_ammSpuRequest>> records;
  int copied;  // records carried out
};
const std::vector<AmmCallRecord, HostAllocator<AmmCallRecord>>& ammCallLog();
void ammClearCallLog();
