// The input module: pads polled once a frame into the event queue.
#include "ui/input.h"

#include "engine/base/device_table.h"
#include "engine/input/control.h"
#include "engine/input/control_pads.h"
#include "ui/screen_manager.h"

namespace {

// One poll's reading of a pad.
struct PadRecord {
  int32_t connected;
  uint16_t buttons;
  int8_t sticks[4];  // analog controls 18, 19, 16, 17
};

// Two views of a pad. INPUT_CheckDevices compares the two records to find changes, while the
// fields below them change only as INPUT_GetNextEvent hands events out, so they match what the
// reader has seen so far, not the hardware.
struct PadState {
  PadRecord OldController, Controller;
  uint32_t Pressed, Debounced;
  int8_t LStickX, LStickY, RStickX, RStickY;
};

// A ring: Head is the next free slot and Tail the oldest event. The two are equal both when it is
// empty and when it is full, so Count tells these apart.
struct InputQueue {
  _input_event events[kInputQueueSize];
  int32_t Head, Tail, Count;
  bool up;
};

PadState g_pads[kInputPads];
// The time stamp of events. It rises once per poll and again after each connection or button
// event, so those get stamps of their own.
int32_t Cycle = 0;
bool g_up = false;
InputQueue Queue;

uint32_t engineDigital(int pad) { return ovControlGetPhysicalPadDigitalBits(pad); }
const SmPadReaders kEngineReaders{ovControlGetPhysicalPadConnectionBits, engineDigital,
                                  ovControlGetPhysicalControlAnalogState};
SmPadReaders g_readers = kEngineReaders;

// The result of INPUTQ_EnQueue is not passed on: with a full queue the event is dropped.
void queue(int16_t pad, int16_t gadgetType, int16_t gadget, int16_t info, int16_t x, int16_t y) {
  const _input_event e{kInputDevicePad, pad, gadgetType, gadget, Cycle, info, x, y, 0};
  INPUTQ_EnQueue(&e);
}

bool padInRange(int32_t pad, const char* who) {
  if (pad >= 0 && pad < kInputPads) return true;
  x_printf("%s: pad %d ignored: pads are 0-7\n", who, pad);
  return false;
}

}  // namespace

// Null goes back to the engine's readers. A single reader in the set may be null and then counts
// as reading 0.
void SM_SetPadReaders(const SmPadReaders* readers) { g_readers = readers != nullptr ? *readers : kEngineReaders; }

// --- Queue ---

void INPUTQ_InitModule() {
  Queue.Head = Queue.Tail = Queue.Count = 0;
  Queue.up = true;
}
void INPUTQ_KillModule() { Queue.up = false; }
int32_t INPUTQ_Count() { return Queue.Count; }

// Works back from the newest event, moving later ones up a slot until the place is found. With
// stamps 5, 7, 9 queued, a new 7 moves the 9 up and lands behind the old 7. Returns 0 when the
// queue is full.
int32_t INPUTQ_EnQueue(const _input_event* event) {
  if (event == nullptr || Queue.Count >= kInputQueueSize) return 0;
  // Kept in Timestamp order; equal stamps keep their arrival order.
  int32_t at = Queue.Head;
  for (int32_t n = Queue.Count; n > 0; --n) {
    // Adding the size first makes slot 0 step back to the last slot instead of to -1.
    const int32_t before = (at + kInputQueueSize - 1) % kInputQueueSize;
    if (Queue.events[before].Timestamp <= event->Timestamp) break;
    Queue.events[at] = Queue.events[before];
    at = before;
  }
  Queue.events[at] = *event;
  // Head moves one slot wherever the event went in, because the shift used up the free slot.
  Queue.Head = (Queue.Head + 1) % kInputQueueSize;
  Queue.Count += 1;
  return 1;
}

int32_t INPUTQ_DeQueue(_input_event* event) {
  if (Queue.Count == 0 || event == nullptr) return 0;
  *event = Queue.events[Queue.Tail];
  Queue.Tail = (Queue.Tail + 1) % kInputQueueSize;
  Queue.Count -= 1;
  return 1;
}

// --- Module ---

void INPUT_InitModule() {
  g_up = true;
  INPUTQ_InitModule();
  // Every pad starts as not connected, so the first poll reports the attached ones with a
  // connection event.
  for (PadState& p : g_pads) p = PadState{};
  // A button already down when the menus start was pressed for whatever ran before them (the
  // start press that ends a demo race, still held as the front end comes back): it is taken as
  // the pad's last state, so only its release is seen. A press is a button going down while the
  // menus run; otherwise one press would act twice, in the race and again on the first screen.
  const uint32_t connected = g_readers.connectionBits != nullptr ? g_readers.connectionBits() : 0;
  if (g_readers.digitalBits != nullptr)
    for (int pad = 0; pad < kInputPads; ++pad)
      if ((connected >> pad) & 1)
        g_pads[pad].OldController.buttons = static_cast<uint16_t>(g_readers.digitalBits(pad) & 0xFFFFu);
  Cycle = 0;
}
void INPUT_KillModule() {
  g_up = false;
  INPUTQ_KillModule();
}
void SM_InitInputModule() { INPUT_InitModule(); }
void SM_KillInputModule() { INPUT_KillModule(); }

void SM_InputCheckDevices() {
  if (SM_IsUp() && g_up) INPUT_CheckDevices();
}

int32_t SM_InputGetNextEvent(_input_event* event) {
  if (!SM_IsUp() || !g_up) return 0;
  return INPUT_GetNextEvent(event);
}

// Also usable without a pad reading, to put in a button event directly. The step of Cycle keeps
// two changes found in one poll apart in time.
void Event_Button(int32_t pad, int32_t button, int32_t down) {
  if (!padInRange(pad, "Event_Button") || button < 0 || button > 15) return;
  queue(int16_t(pad), 1, int16_t(kGadgetFirstButton + button), down ? 1 : 0, 0, 0);
  Cycle += 1;
}

// Cycle is not stepped, so both sticks of a pad share a stamp and stay in arrival order.
void Event_Stick(int32_t pad, int32_t gadget, int32_t x, int32_t y) {
  if (!padInRange(pad, "Event_Stick")) return;
  queue(int16_t(pad), 3, int16_t(gadget), 0, int16_t(x), int16_t(y));
}

// Connections are handled for all pads first, so a pad's connection event comes before its buttons
// and sticks.
void INPUT_CheckDevices() {
  Cycle += 1;
  const uint32_t connected = g_readers.connectionBits != nullptr ? g_readers.connectionBits() : 0;
  for (int16_t pad = 0; pad < kInputPads; ++pad) {
    PadState& p = g_pads[pad];
    const bool now = (connected >> pad) & 1;
    if (!now && p.OldController.connected) {
      queue(pad, 0, kGadgetDisconnected, 0, 0, 0);
      Cycle += 1;
      // With the record emptied, a button held while the pad is plugged in again counts as a new
      // press.
      p.Controller = PadRecord{};
    } else if (now && !p.OldController.connected) {
      queue(pad, 0, kGadgetConnected, 0, 0, 0);
      Cycle += 1;
      p.Controller.connected = 1;
    } else {
      p.Controller.connected = now ? 1 : 0;
    }
  }
  for (int pad = 0; pad < kInputPads; ++pad) {
    PadState& p = g_pads[pad];
    if (!p.Controller.connected) continue;
    // Bits 16-19 flag sticks off centre; as buttons they would be events 443-446.
    const auto bits =
        static_cast<uint16_t>((g_readers.digitalBits != nullptr ? g_readers.digitalBits(pad) : 0) & 0xFFFFu);
    if (bits != p.OldController.buttons) {
      // Only bits that differ give events: from 0x0001 to 0x0003 the change is 0x0002, so button 1
      // goes down and button 0 stays silent.
      const uint16_t changed = bits ^ p.OldController.buttons;
      for (int b = 0; b < 16; ++b)
        if ((changed >> b) & 1) Event_Button(pad, b, (bits >> b) & 1);
    }
    p.Controller.buttons = bits;
    int8_t s[4] = {0, 0, 0, 0};
    const int controls[4] = {kControlLeftX, kControlLeftY, kControlRightX, kControlRightY};
    for (int i = 0; i < 4; ++i)
      s[i] = static_cast<int8_t>(g_readers.analogState != nullptr ? g_readers.analogState(pad, controls[i]) : 0);
    // Stick events are sent at every poll for each connected pad, moved or not.
    Event_Stick(pad, kGadgetLeftStick, s[0], s[1]);
    Event_Stick(pad, kGadgetRightStick, s[2], s[3]);
    for (int i = 0; i < 4; ++i) p.Controller.sticks[i] = s[i];
  }
  // Must come last: until here OldController is what this poll is compared with.
  for (PadState& p : g_pads) p.OldController = p.Controller;
}

int32_t INPUT_GetNextEvent(_input_event* event) {
  if (!INPUTQ_DeQueue(event)) return 0;
  // An event with no matching pad is still handed out; it just updates no state.
  if (event->DeviceNum < 0 || event->DeviceNum >= kInputPads) return 1;
  PadState& p = g_pads[event->DeviceNum];
  if (event->GadgetType == 1) {
    const int b = event->GadgetID - kGadgetFirstButton;
    // The range keeps the shift below within 32 bits.
    if (b >= 0 && b < 32) {
      const uint32_t bit = 1u << b;
      if (event->Info == 1) {
        p.Pressed |= bit;
        p.Debounced |= bit;
      } else {
        // A release clears Pressed alone; Debounced keeps the bit until the pad is disconnected.
        p.Pressed &= ~bit;
      }
    }
  } else if (event->GadgetType == 3) {
    if (event->GadgetID == kGadgetLeftStick) {
      p.LStickX = static_cast<int8_t>(event->X);
      p.LStickY = static_cast<int8_t>(event->Y);
    } else if (event->GadgetID == kGadgetRightStick) {
      p.RStickX = static_cast<int8_t>(event->X);
      p.RStickY = static_cast<int8_t>(event->Y);
    }
  } else if (event->GadgetType == 0 && event->GadgetID == kGadgetDisconnected) {
    // A disconnected pad sends no releases or stick events, so its state is cleared here or it
    // would look held for good.
    p.Pressed = p.Debounced = 0;
    p.LStickX = p.LStickY = p.RStickX = p.RStickY = 0;
  }
  return 1;
}

// Returns the position from the last stick event handed out; other gadgets and pads out of range
// give 0.
int32_t INPUT_GetLocatorX(int32_t pad, int32_t gadget) {
  if (pad < 0 || pad >= kInputPads) return 0;
  return gadget == kGadgetLeftStick ? g_pads[pad].LStickX : gadget == kGadgetRightStick ? g_pads[pad].RStickX : 0;
}
int32_t INPUT_GetLocatorY(int32_t pad, int32_t gadget) {
  if (pad < 0 || pad >= kInputPads) return 0;
  return gadget == kGadgetLeftStick ? g_pads[pad].LStickY : gadget == kGadgetRightStick ? g_pads[pad].RStickY : 0;
}
int32_t INPUT_GetLocatorZ(int32_t, int32_t) { return 0; }
