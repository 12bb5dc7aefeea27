/*
 * Places sound data in sound memory, or in I/O-processor memory when that fails, and fetches
 * pieces of it back into buffers. The location flag set by allocateSoundMemory decides how
 * freeSoundMemory and processRequests treat a sound. Fetches are queued first and turned into
 * transfer records later, in batches. Callers size and read their buffers by getPadLengths, whose
 * arithmetic has to agree with that of processRequests.
 */
#include "game/sound/audio_memory_manager.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "game/sound/sound_factory.h"
#include "platform/iop/iop_memory.h"
#include "platform/iop/iop_modules.h"
#include "platform/kernel/bus.h"
#include "platform/spu/sdr_remote.h"

namespace {

constexpr int kBindRounds = 100;
constexpr int kBindPolls = 10000;

bool bound(const sceSifClientData& c) { return c.serve != nullptr && c.serve->active && c.serve->command == c.command; }

// The first term reaches the next 16-byte boundary, the second keeps the source's offset within
// its 4-byte word. A buffer address ending in 4 and a source position ending in 7 give 12 + 3 =
// 15.
uint32_t frontPad(const CAudioBuffer& buffer, uint32_t source, unsigned int pos) {
  const uint32_t destination = busAddr(buffer.data[0]);
  return ((16 - (destination & 15)) & 15) + ((source + pos) & 3);
}

}  // namespace

void CPS2AudioMemoryManager::forgetBinding() {
  initialized = 0;
  gaveUp = false;
  rpcBinding = {};
}

CPS2AudioMemoryManager::CPS2AudioMemoryManager() {
  nextFreeSpuAddr = kFirstFreeSpuAddr;
  // A failed attempt is not repeated until forgetBinding clears gaveUp.
  if (initialized || gaveUp) return;
  sceSifInitRpc(0);
  for (int round = 0; round < kBindRounds && !initialized; ++round) {
    sceSifBindRpc(&rpcBinding, kAmmServerId, 0);
    for (int poll = 0; poll < kBindPolls && !initialized; ++poll)
      if (bound(rpcBinding)) initialized = 1;
  }
  if (!initialized) {
    gaveUp = true;
    x_printf("CPS2AudioMemoryManager: VDRN_AMM.IRX does not answer; sound data stays in I/O-processor memory\n");
  }
}

uint32_t CPS2AudioMemoryManager::allocateSoundMemory(char* data, int size, unsigned int& flags) {
  if (data == nullptr || size <= 0) return 0;
  const uint32_t bytes = static_cast<uint32_t>(size);
  const uint32_t block = sceSifAllocIopHeap(bytes);
  if (block == 0) {
    x_printf("CPS2AudioMemoryManager: no I/O-processor memory for %d bytes\n", size);
    return 0;
  }
  sceSdTransToIOP(data, block, bytes, 1);
  const uint32_t candidate = nextFreeSpuAddr;
  // Sizes round up to even: 101 bytes take 102.
  const uint32_t end = candidate + ((bytes + 1) & ~1u);
  uint32_t result = block;
  // The reply starts as a failure, so a call that is skipped ends in the I/O-processor branch,
  // with the block as the result.
  int32_t reply = -1;
  if (initialized && end < kSpuAddrLimit) {
    _ammSpuRequest r{candidate, block, bytes, 0};
    sceSifCallRpc(&rpcBinding, kAmmPlaceFunction, 0, &r, sizeof r, &reply, sizeof reply, nullptr, nullptr);
  }
  if (reply == 0) {
    // The next address moves on only after a successful placement; freeSoundMemory does not move
    // it back.
    nextFreeSpuAddr = end;
    sceSifFreeIopHeap(block);
    flags |= kSoundInSoundRam;
    result = candidate;
  } else {
    flags |= kSoundInIopRam;
  }
  if (initialized) sceSifCallRpc(&rpcBinding, kAmmAllocatedFunction, 0, nullptr, 0, nullptr, 0, nullptr, nullptr);
  return result;
}

void CPS2AudioMemoryManager::freeSoundMemory(uint32_t address, int, unsigned int flags) {
  if ((flags & kSoundLocationMask) == kSoundInIopRam && address != 0) sceSifFreeIopHeap(address);
}

void CPS2AudioMemoryManager::fetchIntoBuffer(int soundId, CAudioBuffer& buffer, unsigned int pos, unsigned int len) {
  const CSoundStorage* s = CSoundFactory::getSoundById(soundId);
  if (s == nullptr || buffer.data[0] == nullptr) {
    x_printf("CPS2AudioMemoryManager: no sound %d or no buffer to fetch into\n", soundId);
    return;
  }
  // The alias covers the whole buffer but owns nothing, so the buffer must live until
  // processRequests has used it.
  requests.push_back({static_cast<int32_t>(pos), static_cast<int32_t>(len), s->pSound, CAudioBufferAlias(buffer, 0, -1),
                      s->soundFlags & kSoundLocationMask});
}

void CPS2AudioMemoryManager::getPadLengths(int soundId, const CAudioBuffer& buffer, unsigned int pos, unsigned int len,
                                           unsigned int& front, unsigned int& back) const {
  const CSoundStorage* s = CSoundFactory::getSoundById(soundId);
  front = frontPad(buffer, s != nullptr ? s->pSound : 0, pos);
  // With len 100 and front 15 the back pad is 13, making 128 in all.
  back = (16 - ((len + front) & 15)) & 15;
}

void CPS2AudioMemoryManager::sendRecords(int count) {
  if (count == 0 || !initialized) return;
  sceSifCallRpc(&rpcBinding, kAmmFetchFunction, 1, spu_rpcData, count * static_cast<int>(sizeof(_ammSpuRequest)),
                nullptr, 0, nullptr, nullptr);
}

void CPS2AudioMemoryManager::processRequests() {
  if (requests.empty()) return;
  int count = 0;
  for (const request& q : requests) {
    const uint32_t wanted = q.source + static_cast<uint32_t>(q.pos);
    // The source goes down to a 4-byte boundary and the destination up to a 16-byte one. For the
    // addresses ending in 7 and 4, the data lands 12 + 3 = 15 bytes into the buffer, which is the
    // front pad.
    const uint32_t source = wanted & ~3u;
    const uint32_t sourceMove = wanted - source;
    const uint32_t buffer = busAddr(q.buffer.data[0]);
    const uint32_t destination = (buffer + 15) & ~15u;
    // The destination's alignment moves the data, not its end: the transfer stays inside
    // the front pad, the data and the back pad that getPadLengths announced.
    const uint32_t size = (static_cast<uint32_t>(q.len) + sourceMove + 15) & ~15u;
    if (q.location == kSoundInMainRam) {
      // The copy lands at the same offset as a transfer would, so the front pad holds for every
      // location.
      std::memmove(busPtr(destination + sourceMove), busPtr(wanted), static_cast<size_t>(q.len));
      continue;
    }
    uint32_t loc;
    if (q.location == kSoundInIopRam)
      loc = 1;
    else if (q.location == kSoundInSoundRam)
      loc = 0;
    else
      continue;
    spu_rpcData[count++] = {source, destination, size, loc};
    // A full array is sent at once; the call after the loop sends the remainder, or nothing when
    // the count is 0.
    if (count == kAmmMaxRecords) {
      sendRecords(count);
      count = 0;
    }
  }
  sendRecords(count);
}
