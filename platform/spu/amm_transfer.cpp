/*
 * Answers transfer calls by copying between main, I/O-processor and sound memory before the reply
 * word is written. serve unpacks the sent records, acts on the function number, replies and logs
 * the call. The log lives in one function-local static that the test hooks read and clear.
 */
#include "platform/spu/amm_transfer.h"

#include <cstring>

#include "platform/iop/iop_memory.h"
#include "platform/iop/sif_rpc.h"
#include "platform/kernel/bus.h"
#include "platform/spu/mix_clock.h"

namespace {

std::vector<AmmCallRecord, HostAllocator<AmmCallRecord>>& callLog() {
  static std::vector<AmmCallRecord, HostAllocator<AmmCallRecord>> log;
  return log;
}

// Subtracting instead of adding avoids wrap-around: address 0xFFFFFFF0 plus 0x20 bytes would come
// to 0x10 and pass.
bool inSoundMemory(uint32_t address, uint32_t bytes) {
  return address <= kSpuMemoryBytes && bytes <= kSpuMemoryBytes - address;
}

// One fetch record; false when it is skipped.
bool fetch(const _ammSpuRequest& r) {
  if (r.other_addr == 0 || r.size == 0 || r.size > kSpuMemoryBytes) return false;
  const uint64_t end = uint64_t{r.other_addr} + r.size;
  if (end > 0x80000000ull) return false;
  void* destination = busPtr(r.other_addr);
  if (r.loc == 0) return spuReadMemory(spuProcessor(), r.spu_addr, destination, r.size);
  if (r.loc == 1) return iopMemoryRead(r.spu_addr, destination, r.size);
  return false;
}

void serve(void*, int function, const void* send, int sendBytes, void* receive, int receiveBytes) {
  AmmCallRecord call{function, {}, 0};
  // Only whole records count: 40 bytes give two 16-byte records and the last 8 are ignored.
  const int count = send != nullptr && sendBytes > 0 ? sendBytes / static_cast<int>(sizeof(_ammSpuRequest)) : 0;
  for (int i = 0; i < count && i < kAmmMaxRecords; ++i) {
    _ammSpuRequest r;
    std::memcpy(&r, static_cast<const uint8_t*>(send) + i * sizeof r, sizeof r);
    call.records.push_back(r);
  }
  int32_t result = -1;
  // With no record or several, nothing is copied and the reply stays -1.
  if (function == kAmmPlaceFunction && call.records.size() == 1) {
    const _ammSpuRequest& r = call.records[0];
    const void* from = iopMemoryPtr(r.other_addr, r.size);
    if (from != nullptr && inSoundMemory(r.spu_addr, r.size) &&
        spuWriteMemory(spuProcessor(), r.spu_addr, from, r.size)) {
      result = 0;
      call.copied = 1;
    }
  } else if (function == kAmmAllocatedFunction) {
    result = 0;
  } else if (function == kAmmFetchFunction) {
    // A skipped record only lowers the copied count; the reply is 0 even when none was copied.
    for (const _ammSpuRequest& r : call.records)
      if (fetch(r)) ++call.copied;
    result = 0;
  }
  if (receive != nullptr && receiveBytes >= static_cast<int>(sizeof result))
    std::memcpy(receive, &result, sizeof result);
  if (callLog().size() < kAmmMaxLoggedCalls) callLog().push_back(std::move(call));
}

}  // namespace

void ammTransferStartServer() { iopRegisterServer(kAmmServerId, serve, nullptr); }

const std::vector<AmmCallRecord, HostAllocator<AmmCallRecord>>& ammCallLog() { return callLog(); }
void ammClearCallLog() { callLog().clear(); }
