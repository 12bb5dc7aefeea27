/*
 * Answers the pad calls from one table of ports, asking the current source again at each look
 * instead of buffering frames. Only scePadGetState moves plug detection on: it marks a port
 * plugged or forgets its pad, while the read, info and mode calls test that mark and the source
 * without changing it. So the module must be loaded, the port opened and then polled at least once
 * with a pad present before any of those calls can succeed.
 */
#include "platform/pad/libpad.h"

#include <cstring>

#include "platform/iop/iop_modules.h"
#include "platform/kernel/vblank.h"
#include "platform/pad/libmtap.h"
#include "platform/pad/pad_log.h"

namespace {

// The two kinds are what the source showed when the pad was plugged; id, pressureMode, aligned and
// motors are what the program has set since. pressureMode is true only while id is kPadIdAnalog.
struct Port {
  bool open = false;
  bool plugged = false;  // seen connected at the last poll
  bool analogKind = false;
  bool pressureKind = false;
  int id = kPadIdDigital;
  bool pressureMode = false;
  bool aligned = false;
  uint8_t motors[kPadMotorCount] = {};
};

IdlePadSource g_idle;
PadSource* g_source = &g_idle;
Port g_ports[kPadCount];

bool ready() { return iopModuleLoaded("PADMAN.IRX"); }

// Port 1, slot 2 gives 6. Callers must test for -1 before they index g_ports.
int indexOf(int port, int slot) {
  if (port < 0 || port > 1 || slot < 0 || slot > 3) return -1;
  return port * 4 + slot;
}

// The source's view of the pad, with slots 1-3 absent without a multitap.
PadSample look(int pad) {
  PadSample s = g_source->sample(kernelVblankCount(), pad);
  // The low two bits are the slot and pad / 4 the connector: pad 6 is slot 2 on connector 1, so it
  // needs that connector's adapter.
  if ((pad & 3) != 0 && !mtapAttached(pad / 4)) s = PadSample{};
  return s;
}

// Leaves open set, so that later polls can find the next pad without the port being opened again.
void forgetPad(Port& p) {
  p.plugged = false;
  p.id = kPadIdDigital;
  p.pressureMode = false;
  p.aligned = false;
  std::memset(p.motors, 0, sizeof p.motors);
}

// The port's state without logging; `poll` advances plug detection.
int stateOf(int pad, bool poll) {
  if (!ready() || pad < 0 || !g_ports[pad].open) return kPadStateDisconnected;
  Port& p = g_ports[pad];
  const PadSample s = look(pad);
  // A changed kind counts as an unplug: successive polls answer 0, then 2, then 6, and the mode,
  // alignment and motors are lost on the way.
  const bool kindChanged = p.plugged && (s.analog != p.analogKind || s.pressure != p.pressureKind);
  if (!s.connected || kindChanged) {
    // Without poll the loss is reported but not stored, so the settings last until the next
    // scePadGetState.
    if (poll && p.plugged) forgetPad(p);
    return kPadStateDisconnected;
  }
  if (!p.plugged) {
    if (!poll) return kPadStateDisconnected;
    p.plugged = true;
    p.analogKind = s.analog;
    p.pressureKind = s.pressure;
    return kPadStateFindController;
  }
  return kPadStateStable;
}

// Holds as soon as the poll that answered 2 has returned, since that poll sets plugged and stateOf
// without poll then gives 6.
bool stable(int pad) { return pad >= 0 && g_ports[pad].open && g_ports[pad].plugged && stateOf(pad, false) == 6; }

int idCount(const Port& p) { return p.analogKind ? 2 : 1; }

void fillData(const Port& p, const PadSample& s, unsigned char* d) {
  std::memset(d, 0, kPadDataBytes);
  const bool analog = p.id == kPadIdAnalog;
  const bool pressure = analog && p.pressureMode;
  d[0] = 0;
  // The low digit counts half-words from byte 2: 3 is 6 bytes, ending at byte 7, and 9 is 18
  // bytes, ending at byte 19.
  d[1] = static_cast<unsigned char>(p.id << 4 | (pressure ? 9 : analog ? 3 : 1));
  // Buttons 0x0001 become 0xFFFE, stored high byte first: d[2] is 0xFF and d[3] is 0xFE.
  const uint16_t activeLow = static_cast<uint16_t>(~s.buttons);
  d[2] = static_cast<unsigned char>(activeLow >> 8);
  d[3] = static_cast<unsigned char>(activeLow & 0xFF);
  if (analog) {
    d[4] = s.rx;
    d[5] = s.ry;
    d[6] = s.lx;
    d[7] = s.ly;
  }
  if (pressure) std::memcpy(d + 8, s.pressures, kPadPressureCount);
}

}  // namespace

int scePadInit(int mode) {
  const int r = ready() ? 1 : 0;
  if (r)
    for (Port& p : g_ports) p = Port{};
  padLog("pad init %d %d", mode, r);
  return r;
}

int scePadPortOpen(int port, int slot, void* buffer) {
  const int pad = indexOf(port, slot);
  int r = 0;
  // The buffer is only checked, not kept, because scePadRead fills the caller's data straight from
  // the source. Testing pad before g_ports[pad] keeps -1 from being an index.
  if (ready() && pad >= 0 && buffer != nullptr && reinterpret_cast<uintptr_t>(buffer) % 64 == 0 && !g_ports[pad].open) {
    g_ports[pad] = Port{};
    g_ports[pad].open = true;
    r = 1;
  }
  padLog("pad portopen %d %d %d", port, slot, r);
  return r;
}

int scePadGetState(int port, int slot) {
  const int r = stateOf(indexOf(port, slot), true);
  padLog("pad getstate %d %d %d", port, slot, r);
  return r;
}

int scePadRead(int port, int slot, unsigned char* data) {
  const int pad = indexOf(port, slot);
  int r = 0;
  if (data != nullptr && pad >= 0 && g_ports[pad].plugged && stateOf(pad, false) != kPadStateDisconnected) {
    fillData(g_ports[pad], look(pad), data);
    r = 1;
  }
  padLog("pad read %d %d %d", port, slot, r);
  return r;
}

int scePadInfoMode(int port, int slot, int term, int offs) {
  const int pad = indexOf(port, slot);
  int r = 0;
  if (pad >= 0 && g_ports[pad].plugged && stateOf(pad, false) != kPadStateDisconnected) {
    const Port& p = g_ports[pad];
    if (term == kPadInfoModeCurrentId) {
      r = p.id;
    } else if (term == kPadInfoModeIdTable) {
      // A digital pad gives 1 for offs -1, 4 for offs 0 and -1 for offs 1; an analog one gives 2,
      // 4 and 7.
      if (offs == -1)
        r = idCount(p);
      else
        r = offs >= 0 && offs < idCount(p) ? (offs == 0 ? kPadIdDigital : kPadIdAnalog) : -1;
    }
  }
  padLog("pad infomode %d %d %d %d %d", port, slot, term, offs, r);
  return r;
}

int scePadSetMainMode(int port, int slot, int offs, int lock) {
  const int pad = indexOf(port, slot);
  int r = 0;
  if (stable(pad) && offs >= 0 && offs < idCount(g_ports[pad])) {
    Port& p = g_ports[pad];
    p.id = offs == 0 ? kPadIdDigital : kPadIdAnalog;
    // Going back to id 7 later does not restore pressure mode; it has to be entered again.
    if (p.id != kPadIdAnalog) p.pressureMode = false;
    r = 1;
  }
  padLog("pad setmainmode %d %d %d %d %d", port, slot, offs, lock, r);
  return r;
}

int scePadInfoAct(int port, int slot, int actno, int term) {
  const int pad = indexOf(port, slot);
  const int r = stable(pad) && actno == -1 ? kPadMotorCount : 0;
  padLog("pad infoact %d %d %d %d %d", port, slot, actno, term, r);
  return r;
}

int scePadSetActAlign(int port, int slot, const unsigned char* data) {
  const int pad = indexOf(port, slot);
  int r = 0;
  if (stable(pad) && data != nullptr) {
    g_ports[pad].aligned = true;
    r = 1;
  }
  padLog("pad setactalign %d %d %d", port, slot, r);
  return r;
}

int scePadSetActDirect(int port, int slot, const unsigned char* data) {
  const int pad = indexOf(port, slot);
  int r = 0;
  // forgetPad clears aligned, so after a replug scePadSetActAlign must succeed again before the
  // motors can be set.
  if (stable(pad) && g_ports[pad].aligned && data != nullptr) {
    std::memcpy(g_ports[pad].motors, data, kPadMotorCount);
    r = 1;
  }
  padLog("pad setactdirect %d %d %d", port, slot, r);
  return r;
}

int scePadInfoPressMode(int port, int slot) {
  const int pad = indexOf(port, slot);
  const int r = stable(pad) && g_ports[pad].pressureKind ? 1 : 0;
  padLog("pad infopressmode %d %d %d", port, slot, r);
  return r;
}

int scePadEnterPressMode(int port, int slot) {
  const int pad = indexOf(port, slot);
  int r = 0;
  if (stable(pad) && g_ports[pad].pressureKind && g_ports[pad].id == kPadIdAnalog) {
    g_ports[pad].pressureMode = true;
    r = 1;
  }
  padLog("pad enterpressmode %d %d %d", port, slot, r);
  return r;
}

// The ports keep their state, so a new source showing another kind of pad is taken as a kind
// change at the next poll.
void padSetSource(PadSource* source) { g_source = source ? source : &g_idle; }

PadSource* padSource() { return g_source; }

uint8_t padMotor(int pad, int motor) {
  if (pad < 0 || pad >= kPadCount || motor < 0 || motor >= kPadMotorCount) return 0;
  return g_ports[pad].motors[motor];
}
