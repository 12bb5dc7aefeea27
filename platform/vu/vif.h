// The vector-unit interfaces VIF0 and VIF1: the command streams that DMA
// channels 0 and 1 feed.
//
// A stream is a sequence of 32-bit VIF codes, each followed by its data. The
// DMA controller hands the stream over in pieces (a tag's upper two words,
// then the tag's data quadwords) and says where in its quadword the first
// word of each piece sits, so a command whose data arrive in a later piece
// simply waits for them. VIF code: IMM bits 0-15, NUM 16-23, CMD 24-30,
// interrupt bit 31 (ignored).
//
// Commands (both VIFs unless marked): NOP 0x00; STCYCL 0x01 (CL = IMM bits
// 0-7, WL = bits 8-15); OFFSET 0x02 (VIF1: OFST = IMM & 0x3FF, DBF = 0,
// TOPS = BASE); BASE 0x03 (VIF1); ITOP 0x04; STMOD 0x05 (0 normal, 1 offset:
// + ROW, 2 difference: + ROW and ROW = result); MSKPATH3 0x06 (VIF1, kept);
// MARK 0x07; FLUSHE 0x10, FLUSH 0x11 and FLUSHA 0x13 (nothing to wait for:
// everything is done when it is fed); MSCAL 0x14, MSCALF 0x15 (run the
// program at micro address IMM), MSCNT 0x17 (continue the last one); STMASK
// 0x20 (1 word); STROW 0x30, STCOL 0x31 (4 words); MPG 0x4A (NUM 64-bit
// instructions, 0 meaning 256, loaded from micro address IMM; the data begin
// at the next even word; a payload that starts with kVuProgramMagic loads
// the program id of its second word, see vu.h); DIRECT 0x50 and DIRECTHL
// 0x51 (VIF1: IMM quadwords, 0 meaning 65536, of GIF data to PATH2, from the
// next quadword boundary); UNPACK 0x60-0x7F.
//
// UNPACK: CMD bits 0-1 the element size (32, 16, 8 bits; 3 with V4: V4-5),
// bits 2-3 the element count (S, V2, V3, V4), bit 4 the write mask; IMM bits
// 0-9 the VU address in quadwords, bit 14 unsigned (zero- instead of sign-
// extension), bit 15 (VIF1) TOPS-relative; NUM vectors, 0 meaning 256. The
// data follow word-aligned, padded to a whole word. S writes its value to all
// four fields; V2 and V3 write x, y (and z) and leave the others as they
// were; V4-5 turns each 16-bit pixel into R, G, B = 5 bits << 3 and A = bit
// 15 << 7. Addresses wrap in the unit's data memory.
//
// MSCAL, MSCALF and MSCNT on VIF1: ITOP = ITOPS, TOP = TOPS, the program
// runs, then DBF flips and TOPS becomes BASE + OFST (DBF 1) or BASE (DBF 0).
//
// Refused, each with one printed line and the rest of the chain dropped (the
// feed returns false and the VIF starts afresh): an unknown code (or a VIF1
// code on VIF0), a masked UNPACK, an UNPACK while CL != WL, and the reserved
// S-5, V2-5 and V3-5 forms.
#pragma once

#include <cstdint>

struct VifRegisters {
  uint32_t cl, wl;  // CYCLE
  uint32_t mode;    // STMOD
  uint32_t mask;    // STMASK
  uint32_t row[4];
  uint32_t col[4];
  uint32_t base, ofst, tops, top, dbf;  // VIF1 double buffering
  uint32_t itops, itop;
  uint32_t mark;
  uint32_t mskpath3;
  uint32_t fbrst;  // last write (recorded)
};

void vifReset(int unit);
// Feeds `count` words; the first sits at word `firstPos` (0-3) of its quadword.
// False when a refused command stopped the stream.
bool vifFeed(int unit, const uint32_t* words, uint32_t count, uint32_t firstPos);
// Drops a command still waiting for data (a chain that ended early); registers stay.
void vifAbort(int unit);
// Whether the VIF is between commands (nothing waits for data).
bool vifIdle(int unit);
const VifRegisters& vifRegisters(int unit);
// VIF1's FBRST register: recorded; STC (8) cancels a stall that never happens here.
void vif1WriteFbrst(uint32_t value);
