// The scripted pad source: pad input read from a text script.
//
// A script is one event a line, "<vblank> <pad> <verb> [args]", where vblank
// counts vertical blanks since start (60 a second) and never decreases, and
// pad is 0-7. '#' starts a comment. Verbs:
//   plug [digital] [nopressure]   a pad goes in (analog with pressure unless
//                                  told otherwise; a digital pad has neither
//                                  sticks nor pressure), at rest
//   unplug                        the pad comes out
//   press BTN...  / release BTN...
//   lstick X Y  / rstick X Y      raw stick bytes 0-255 (0x80 centred, Y down)
//   pressure BTN N                0-255
// Buttons: l2 r2 l1 r1 triangle circle cross square select l3 r3 start up
// right down left. A state holds until an event changes it. press sets a
// button's pressure to 255 and release to 0; a later "pressure" line sets it.
// Events at one blank apply in file order, before that blank is sampled.
// docs/formats.md describes the same format.
//
// A bad line is refused whole: the parser reports "FILE:LINE: reason" and the
// source is left empty.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kernel/host_allocator.h"
#include "platform/pad/pad_source.h"

enum class PadScriptVerb : uint8_t { Plug, Unplug, Press, Release, LeftStick, RightStick, Pressure };

struct PadScriptEvent {
  uint64_t vblank;
  int pad;
  PadScriptVerb verb;
  bool digital;      // plug
  bool noPressure;   // plug
  uint16_t buttons;  // press, release, pressure (one button)
  uint8_t x, y;      // sticks; x is the pressure value
};

// Applies one event to the eight pads' states, as the scripted source does.
void padScriptApply(PadSample pads[kPadCount], const PadScriptEvent& e);
// The event as one script line, without a newline ("120 0 press cross start").
HostString padScriptFormat(const PadScriptEvent& e);

class ScriptedPadSource : public PadSource {
 public:
  // Reads a script from text; `fileName` only names it in messages. On failure
  // the source is empty, `error` (when given) holds "FILE:LINE: reason" and the
  // result is false.
  bool parse(const char* text, const char* fileName, HostString* error);
  // Reads the script file at `path`; an unreadable file is "FILE: cannot read ...".
  bool load(const char* path, HostString* error);

  PadSample sample(uint64_t vblank, int pad) override;

  const std::vector<PadScriptEvent, HostAllocator<PadScriptEvent>>& events() const { return events_; }

 private:
  std::vector<PadScriptEvent, HostAllocator<PadScriptEvent>> events_;
  size_t next_ = 0;
  PadSample pads_[kPadCount];
};
