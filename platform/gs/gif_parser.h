// The GIF: streaming parser of GIF packets into register writes and image data.
//
// One stream per source (PATH1 from VU1, PATH2 from VIF1 DIRECT, PATH3 from
// DMA channel 2, and direct puts) keeps its own state, so a packet may arrive
// in pieces of any size. A packet is a sequence of tags, each followed by its
// data; the tag with EOP ends the packet.
//
// GIF tag (128 bits): NLOOP 0-14, EOP 15, PRE 46, PRIM 47-57, FLG 58-59
// (0 PACKED, 1 REGLIST, 2 and 3 IMAGE), NREG 60-63 (0 means 16), REGS 64-127
// (NREG 4-bit register descriptors, first in the low bits).
//
// PACKED: one quadword per descriptor, NLOOP x NREG quadwords. Layouts:
//   PRIM (0x0)   PRIM in bits 0-10.
//   RGBAQ (0x1)  R 0-7, G 32-39, B 64-71, A 96-103; Q is the one the last ST left.
//   ST (0x2)     S 0-31, T 32-63, Q 64-95 (floats); Q is kept for RGBAQ.
//   UV (0x3)     U 0-13, V 32-45.
//   XYZF2 (0x4)  X 0-15, Y 32-47, Z 68-91, F 100-107; ADC (bit 111) set: no drawing.
//   XYZ2 (0x5)   X 0-15, Y 32-47, Z 64-95; ADC (bit 111) set: no drawing.
//   TEX0_1/2, CLAMP_1/2 (0x6-0x9), XYZF3, XYZ3 (0xC, 0xD): the register value in bits 0-63.
//   FOG (0xA)    F 100-107.
//   A+D (0xE)    value 0-63, register address 64-71.
//   NOP (0xF)    nothing; 0xB is reserved and counted as an unknown register.
// PRE 1 writes the tag's PRIM field to PRIM first (PACKED only).
// REGLIST: NLOOP x NREG 64-bit register values, two a quadword, the last
// quadword padded; A+D and NOP descriptors skip their word.
// IMAGE: NLOOP quadwords of transfer data.
#pragma once

#include <cstdint>

struct GifStream {
  uint32_t path;      // for the draw log: 0 direct put, 1-3 PATH1-PATH3
  uint8_t stage[16];  // bytes of a quadword not yet complete
  uint32_t staged;
  bool inTag;  // the current tag still expects data
  uint32_t flg;
  uint32_t nreg;
  uint64_t regs;
  uint32_t regIndex;  // descriptor the next datum goes to
  uint64_t left;      // PACKED/IMAGE: loops left; REGLIST: register words left
};

void gifStreamReset(GifStream& s, uint32_t path);
// Takes the next bytes of the stream.
void gifStreamWrite(GifStream& s, const uint8_t* data, uint64_t bytes);
// The source says its data end here: a tag still expecting data or a partial
// quadword is counted and reported, and the stream starts afresh. Returns
// whether the stream ended cleanly.
bool gifStreamEnd(GifStream& s, const char* source);
