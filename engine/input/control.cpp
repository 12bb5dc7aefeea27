/*
 * Presents the physical pads as virtual pads whose slots point straight into the physical control
 * table. ovControlInit comes first, then the virtual pads are created, each is mapped to a
 * physical pad, and its slots are mapped to controls. After that ovControlMaintenance reads the
 * hardware and refreshes the digital and connection bits that the query functions return.
 */
#include "engine/input/control.h"

#include <cstring>

#include "engine/base/heap.h"
#include "engine/frame/frame.h"

namespace {

constexpr int kSettleBlanks = 90;

int controlNumVirtualPads = 0;
int controlNumVirtualControls = 0;
int controlNumComplexControls = 0;
ovControlComplexHandler complexControlHandler = nullptr;
__CONTROL** virtualPads = nullptr;
int32_t* virtualToPhysical = nullptr;
uint32_t* virtualDigitalBits = nullptr;
uint32_t virtualPadConnectionBits = 0;
__CONTROL* complexControls = nullptr;
// Target of every unmapped slot. Its type is 0, neither digital nor analog, so it reads as off and
// readers need no null check.
__CONTROL dummyControl = {};

// One row of physicalControlCount entries per pad; address and sizes are fetched once in
// ovControlInit.
__CONTROL* physicalTable = nullptr;
int physicalPadCount = 0;
int physicalControlCount = 0;

// Waits for the next vertical blank through the display's wait point.
void waitForVSync() { ovWaitForVSync(); }

bool validVirtualPad(int v) { return virtualPads != nullptr && v >= 0 && v < controlNumVirtualPads; }
bool validSlot(int slot) { return slot >= 0 && slot < controlNumVirtualControls; }

// Does no range check; callers must have validated v.
__CONTROL** slotsOf(int v) { return virtualPads + v * controlNumVirtualControls; }

void* allocate(int bytes) {
  void* p = x_fn_malloc(bytes, __FILE__, __LINE__);
  if (p != nullptr) std::memset(p, 0, static_cast<size_t>(bytes));
  return p;
}

// Takes a void* by reference, so a caller with a typed pointer passes a copy and must clear the
// original itself.
void release(void*& p) {
  if (p != nullptr) x_free(p);
  p = nullptr;
}

}  // namespace

void ovControlInit() {
  ovControlInitPhysicalPads();
  physicalTable = ovControlGetPhysicalPadAddress();
  physicalPadCount = ovControlGetNumPhysicalPads();
  physicalControlCount = ovControlGetNumPhysicalControls();
  // Blocks start-up for 90 blanks, about 1.5 seconds at 60 per second, reading the pads before
  // each.
  for (int i = 0; i < kSettleBlanks; ++i) {
    ovControlReadPhysicalPads();
    waitForVSync();
  }
}

void ovControlCreateVirtualPads(int numVirtualControls, int numComplexControls, ovControlComplexHandler handler) {
  // Frees an earlier set first, so creating twice does not leak. It precedes the argument check,
  // so a negative count also leaves no virtual pads.
  ovControlDestroyVirtualPads();
  if (numVirtualControls < 0 || numComplexControls < 0) return;
  controlNumVirtualPads = kControlNumPhysicalPads;
  controlNumVirtualControls = numVirtualControls;
  controlNumComplexControls = numComplexControls;
  complexControlHandler = handler;
  // With no virtual controls one slot per pad is still allocated, so the request is never for zero
  // bytes and a null result means failure.
  virtualPads =
      static_cast<__CONTROL**>(allocate(controlNumVirtualPads * (numVirtualControls > 0 ? numVirtualControls : 1) *
                                        static_cast<int>(sizeof(__CONTROL*))));
  virtualToPhysical = static_cast<int32_t*>(allocate(controlNumVirtualPads * static_cast<int>(sizeof(int32_t))));
  virtualDigitalBits = static_cast<uint32_t*>(allocate(controlNumVirtualPads * static_cast<int>(sizeof(uint32_t))));
  if (numComplexControls > 0)
    complexControls = static_cast<__CONTROL*>(
        allocate(kControlNumPhysicalPads * numComplexControls * static_cast<int>(sizeof(__CONTROL))));
  // All or nothing: the destroy call frees whatever was obtained and zeroes the counts, so later
  // queries fail their range checks.
  if (virtualPads == nullptr || virtualToPhysical == nullptr || virtualDigitalBits == nullptr ||
      (numComplexControls > 0 && complexControls == nullptr)) {
    ovControlDestroyVirtualPads();
    return;
  }
  for (int v = 0; v < controlNumVirtualPads; ++v) {
    virtualToPhysical[v] = -1;
    for (int s = 0; s < controlNumVirtualControls; ++s) slotsOf(v)[s] = &dummyControl;
  }
  virtualPadConnectionBits = 0;
}

// Null pointers are skipped, so this also works after a partial creation or when nothing exists.
void ovControlDestroyVirtualPads() {
  controlNumVirtualPads = 0;
  controlNumVirtualControls = 0;
  controlNumComplexControls = 0;
  complexControlHandler = nullptr;
  virtualPadConnectionBits = 0;
  void* p = virtualPads;
  release(p);
  virtualPads = nullptr;
  p = virtualToPhysical;
  release(p);
  virtualToPhysical = nullptr;
  p = virtualDigitalBits;
  release(p);
  virtualDigitalBits = nullptr;
  p = complexControls;
  release(p);
  complexControls = nullptr;
}

void ovControlMapVirtualPadToPhysicalPad(int physicalPad, int virtualPad) {
  if (!validVirtualPad(virtualPad)) return;
  // A physical pad out of range unmaps the virtual one. All slots return to the dummy because they
  // would still point at the old pad's controls, so map the pad before its controls.
  virtualToPhysical[virtualPad] = physicalPad >= 0 && physicalPad < kControlNumPhysicalPads ? physicalPad : -1;
  for (int s = 0; s < controlNumVirtualControls; ++s) slotsOf(virtualPad)[s] = &dummyControl;
}

void ovControlMapSimpleVirtualControl(int virtualPad, int slot, int control) {
  if (!validVirtualPad(virtualPad) || !validSlot(slot)) return;
  const int p = virtualToPhysical[virtualPad];
  if (p < 0 || physicalTable == nullptr || control < 0 || control >= physicalControlCount) return;
  // Stores a pointer, not a value, so later pad reads show through. With 16 controls per pad,
  // control 3 of pad 1 is entry 19.
  slotsOf(virtualPad)[slot] = physicalTable + p * physicalControlCount + control;
}

uint32_t ovControlGetVirtualPadDigitalBits(int virtualPad) {
  return validVirtualPad(virtualPad) ? virtualDigitalBits[virtualPad] : 0;
}

int ovControlGetVirtualControlAnalogState(int virtualPad, int slot) {
  if (!validVirtualPad(virtualPad) || !validSlot(slot)) return 0;
  const __CONTROL* c = slotsOf(virtualPad)[slot];
  // A purely digital control, like the dummy, gives 0 whatever its analog field holds.
  return (c->type & (kControlTypeAnalog | kControlTypePressure)) ? c->analog : 0;
}

int ovControlGetPhysicalControlAnalogState(int pad, int control) {
  if (physicalTable == nullptr || pad < 0 || pad >= physicalPadCount || control < 0 || control >= physicalControlCount)
    return 0;
  return physicalTable[pad * physicalControlCount + control].analog;
}

int ovControlFindFirstPhysicalPad(uint32_t mask) {
  for (int pad = 0; pad < physicalPadCount && pad < 32; ++pad)
    if (mask & (1u << pad)) return pad;
  return -1;
}

int ovControlFindNextPhysicalPad(uint32_t mask, int previous) {
  // Bit 31 is the last in the mask, so nothing can follow it. Otherwise the search starts after
  // previous: mask 0xA with previous 1 gives 3, if that many pads exist.
  if (mask == 0 || previous < 0 || previous >= 31) return -1;
  for (int pad = previous + 1; pad < physicalPadCount && pad < 32; ++pad)
    if (mask & (1u << pad)) return pad;
  return -1;
}

// Recomputes the connection bits alone. Mapping a pad does not touch them, so after a remap they
// stay out of date until this or ovControlMaintenance runs.
void ovControlUpdateVirtualConnectionBits() {
  const uint32_t physical = ovControlGetPhysicalPadConnectionBits();
  uint32_t bits = 0;
  for (int v = 0; v < controlNumVirtualPads && v < 32; ++v) {
    const int p = virtualToPhysical[v];
    if (p >= 0 && (physical & (1u << p))) bits |= 1u << v;
  }
  virtualPadConnectionBits = bits;
}

int ovControlGetIsVirtualPadConnected(int virtualPad) {
  return virtualPad >= 0 && virtualPad < 32 && (virtualPadConnectionBits >> virtualPad) & 1 ? 1 : 0;
}

// The order matters: the pads are read first so the handler sees fresh states, and the virtual
// bits are gathered last.
void ovControlMaintenance() {
  const uint32_t physical = ovControlReadPhysicalPads();
  ovControlUpdateRumble();
  if (complexControlHandler != nullptr) {
    complexControlHandler();
    // Counts up after the handler, so a control whose time the handler sets to 0 leaves this call
    // with 1.
    for (int i = 0; i < kControlNumPhysicalPads * controlNumComplexControls; ++i)
      if (complexControls[i].type & kControlTypeDigital) ++complexControls[i].currentDigitalTime;
  }
  if (virtualPads == nullptr) return;
  uint32_t connection = 0;
  for (int v = 0; v < controlNumVirtualPads; ++v) {
    uint32_t bits = 0;
    // Slots from 32 up have no bit in the mask; they can still be read through
    // ovControlGetVirtualControl.
    for (int s = 0; s < controlNumVirtualControls && s < 32; ++s) {
      const __CONTROL* c = slotsOf(v)[s];
      bool on = false;
      // Digital wins when both type bits are set: state 0 with analog 200 leaves the bit clear. An
      // analog control counts as on at any nonzero value, and one with only the pressure type sets
      // no bit.
      if (c->type & kControlTypeDigital)
        on = c->currentDigitalState == 1;
      else if (c->type & kControlTypeAnalog)
        on = c->analog != 0;
      if (on) bits |= 1u << s;
    }
    virtualDigitalBits[v] = bits;
    const int p = virtualToPhysical[v];
    if (p >= 0 && (physical & (1u << p))) connection |= 1u << v;
  }
  virtualPadConnectionBits = connection;
}

int ovControlGetNumVirtualPads() { return controlNumVirtualPads; }
int ovControlGetNumVirtualControls() { return controlNumVirtualControls; }

int ovControlGetVirtualPadMapping(int virtualPad) {
  return validVirtualPad(virtualPad) ? virtualToPhysical[virtualPad] : -1;
}

// Null means a bad index; a valid but unmapped slot returns the dummy, which can be told apart by
// comparing with ovControlGetDummyControl.
const __CONTROL* ovControlGetVirtualControl(int virtualPad, int slot) {
  return validVirtualPad(virtualPad) && validSlot(slot) ? slotsOf(virtualPad)[slot] : nullptr;
}

const __CONTROL* ovControlGetDummyControl() { return &dummyControl; }
