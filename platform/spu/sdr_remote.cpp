/*
 * Carries sound requests across a remote procedure call to a server that runs them on the software
 * sound processor. sceSdRemote packs a request code and five arguments into a Request; serve
 * checks its size, execute dispatches it, and one 32-bit result travels back. Batches and sample
 * data take another path: sceSdTransToIOP puts them into I/O-processor memory, and a later request
 * names them by address there. A single static Remote record holds the client binding, the logs
 * and the injected failures, so the calling side and the serving side share it.
 */
#include "platform/spu/sdr_remote.h"

#include <cstring>

#include "platform/iop/iop_memory.h"
#include "platform/iop/iop_modules.h"
#include "platform/iop/sif_rpc.h"
#include "platform/kernel/timing_zones.h"
#include "platform/spu/mix_clock.h"

namespace {

// The message as both ends see it: serve refuses any send size other than sizeof(Request), so a
// change here changes both sides at once.
struct Request {
  uint32_t request;
  uint32_t args[5];
};

struct Remote {
  sceSifClientData client{};
  bool logging = false;
  std::vector<SdrRequestRecord, HostAllocator<SdrRequestRecord>> requests;
  std::vector<SdrCommandRecord, HostAllocator<SdrCommandRecord>> commands;
  int skipped = 0;
  uint32_t failRequest = 0;
  int failRequestTimes = 0;
  // Counts down once per transfer, and the one that brings it to 0 fails; the other two counters
  // hold failures still to be given.
  int failTransferIn = 0;
  int failEndReads = 0;
};

Remote& remote() {
  static Remote r;
  return r;
}

// Bounds a batch so that count * 8 never exceeds the memory it is read from; in 32-bit arithmetic
// 0x20000001 records would otherwise come to just 8 bytes.
constexpr uint32_t kMaxBatchRecords = kIopMemoryBytes / sizeof(_BatchCommand);

// False both for an unknown func and for an entry the processor refuses. For example func 2, entry
// 0x1500, value 5 keys on voices 0 and 2 of core 0.
bool runCommand(SpuProcessor* spu, const _BatchCommand& c) {
  switch (c.func) {
    case 1: return spuSetParameter(spu, c.entry, c.value);
    case 2: return spuSetSwitch(spu, c.entry, c.value);
    case 3: return spuSetAddress(spu, c.entry, c.value);
    case 4: return spuSetCoreAttribute(spu, c.entry, c.value);
    default: return false;
  }
}

// A refused record is counted and the batch goes on, so the result is 0 even when records were
// skipped. Only a bad count or range gives -1, and then no record has run.
int32_t processBatch(SpuProcessor* spu, uint32_t address, uint32_t count) {
  if (count > kMaxBatchRecords) return -1;
  const auto* bytes = static_cast<const uint8_t*>(iopMemoryPtr(address, count * sizeof(_BatchCommand)));
  if (bytes == nullptr && count > 0) return -1;
  Remote& r = remote();
  for (uint32_t i = 0; i < count; ++i) {
    _BatchCommand c;
    // Copied out rather than cast, because the batch address need not be aligned for the record.
    std::memcpy(&c, bytes + i * sizeof c, sizeof c);
    const bool done = runCommand(spu, c);
    if (!done) ++r.skipped;
    if (r.logging) r.commands.push_back({c, done});
  }
  return 0;
}

int32_t transferToSoundMemory(SpuProcessor* spu, uint32_t channel, uint32_t source, uint32_t destination,
                              uint32_t bytes) {
  // The channel is only checked; both channels copy the same way, within the call.
  if (channel > 1) return -1;
  const void* from = iopMemoryPtr(source, bytes);
  if (from == nullptr || !spuWriteMemory(spu, destination, from, bytes)) return -1;
  return 0;
}

int32_t execute(const Request& q) {
  Remote& r = remote();
  // Injected failures return before the catch-up below, so they move neither the voices nor the
  // mix clock.
  if (r.failRequestTimes > 0 && q.request == r.failRequest) {
    --r.failRequestTimes;
    return -1;
  }
  // Clearing bit 0 drops the core number, so reads of 0x1700 and 0x1701 use up the same counter.
  if (q.request == kSdRequestGetSwitch && r.failEndReads > 0 && (q.args[0] & ~1u) == 0x1700) {
    --r.failEndReads;
    return -1;
  }
  // The processor has been playing since the last request; bring it to now first.
  spuCatchUp();
  SpuProcessor* spu = spuProcessor();
  switch (q.request) {
    case kSdRequestInit:
      spuResetVoices(spu);
      return 0;
    case kSdRequestSetParam:
      return spuSetParameter(spu, q.args[0], q.args[1]) ? 0 : -1;
    case kSdRequestSetSwitch:
      return spuSetSwitch(spu, q.args[0], q.args[1]) ? 0 : -1;
    case kSdRequestGetSwitch: {
      uint32_t mask = 0;
      // An end mask has 24 bits, at most 0xFFFFFF, so as a signed result it is never negative and
      // cannot be mistaken for -1.
      return spuReadSwitch(spu, q.args[0], &mask) ? static_cast<int32_t>(mask) : -1;
    }
    case kSdRequestProcessBatch:
      // The record count is the third argument; the second is not used.
      return processBatch(spu, q.args[0], q.args[2]);
    case kSdRequestVoiceTrans:
      return transferToSoundMemory(spu, q.args[0], q.args[2], q.args[3], q.args[4]);
    case kSdRequestVoiceTransStatus:
      return 0;
    default:
      return -1;
  }
}

// The server of "SDRDRV.IRX": one request in, its result out.
void serve(void*, int, const void* send, int sendBytes, void* receive, int receiveBytes) {
  int32_t result = -1;
  // A request of the wrong size is neither run nor logged, but the caller still receives -1 below.
  if (send != nullptr && sendBytes == static_cast<int>(sizeof(Request))) {
    const Request& q = *static_cast<const Request*>(send);
    result = execute(q);
    Remote& r = remote();
    if (r.logging) r.requests.push_back({q.request, {q.args[0], q.args[1], q.args[2], q.args[3], q.args[4]}, result});
  }
  if (receive != nullptr && receiveBytes >= static_cast<int>(sizeof result)) *static_cast<int32_t*>(receive) = result;
}

void startSdrdrv() {
  // The driver sits on the low-level sound library; without it there is no server.
  if (iopModuleLoaded("LIBSD.IRX")) iopRegisterServer(kSdrRpcId, serve, nullptr);
}

// Checked afresh at each use: the server a client was bound to must still be active and still
// answer to the same command.
bool bound() {
  const sceSifClientData& c = remote().client;
  return c.serve != nullptr && c.serve->active && c.serve->command == c.command;
}

}  // namespace

void sdrRegisterModule() { iopRegisterModule("SDRDRV.IRX", startSdrdrv); }

int sceSdRemoteInit() {
  // The outcome is judged by bound(), not by the bind call's own return value.
  sceSifBindRpc(&remote().client, kSdrRpcId, 0);
  return bound() ? 0 : -1;
}

int sceSdRemote(int /*mode*/, uint32_t request, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
  const TimingZoneScope zone(TimingZone::Sound);
  Request q{request, {a0, a1, a2, a3, a4}};
  // Stays -1 unless the server writes a result. Both q and result live on this stack frame, so the
  // call must complete before returning.
  int32_t result = -1;
  if (sceSifCallRpc(&remote().client, 0, 0, &q, sizeof q, &result, sizeof result, nullptr, nullptr) < 0) return -1;
  return result;
}

int sceSdTransToIOP(const void* source, uint32_t iopDestination, uint32_t bytes, int /*wait*/) {
  Remote& r = remote();
  // With failTransferIn at 2 the first call passes and the second fails. Calls made while unbound
  // count too, since this comes first.
  if (r.failTransferIn > 0 && --r.failTransferIn == 0) return -1;
  if (!bound()) return -1;
  return iopMemoryWrite(iopDestination, source, bytes) ? 0 : -1;
}

void sdrSetLogging(bool on) {
  Remote& r = remote();
  r.logging = on;
  // Stopping keeps the logs, so a test can stop recording and then read them.
  if (on) {
    r.requests.clear();
    r.commands.clear();
  }
}

// This is the live log, not a copy: requests logged later may move its elements.
const std::vector<SdrRequestRecord, HostAllocator<SdrRequestRecord>>& sdrRequestLog() { return remote().requests; }
const std::vector<SdrCommandRecord, HostAllocator<SdrCommandRecord>>& sdrCommandLog() { return remote().commands; }
int sdrSkippedRecords() { return remote().skipped; }

// A new call replaces the earlier injection, as only one request code is held at a time.
void sdrInjectRequestFailure(uint32_t request, int times) {
  remote().failRequest = request;
  remote().failRequestTimes = times > 0 ? times : 0;
}
void sdrInjectTransferFailure(int k) { remote().failTransferIn = k > 0 ? k : 0; }
void sdrInjectEndFlagReadFailures(int n) { remote().failEndReads = n > 0 ? n : 0; }

// The client binding survives, so the library need not be initialised again.
void sdrResetTestHooks() {
  Remote& r = remote();
  r.logging = false;
  r.requests.clear();
  r.commands.clear();
  r.skipped = 0;
  r.failRequestTimes = 0;
  r.failTransferIn = 0;
  r.failEndReads = 0;
}
