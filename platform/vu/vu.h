// The vector units as the VIFs see them: data memory, micro memory and the
// programs that run there.
//
// VU1 has 1024 quadwords (16 KB) of data memory, VU0 256 (4 KB). Their
// microcode is not emulated: an MPG upload carries a program id (the packet
// layout is in docs/formats.md), and each id names a C++ function registered
// here that does that program's job. A call (MSCAL, MSCALF) starts the
// program loaded at the called address from its entry; MSCNT continues the
// program last called, or the one an MPG has since loaded at the address it
// was called from (at power-on: address 0), as the stopped program counter
// would find it. The function receives the data memory, TOP and ITOP
// and its own user pointer, where it keeps whatever state it carries from
// call to call; it sends GIF packets built in VU1 data memory to the GS with
// vu1XgKick (PATH1). An address whose program id is unregistered draws
// nothing and is reported once per upload.
#pragma once

#include <cstdint>

constexpr uint32_t kVu0DataQwords = 256;
constexpr uint32_t kVu1DataQwords = 1024;
constexpr uint32_t kVuMicroSlots = 2048;           // VU1 micro memory in 64-bit units (VU0: 512)
constexpr uint32_t kVuProgramMagic = 0x55564D51u;  // "QMVU", the first word of an MPG payload

struct VuProgramCall {
  int unit;            // 0 or 1
  bool entry;          // true: MSCAL/MSCALF from the entry; false: MSCNT
  uint32_t top;        // TOP (VU1): the double-buffer base the call belongs to, in quadwords
  uint32_t itop;       // ITOP
  uint32_t programId;  // the program running
  uint8_t* data;       // the unit's data memory
  uint32_t dataQwords;
  void* user;  // as registered
  uint32_t entryOffset;  // entry calls: the called micro address less the program's load address
};

using VuProgram = void (*)(VuProgramCall& call);

// Registers (or replaces) the program for an id on a unit; false for unit or id 0 out of range.
bool vuRegisterProgram(int unit, uint32_t id, VuProgram program, void* user);
void vuUnregisterProgram(int unit, uint32_t id);

uint8_t* vuDataMemory(int unit);
uint32_t vuDataQwords(int unit);

// Micro memory: MPG with a program-id payload loads the id at a 64-bit slot.
void vuLoadProgram(int unit, uint32_t slot, uint32_t id);
// The id loaded at a slot (0 when none).
uint32_t vuProgramAt(int unit, uint32_t slot);
// Runs the program at `slot` (entry) or continues the last one (slot ignored).
// A program occupies the addresses from where it was loaded up to the next
// load, so an entry call at a slot holding no load of its own runs the
// program loaded below it, `entryOffset` slots in.
void vuCall(int unit, bool entry, uint32_t slot, uint32_t top, uint32_t itop);
// The id last called on the unit (0 before any).
uint32_t vuLastProgram(int unit);
// Calls made on a unit since the last reset (tests).
uint32_t vuCallCount(int unit);

// XGKICK: sends the GIF packet that starts at a VU1 data address (quadwords)
// to PATH1, tag by tag up to the one with EOP; the address wraps in the
// memory. Returns the quadwords sent.
uint32_t vu1XgKick(uint32_t qwAddr);

// The DMA chain number the draw log records with VU1's output (set by the DMA controller).
void vuSetLogChain(uint32_t chain);

// Data and micro memory cleared, call state dropped; registrations stay.
void vuReset(int unit);
