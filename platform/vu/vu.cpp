/*
 * Keeps the VU memories and runs C++ functions in place of microcode. Micro memory is a table of
 * program ids: vuLoadProgram fills a slot, and vuCall resolves the slot to an id, the id to a
 * registration, and runs that function before returning. Loading and registering are independent,
 * so a program has to be registered only by the time it is called. Packets built in VU1 data
 * memory leave through vu1XgKick.
 */
#include "platform/vu/vu.h"

#include <cstring>

#include "platform/gs/gs.h"
#include "platform/kernel/kernel_report.h"
#include "platform/kernel/timing_zones.h"

namespace {

constexpr uint32_t kMaxPrograms = 128;
constexpr uint32_t kMaxEntryOffset = 16;  // how far into a program an entry call may start

struct Registration {
  uint32_t id;
  VuProgram program;
  void* user;
};

struct Unit {
  uint8_t* data;
  uint32_t dataQwords;
  uint32_t microSlots;
  // Sized for VU1; VU0 uses the first quarter, as slots are reduced modulo microSlots.
  uint32_t micro[kVuMicroSlots];
  Registration programs[kMaxPrograms];
  uint32_t programCount;
  uint32_t lastProgram;
  uint32_t lastSlot;      // where the last program was called from
  uint32_t resumeProgram;  // what MSCNT continues: the last program, or one loaded over it since
  uint32_t calls;
  uint32_t reportedId;  // the unregistered id last reported
};

alignas(64) uint8_t g_vu0Data[kVu0DataQwords * 16];
alignas(64) uint8_t g_vu1Data[kVu1DataQwords * 16];
Unit g_unitStore[2];

// Fills in a unit's memory and sizes on first access, so no set-up call is needed. The unit must
// be 0 or 1; unitOf checks that.
Unit& unitRef(int unit) {
  Unit& u = g_unitStore[unit];
  if (u.data == nullptr) {
    u.data = unit == 0 ? g_vu0Data : g_vu1Data;
    u.dataQwords = unit == 0 ? kVu0DataQwords : kVu1DataQwords;
    u.microSlots = unit == 0 ? kVuMicroSlots / 4 : kVuMicroSlots;
  }
  return u;
}
uint32_t g_logChain = 0;

Unit* unitOf(int unit) { return unit == 0 || unit == 1 ? &unitRef(unit) : nullptr; }

Registration* find(Unit& u, uint32_t id) {
  for (uint32_t i = 0; i < u.programCount; ++i) {
    if (u.programs[i].id == id) return &u.programs[i];
  }
  return nullptr;
}

// Returns 64 bits so that the caller can shift a word up by 32.
uint64_t qwordWord(const uint8_t* q, int word) {
  uint32_t v;
  std::memcpy(&v, q + 4 * word, 4);
  return v;
}

}  // namespace

bool vuRegisterProgram(int unit, uint32_t id, VuProgram program, void* user) {
  Unit* u = unitOf(unit);
  if (u == nullptr || id == 0 || program == nullptr) return false;
  // Looked up before the capacity test, so a known id can be replaced even when the table is full.
  if (Registration* r = find(*u, id)) {
    *r = {id, program, user};
    return true;
  }
  if (u->programCount == kMaxPrograms) return false;
  u->programs[u->programCount++] = {id, program, user};
  return true;
}

void vuUnregisterProgram(int unit, uint32_t id) {
  Unit* u = unitOf(unit);
  if (u == nullptr) return;
  for (uint32_t i = 0; i < u->programCount; ++i) {
    if (u->programs[i].id != id) continue;
    for (uint32_t j = i + 1; j < u->programCount; ++j) u->programs[j - 1] = u->programs[j];
    --u->programCount;
    return;
  }
}

uint8_t* vuDataMemory(int unit) {
  Unit* u = unitOf(unit);
  return u != nullptr ? u->data : nullptr;
}

uint32_t vuDataQwords(int unit) {
  Unit* u = unitOf(unit);
  return u != nullptr ? u->dataQwords : 0;
}

void vuLoadProgram(int unit, uint32_t slot, uint32_t id) {
  Unit* u = unitOf(unit);
  if (u == nullptr) return;
  u->micro[slot % u->microSlots] = id;
  // The stopped program's place now holds the new one, so MSCNT continues that.
  if (slot % u->microSlots == u->lastSlot) u->resumeProgram = id;
  // Forgets the last report, so a missing program is reported again after an upload.
  u->reportedId = 0;
}

uint32_t vuProgramAt(int unit, uint32_t slot) {
  Unit* u = unitOf(unit);
  return u != nullptr ? u->micro[slot % u->microSlots] : 0;
}

void vuCall(int unit, bool entry, uint32_t slot, uint32_t top, uint32_t itop) {
  Unit* u = unitOf(unit);
  if (u == nullptr) return;
  uint32_t load = slot % u->microSlots;
  // With a program loaded at slot 8, a call at 10 steps down to 8 and gets offset 2. The search
  // goes back at most kMaxEntryOffset slots and stops at slot 0 without wrapping.
  if (entry) {
    // A call into a program's body (MSCAL 1 and on) runs the program loaded below it.
    while (load > 0 && u->micro[load] == 0 && slot % u->microSlots - load < kMaxEntryOffset) --load;
  }
  const uint32_t id = entry ? u->micro[load] : u->resumeProgram;
  const uint32_t offset = entry ? slot % u->microSlots - load : 0;
  // Records the load address rather than the called one, since vuLoadProgram compares against it
  // to decide what MSCNT continues.
  if (entry) u->lastSlot = load;
  u->lastProgram = id;
  u->resumeProgram = id;
  ++u->calls;
  if (unit == 1) gsLogSetSource(g_logChain, id);
  Registration* r = id != 0 ? find(*u, id) : nullptr;
  if (r == nullptr) {
    // Stored as id + 1, so that 0 means nothing reported yet and a call to an empty slot (id 0) is
    // reported too.
    if (u->reportedId != id + 1) {
      kernelReport("VU%d: no program %u is registered; the call draws nothing", unit, id);
      u->reportedId = id + 1;
    }
    return;
  }
  VuProgramCall call{unit, entry, top, itop, id, u->data, u->dataQwords, r->user, offset};
  const TimingZoneScope zone(TimingZone::VuPrograms);
  r->program(call);
}

uint32_t vuLastProgram(int unit) {
  Unit* u = unitOf(unit);
  return u != nullptr ? u->lastProgram : 0;
}

uint32_t vuCallCount(int unit) {
  Unit* u = unitOf(unit);
  return u != nullptr ? u->calls : 0;
}

uint32_t vu1XgKick(uint32_t qwAddr) {
  const Unit& u = unitRef(1);
  uint32_t sent = 0;
  uint32_t addr = qwAddr % u.dataQwords;
  // Contiguous quadwords go to the GIF as one piece; a piece ends where the memory wraps.
  auto send = [&](uint32_t qwords) {
    // Keeps `sent` from passing the memory size, so the subtraction cannot go below zero.
    if (qwords > u.dataQwords - sent) qwords = u.dataQwords - sent;
    while (qwords > 0) {
      const uint32_t run = qwords < u.dataQwords - addr ? qwords : u.dataQwords - addr;
      gsPathPut(GS_PATH1, u.data + 16 * addr, 16 * run);
      addr = (addr + run) % u.dataQwords;
      sent += run;
      qwords -= run;
    }
  };
  // A packet longer than the memory is cut at one memory's worth.
  while (sent < u.dataQwords) {
    const uint8_t* tag = u.data + 16 * addr;
    // The low half of the GIF tag: NLOOP in bits 0-14, EOP in 15, FLG in 58-59 and NREG in 60-63,
    // where 0 means 16.
    const uint64_t lo = qwordWord(tag, 0) | qwordWord(tag, 1) << 32;
    const uint32_t nloop = static_cast<uint32_t>(lo & 0x7FFF);
    const bool eop = (lo >> 15) & 1;
    const uint32_t flg = static_cast<uint32_t>((lo >> 58) & 3);
    uint32_t nreg = static_cast<uint32_t>((lo >> 60) & 0xF);
    if (nreg == 0) nreg = 16;
    // The tag and its data together.
    if (flg == 0) {
      // PACKED takes one quadword per register: NLOOP 4 with NREG 3 sends 13 with the tag.
      send(1 + nloop * nreg);
    } else if (flg == 1) {
      // REGLIST puts two registers in a quadword, rounded up: 5 loops of 3 are 15 registers, so 8
      // quadwords and the tag.
      send(1 + (nloop * nreg + 1) / 2);
    } else {
      send(1 + nloop);
    }
    if (eop) break;
  }
  gsPathEnd(GS_PATH1);
  return sent;
}

void vuSetLogChain(uint32_t chain) { g_logChain = chain; }

void vuReset(int unit) {
  Unit* u = unitOf(unit);
  if (u == nullptr) return;
  // The data pointer is set by now, because unitOf goes through unitRef.
  std::memset(u->data, 0, 16 * u->dataQwords);
  std::memset(u->micro, 0, sizeof u->micro);
  u->lastProgram = 0;
  u->lastSlot = 0;
  u->resumeProgram = 0;
  u->calls = 0;
  u->reportedId = 0;
}
