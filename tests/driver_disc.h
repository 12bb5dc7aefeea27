// The I/O processor's pad and card drivers, loaded from a small test disc, and
// a pad source that tests set by hand.
//
// The pad, multitap and card libraries answer only once their modules are
// loaded. A DriverDisc reboots the I/O processor, mounts a disc holding the
// driver modules and loads them; the destructor reboots again, so nothing
// stays loaded for the next test.
#pragma once

#include <string>

#include "disc_fixture.h"
#include "platform/iop/iop_modules.h"
#include "platform/pad/pad_source.h"

class DriverDisc {
 public:
  DriverDisc() {
    for (const char* name : kModules) disc_.addText(std::string("SYSTEM/") + name, name);
    disc_.mount();
    sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1");
    for (const char* name : kModules) sceSifLoadModule((std::string("cdrom0:\\SYSTEM\\") + name).c_str(), 0, nullptr);
  }
  ~DriverDisc() { sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1"); }
  DriverDisc(const DriverDisc&) = delete;
  DriverDisc& operator=(const DriverDisc&) = delete;

 private:
  static constexpr const char* kModules[] = {"SIO2MAN.IRX", "MTAPMAN.IRX", "PADMAN.IRX", "MCMAN.IRX", "MCSERV.IRX"};
  TempDisc disc_;
};

// A pad source whose pads are whatever the test last set, at any blank.
class ManualPadSource : public PadSource {
 public:
  PadSample sample(uint64_t, int pad) override { return pad >= 0 && pad < kPadCount ? pads[pad] : PadSample{}; }
  void plug(int pad, bool analog = true, bool pressure = true) {
    pads[pad] = PadSample{};
    pads[pad].connected = true;
    pads[pad].analog = analog;
    pads[pad].pressure = pressure;
  }
  void unplug(int pad) { pads[pad] = PadSample{}; }
  PadSample pads[kPadCount];
};
