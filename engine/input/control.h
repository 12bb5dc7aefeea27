// Virtual pads: the game's view of the pads, and the per-frame pad update.
//
// One virtual pad per physical pad (control_pads.h). A virtual pad is mapped
// to one physical pad and has N slots; each slot points at one control of that
// physical pad (or, unmapped, at a shared all-zero dummy control). The game's
// controllers read a virtual pad as a digital mask (bit i = slot i pressed, or,
// for a stick slot, off centre) and as signed stick values. ovControlInit runs
// once at engine start (it lets the pads settle for 90 vertical blanks);
// ovControlMaintenance once a frame. Out-of-range pad, slot or control numbers
// are ignored or read 0. One thread only.
#pragma once

#include <cstdint>

#include "engine/input/control_pads.h"

using ovControlComplexHandler = void (*)();

// Opens the pads, then reads them and waits a vertical blank, 90 times.
void ovControlInit();
// numVirtualControls slots per virtual pad; complex controls zeroed, allocated only when
// their count is non-zero. Replaces any virtual pads made before.
void ovControlCreateVirtualPads(int numVirtualControls, int numComplexControls,
                                ovControlComplexHandler complexControlHandler);
void ovControlDestroyVirtualPads();
// Physical pad first; every slot of the virtual pad drops back to the dummy control.
// A physical pad of -1 unmaps it.
void ovControlMapVirtualPadToPhysicalPad(int physicalPad, int virtualPad);
// Points the slot at control `control` of the mapped physical pad; nothing while unmapped.
void ovControlMapSimpleVirtualControl(int virtualPad, int slot, int control);
uint32_t ovControlGetVirtualPadDigitalBits(int virtualPad);
// The slot's analog value when its control is a stick or pressure button, else 0.
int ovControlGetVirtualControlAnalogState(int virtualPad, int slot);
int ovControlGetPhysicalControlAnalogState(int pad, int control);
// Lowest pad index with its bit set, -1 for none.
int ovControlFindFirstPhysicalPad(uint32_t mask);
// Lowest index above `previous` with its bit set; -1 for none, a negative
// `previous`, or `previous` of 31 or more.
int ovControlFindNextPhysicalPad(uint32_t mask, int previous);
void ovControlUpdateVirtualConnectionBits();
int ovControlGetIsVirtualPadConnected(int virtualPad);
// Reads the pads, sends rumble, runs the complex-control handler and updates the virtual pads.
void ovControlMaintenance();

int ovControlGetNumVirtualPads();
int ovControlGetNumVirtualControls();
// The physical pad a virtual pad is mapped to, -1 unmapped or out of range.
int ovControlGetVirtualPadMapping(int virtualPad);
// The control a slot points at (the dummy control while unmapped), null out of range.
const __CONTROL* ovControlGetVirtualControl(int virtualPad, int slot);
const __CONTROL* ovControlGetDummyControl();
