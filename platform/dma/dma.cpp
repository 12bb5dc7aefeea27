/*
 * Runs DMA transfers to completion inside the send call. A chain send walks tags in memory, turns
 * each address into a host pointer and hands the data to the VIF on channels 0 and 1 or to GS path
 * 3 on channel 2; a plain send delivers one block the same way. Either way the channel's status
 * bit is then set and its interrupt raised, even if the transfer was stopped early. Callers learn
 * of a stop from dmaLastChainStopped, not from the return value.
 */
#include "platform/dma/dma.h"

#include <cstring>

#include "platform/gs/gs.h"
#include "platform/kernel/bus.h"
#include "platform/kernel/interrupts.h"
#include "platform/kernel/kernel_report.h"
#include "platform/kernel/low_memory.h"
#include "platform/kernel/scratchpad.h"
#include "platform/kernel/timing_zones.h"
#include "platform/vu/vif.h"
#include "platform/vu/vu.h"

namespace {

// Bounds a chain that loops, such as a NEXT tag pointing at itself.
constexpr uint32_t kMaxTagsPerChain = 1u << 20;
constexpr uint32_t kSprBit = 0x80000000u;

sceDmaChan g_channels[kDmaChannelCount];
uint32_t g_stat = 0;
uint32_t g_gifMode = 0;
uint32_t g_chains = 0;
bool g_lastStopped = false;

int channelIndex(const sceDmaChan* chan) {
  if (chan < g_channels || chan >= g_channels + kDmaChannelCount) return -1;
  return static_cast<int>(chan - g_channels);
}

// Host pointer of `qwords` quadwords at a tag address; null (reported) when refused.
const uint8_t* resolve(int channel, uint32_t addr, uint32_t qwords, const char* what) {
  if (addr & kSprBit) {
    // The mask drops the scratchpad bit and aligns the offset to 16 bytes, so scratchpad addresses
    // are not refused for misalignment as main memory ones are below.
    const uint32_t offset = addr & (kScratchpadBytes - 16);
    // The 64-bit product keeps a huge count from wrapping past the check.
    if (offset + 16ull * qwords > kScratchpadBytes) {
      kernelReport("DMA channel %d: %s of %u quadwords runs past the scratchpad; chain stopped", channel, what, qwords);
      return nullptr;
    }
    return kernelScratchpad() + offset;
  }
  if ((addr & 15) != 0 || !lowAddressable(busMarker(addr), 16ull * qwords)) {
    kernelReport("DMA channel %d: %s of %u quadwords at 0x%08X is not in the program's memory; chain stopped", channel,
                 what, qwords, addr);
    return nullptr;
  }
  return static_cast<const uint8_t*>(busPtr(addr));
}

// Hands a tag's data to the channel's consumer; false when the VIF refused it.
bool deliver(int channel, const uint8_t* data, uint32_t qwords) {
  if (qwords == 0) return true;
  if (channel == 0 || channel == 1) {
    return vifFeed(channel, reinterpret_cast<const uint32_t*>(data), 4 * qwords, 0);
  }
  // Channels other than 0, 1 and 2 have no consumer here: their data is checked by resolve, then
  // dropped, and the transfer counts as delivered.
  if (channel == 2) gsPathPut(GS_PATH3, data, 16 * qwords);
  return true;
}

// Follows the chain from tagAddr and returns true when it ends normally, false when it is stopped
// by a bad address, a VIF refusal, too deep a CALL or the tag limit. Data delivered before a stop
// is not taken back.
bool walk(int channel, uint32_t tagAddr) {
  sceDmaChan& ch = g_channels[channel];
  uint32_t stack[2];
  uint32_t depth = 0;
  uint32_t addr = tagAddr;
  for (uint32_t n = 0; n < kMaxTagsPerChain; ++n) {
    const uint8_t* tagBytes = resolve(channel, addr, 1, "tag");
    if (tagBytes == nullptr) return false;
    _sceDmaTag tag;
    std::memcpy(&tag, tagBytes, sizeof tag);
    const uint32_t id = (tag.id >> 4) & 7;
    const bool irq = (tag.id & kDmaIrq) != 0;
    // Left at the last tag read, so after a stop it names the tag where the chain failed.
    ch.tadr = addr;
    if ((channel == 0 || channel == 1) && (ch.chcr & kDmaChcrTte)) {
      if (!vifFeed(channel, tag.p, 2, 2)) return false;
    }
    const uint32_t after = addr + 16;                  // the quadword after the tag
    // A tag at 0x1000 with qwc 3 has its data at 0x1010 and the following tag at 0x1040.
    const uint32_t afterData = after + 16u * tag.qwc;  // the quadword after in-line data
    uint32_t dataAddr = after;
    bool end = false;
    uint32_t next = afterData;
    switch (id) {
      case 0:  // REFE
        dataAddr = tag.next;
        end = true;
        break;
      case 1:  // CNT
        break;
      case 2:  // NEXT
        next = tag.next;
        break;
      case 3:  // REF
      case 4:  // REFS
        // The data lies elsewhere, so the next tag directly follows this one, not the in-line data
        // position.
        dataAddr = tag.next;
        next = after;
        break;
      case 5:  // CALL
        if (depth == 2) {
          kernelReport("DMA channel %d: third nested CALL at 0x%08X; chain stopped", channel, addr);
          return false;
        }
        // CALL still sends its own in-line data, so the return address lies behind that data.
        stack[depth++] = afterData;
        next = tag.next;
        break;
      case 6:  // RET
        if (depth == 0) {
          end = true;
        } else {
          next = stack[--depth];
        }
        break;
      default:  // END
        end = true;
        break;
    }
    if (tag.qwc > 0) {
      const uint8_t* data = resolve(channel, dataAddr, tag.qwc, "data");
      if (data == nullptr) return false;
      ch.madr = dataAddr + 16u * tag.qwc;
      if (!deliver(channel, data, tag.qwc)) return false;
    }
    // Tested after delivery, so the ending tag's data is still sent. An interrupt bit in the tag
    // ends the chain early just when the channel has TIE set.
    if (end || (irq && (ch.chcr & kDmaChcrTie))) return true;
    addr = next;
  }
  kernelReport("DMA channel %d: chain from 0x%08X runs past %u tags; stopped", channel, tagAddr, kMaxTagsPerChain);
  return false;
}

}  // namespace

sceDmaChan* sceDmaGetChan(int channel) {
  return channel >= 0 && channel < kDmaChannelCount ? &g_channels[channel] : nullptr;
}

// Clears the channels and the status; the GIF mode, the chain count and the last stop flag are
// kept.
int sceDmaReset(int) {
  for (sceDmaChan& c : g_channels) c = {};
  g_stat = 0;
  return 0;
}

int sceDmaSend(sceDmaChan* chan, uint32_t tagAddr) {
  const TimingZoneScope zone(TimingZone::Dma);
  const int channel = channelIndex(chan);
  if (channel < 0) return -1;
  ++g_chains;
  vuSetLogChain(g_chains);
  gsLogSetSource(g_chains, vuLastProgram(1));
  chan->chcr |= 0x100;  // STR while the chain runs
  g_lastStopped = !walk(channel, tagAddr);
  if (g_lastStopped && (channel == 0 || channel == 1)) vifAbort(channel);
  if (channel == 2) gsPathEnd(GS_PATH3);
  chan->chcr &= ~0x100u;
  chan->qwc = 0;
  g_stat |= 1u << channel;
  // Raised last, when the busy bit, count and status already show a finished channel.
  kernelRaiseDmac(channel);
  return 0;
}

int sceDmaSendN(sceDmaChan* chan, uint32_t addr, int qwc) {
  const TimingZoneScope zone(TimingZone::Dma);
  const int channel = channelIndex(chan);
  if (channel < 0 || qwc < 0) return -1;
  ++g_chains;
  vuSetLogChain(g_chains);
  // A count of zero skips the address check and sends nothing, yet still completes with status and
  // interrupt.
  const uint8_t* data = qwc > 0 ? resolve(channel, addr, static_cast<uint32_t>(qwc), "data") : nullptr;
  g_lastStopped = qwc > 0 && (data == nullptr || !deliver(channel, data, static_cast<uint32_t>(qwc)));
  if (g_lastStopped && (channel == 0 || channel == 1)) vifAbort(channel);
  if (channel == 2) gsPathEnd(GS_PATH3);
  chan->madr = addr + 16u * static_cast<uint32_t>(qwc);
  chan->qwc = 0;
  g_stat |= 1u << channel;
  kernelRaiseDmac(channel);
  return 0;
}

// Sends finish before they return, so there is never anything to wait for.
int sceDmaSync(sceDmaChan*, int, int) { return 0; }

uint32_t dmaReadStat() { return g_stat; }

// Low half: writing 1 clears a bit. High half: writing 1 flips it. With 0x00020006 stored, writing
// 0x00020002 leaves 0x00000004.
void dmaWriteStat(uint32_t value) {
  g_stat &= ~(value & 0xFFFFu);
  g_stat ^= value & 0xFFFF0000u;
}

uint32_t gifReadMode() { return g_gifMode; }
void gifWriteMode(uint32_t value) { g_gifMode = value; }

bool dmaLastChainStopped() { return g_lastStopped; }
