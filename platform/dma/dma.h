// The DMA controller: source chains to VIF0, VIF1 and the GIF.
//
// A transfer starts with sceDmaSend on a channel and the address of its first
// tag. The controller walks the chain at once, tag by tag, and hands the
// data on: channel 0 to VIF0, channel 1 to VIF1 (with TTE set in the
// channel's CHCR, each tag's upper two words go into the VIF stream first,
// as the two words before the tag's data), channel 2 to the GS on PATH3
// (the tags themselves are not sent; PATH3 is ended with the chain). Other
// channels walk their chains and drop the data. When the chain has ended the
// channel's completion is raised (platform/kernel/interrupts.h): its handler
// runs after sceDmaSend's walk, from the kernel's delivery loop, never nested
// in it, so a handler that starts the next chain returns first.
//
// DMA tag, 128 bits: QWC bits 0-15, PCE 26-27, ID 28-30, IRQ 31, ADDR 32-62,
// SPR 63 (ADDR is in the scratchpad), then two words that VIF channels
// transfer. ID: REFE 0 (data at ADDR, then end), CNT 1 (data after the tag,
// next tag after the data), NEXT 2 (data after the tag, next tag at ADDR),
// REF 3 (data at ADDR, next tag after this one), REFS 4 (as REF), CALL 5
// (data after the tag, push the address after the data, next tag at ADDR;
// two levels), RET 6 (data after the tag, pop, or end when nothing was
// pushed), END 7 (data after the tag, then end). With TIE (CHCR bit 7) set a
// tag with IRQ ends the chain after its data.
//
// Refused, each with one printed line, the chain then ending where it stands
// (its completion is still raised, so nothing waits for ever): a tag or data
// address of 0, at or above 2 GB or not quadword-aligned, a third nested
// CALL, more than a million tags in one chain (a runaway loop), and a VIF
// command the VIF refuses.
//
// The controller's registers are plain records: writes to a channel's fields
// and to GIF_MODE are only kept; D_STAT keeps the channels' completion bits
// (0-9), and a write clears the status bits and toggles the mask bits
// (16-25) that it sets, as the console's does.
#pragma once

#include <cstdint>

struct _sceDmaTag {
  uint16_t qwc;
  uint8_t mark;   // PCE in bits 2-3
  uint8_t id;     // ID << 4 | IRQ << 7
  uint32_t next;  // ADDR (bit 31: scratchpad)
  uint32_t p[2];  // VIF codes on channels 0 and 1
};
static_assert(sizeof(_sceDmaTag) == 16, "a DMA tag is one quadword");

// Tag ids as the `id` byte holds them.
constexpr uint8_t kDmaRefe = 0x00, kDmaCnt = 0x10, kDmaNext = 0x20, kDmaRef = 0x30, kDmaRefs = 0x40, kDmaCall = 0x50,
                  kDmaRet = 0x60, kDmaEnd = 0x70, kDmaIrq = 0x80;

constexpr uint32_t kDmaChcrTte = 1u << 6;  // transfer the tag's upper words (VIF channels)
constexpr uint32_t kDmaChcrTie = 1u << 7;  // a tag with IRQ ends the chain

struct sceDmaChan {
  uint32_t chcr;
  uint32_t madr;
  uint32_t qwc;
  uint32_t tadr;
  uint32_t asr0;
  uint32_t asr1;
  uint32_t sadr;
};

// Channel 0-9's register record; null for another number.
sceDmaChan* sceDmaGetChan(int channel);
// Resets every channel record and D_STAT; `enable` is accepted as given.
int sceDmaReset(int enable);
// Walks the chain from `tagAddr` on the channel; returns 0, or -1 for an unknown channel.
int sceDmaSend(sceDmaChan* chan, uint32_t tagAddr);
// Normal mode: `qwc` quadwords from `addr`, no tags; returns 0, or -1 for an unknown channel.
int sceDmaSendN(sceDmaChan* chan, uint32_t addr, int qwc);
// Nothing is ever in flight; returns 0.
int sceDmaSync(sceDmaChan* chan, int mode, int timeout);

uint32_t dmaReadStat();
void dmaWriteStat(uint32_t value);
uint32_t gifReadMode();
void gifWriteMode(uint32_t value);

// Whether the last chain sent stopped early.
bool dmaLastChainStopped();
