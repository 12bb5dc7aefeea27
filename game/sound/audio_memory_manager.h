// The owner of sound memory: places sample data into sound memory or keeps it
// in I/O-processor memory, and fetches stored sample data into main-memory
// buffers.
//
// CPS2AudioMemoryManager talks to server 1 of "VDRN_AMM.IRX"
// (platform/spu/amm_transfer.h) through the remote-call layer. Binding is
// static and shared by all managers; it gives up after 100 rounds of 10,000
// polls (one line), and then every call is skipped and data stays in
// I/O-processor memory. Sound memory is handed out by bumping
// nextFreeSpuAddr from 0x15010 (again for every new manager), never given
// back one block at a time. Fetches queued in a frame (fetchIntoBuffer) are
// sent by processRequests at the end of the sound view's update, at most 40
// records a call (more go in further calls), and forgotten by
// cleanupRequests in the next render; the destination must stay untouched
// until then.
//
// Location flags (the high nibble of a sound's flags): 0x10 main RAM, 0x30
// sound memory, 0x40 I/O-processor memory.
#pragma once

#include <cstdint>
#include <vector>

#include "game/sound/audio_buffer.h"
#include "platform/iop/sif_rpc.h"
#include "platform/spu/amm_transfer.h"

constexpr uint32_t kSoundLocationMask = 0xF0;
constexpr uint32_t kSoundInMainRam = 0x10;
constexpr uint32_t kSoundInSoundRam = 0x30;
constexpr uint32_t kSoundInIopRam = 0x40;
constexpr uint32_t kFirstFreeSpuAddr = 0x15010;
constexpr uint32_t kSpuAddrLimit = 0x1FFFFF;

class CAudioMemoryManager {
 public:
  virtual void fetchIntoBuffer(int soundId, CAudioBuffer& buffer, unsigned int pos, unsigned int len) = 0;
  virtual void getPadLengths(int soundId, const CAudioBuffer& buffer, unsigned int pos, unsigned int len,
                             unsigned int& front, unsigned int& back) const = 0;
  virtual uint32_t allocateSoundMemory(char* data, int size, unsigned int& flags) = 0;
  virtual void freeSoundMemory(uint32_t address, int size, unsigned int flags) = 0;
  virtual ~CAudioMemoryManager() = default;
};

class CPS2AudioMemoryManager : public CAudioMemoryManager {
 public:
  struct request {
    int32_t pos;
    int32_t len;
    uint32_t source;  // the storage's pSound
    CAudioBufferAlias buffer;
    uint32_t location;
  };

  CPS2AudioMemoryManager();
  ~CPS2AudioMemoryManager() override = default;

  void fetchIntoBuffer(int soundId, CAudioBuffer& buffer, unsigned int pos, unsigned int len) override;
  void getPadLengths(int soundId, const CAudioBuffer& buffer, unsigned int pos, unsigned int len, unsigned int& front,
                     unsigned int& back) const override;
  uint32_t allocateSoundMemory(char* data, int size, unsigned int& flags) override;
  void freeSoundMemory(uint32_t address, int size, unsigned int flags) override;

  void processRequests();
  void cleanupRequests() { requests.clear(); }

  std::vector<request> requests;
  _ammSpuRequest spu_rpcData[kAmmMaxRecords] = {};

  static inline uint32_t nextFreeSpuAddr = kFirstFreeSpuAddr;
  static inline uint8_t initialized = 0;
  static inline bool gaveUp = false;
  static inline sceSifClientData rpcBinding = {};
  // Forgets the binding (tests; a reboot drops the servers).
  static void forgetBinding();

 private:
  void sendRecords(int count);
};
