/*
 * Checks the reader and player of pad scripts, text in which a line gives a vertical blank, a pad,
 * a verb and its arguments. The tests parse a script into a ScriptedPadSource and sample pads at
 * chosen blanks, so what they compare is the state the events have built up by then. Refused
 * scripts are judged by their exact error text and by the empty source they leave. The last test
 * goes the other way, from an event through padScriptFormat to text and back through parse.
 */
#include "platform/pad/pad_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(PadScript, StatesHoldUntilAnEventChangesThem) {
  ScriptedPadSource s;
  HostString error;
  ASSERT_TRUE(
      s.parse("# a comment line\n"
              "\n"
              "0 0 plug            # analog with pressure\n"
              "10 0 press cross start\n"
              "10 0 pressure cross 77\n"
              "20 0 lstick 0 0\n"
              "20 0 rstick 255 1\n"
              "30 0 release cross\n"
              "30 4 plug digital\n"
              "40 0 unplug\n"
              "50 0 plug nopressure\n",
              "s.txt", &error))
      << error;
  // An event counts from its own blank on: the plug at blank 0 is already seen by a sample at
  // blank 0.
  PadSample p = s.sample(0, 0);
  EXPECT_TRUE(p.connected && p.analog && p.pressure);
  EXPECT_EQ(p.buttons, 0);
  EXPECT_EQ(p.lx, 0x80);
  p = s.sample(15, 0);
  EXPECT_EQ(p.buttons, kPadCross | kPadStart);
  EXPECT_EQ(p.pressures[6], 77);  // cross, set after its press
  p = s.sample(25, 0);
  EXPECT_EQ(p.lx, 0);  // raw (0, 0) passes through for tests
  EXPECT_EQ(p.ly, 0);
  EXPECT_EQ(p.rx, 255);
  EXPECT_EQ(p.ry, 1);
  // Pad 0 has been plugged in since blank 0, but the plug for pad 4 comes at blank 30; the pads
  // keep separate states.
  EXPECT_EQ(s.sample(29, 4).connected, false);
  p = s.sample(30, 0);
  // Release takes cross out of the mask and clears its pressure, 77 until now, while start stays
  // held from blank 10.
  EXPECT_EQ(p.buttons, kPadStart);
  EXPECT_EQ(p.pressures[6], 0);
  p = s.sample(30, 4);
  EXPECT_TRUE(p.connected);
  EXPECT_FALSE(p.analog || p.pressure);  // a digital pad has neither sticks nor pressure
  EXPECT_FALSE(s.sample(45, 0).connected);
  // Blank 1000 lies far past the last event, so the state set at blank 50 must still hold.
  p = s.sample(1000, 0);
  EXPECT_TRUE(p.connected && p.analog && !p.pressure);
  EXPECT_EQ(p.buttons, 0);  // a pad plugged in again starts at rest
  // Pads run from 0 to 7, so 8 must read as not connected.
  EXPECT_FALSE(s.sample(1000, 8).connected);
}

TEST(PadScript, APressedButtonReadsFullPressureUnlessSet) {
  ScriptedPadSource s;
  ASSERT_TRUE(s.parse("0 0 plug\n1 0 press l2 up select\n", "s.txt", nullptr));
  const PadSample p = s.sample(1, 0);
  EXPECT_EQ(p.pressures[10], 255);  // l2
  EXPECT_EQ(p.pressures[2], 255);   // up
  EXPECT_EQ(p.buttons, kPadL2 | kPadUp | kPadSelect);
}

TEST(PadScript, BadLinesStopTheScriptWithFileLineAndReason) {
  struct Case {
    const char* line;
    const char* error;
  } const cases[] = {
      {"5 0 jump", "s.txt:2: unknown verb 'jump'"},
      {"5 0 press cross x", "s.txt:2: unknown button 'x'"},
      {"5 8 plug", "s.txt:2: bad pad '8' (0-7)"},
      {"5 0 lstick 256 0", "s.txt:2: bad stick value '256' (0-255)"},
      {"5 0 rstick 10", "s.txt:2: rstick needs X and Y"},
      {"3 0 unplug", "s.txt:2: time goes back: blank 3 comes after blank 4"},
      {"-1 0 unplug", "s.txt:2: bad vertical blank '-1' (a whole number of blanks since start)"},
      {"5 0 press", "s.txt:2: press needs at least one button"},
      {"5 0 pressure start 9", "s.txt:2: button 'start' has no pressure"},
      {"5 0 pressure cross 300", "s.txt:2: bad pressure '300' (0-255)"},
      {"5 0 plug wireless", "s.txt:2: plug takes 'digital' and 'nopressure', not 'wireless'"},
      {"5 0", "s.txt:2: expected '<vblank> <pad> <verb> [args]'"},
      {"5 0 unplug now", "s.txt:2: unplug takes no arguments"},
  };
  for (const Case& c : cases) {
    ScriptedPadSource s;
    HostString error;
    const std::string text = std::string("4 0 plug\n") + c.line + "\n9 0 press cross\n";
    EXPECT_FALSE(s.parse(text.c_str(), "s.txt", &error)) << c.line;
    EXPECT_EQ(std::string(error.c_str()), c.error);
    EXPECT_TRUE(s.events().empty());
    EXPECT_FALSE(s.sample(100, 0).connected) << "a refused script leaves no input behind";
  }
}

TEST(PadScript, LoadReportsAnUnreadableFile) {
  ScriptedPadSource s;
  HostString error;
  EXPECT_FALSE(s.load("/nonexistent/pads.txt", &error));
  EXPECT_NE(std::string(error.c_str()).find("/nonexistent/pads.txt: cannot read the pad script"), std::string::npos);
}

TEST(PadScript, EveryFormattedEventReadsBackAsItself) {
  const PadScriptEvent events[] = {
      {7, 3, PadScriptVerb::Plug, true, false, 0, 0, 0},
      {7, 3, PadScriptVerb::Plug, false, true, 0, 0, 0},
      {8, 3, PadScriptVerb::Unplug, false, false, 0, 0, 0},
      {9, 0, PadScriptVerb::Press, false, false, kPadL2 | kPadLeft | kPadR3, 0, 0},
      {9, 0, PadScriptVerb::Release, false, false, kPadCircle, 0, 0},
      {9, 0, PadScriptVerb::LeftStick, false, false, 0, 0, 255},
      {9, 0, PadScriptVerb::RightStick, false, false, 0, 17, 128},
      {12, 7, PadScriptVerb::Pressure, false, false, kPadDown, 42, 0},
  };
  for (const PadScriptEvent& e : events) {
    const HostString line = padScriptFormat(e);
    // With a new source per event, no plug comes before the press, release, stick and pressure
    // lines, so parse must accept them for a pad that is not connected.
    ScriptedPadSource s;
    HostString error;
    ASSERT_TRUE(s.parse(line.c_str(), "x", &error)) << line.c_str() << ": " << error.c_str();
    ASSERT_EQ(s.events().size(), 1u);
    const PadScriptEvent& back = s.events()[0];
    EXPECT_EQ(back.vblank, e.vblank);
    EXPECT_EQ(back.pad, e.pad);
    EXPECT_EQ(back.verb, e.verb);
    EXPECT_EQ(back.digital, e.digital);
    EXPECT_EQ(back.noPressure, e.noPressure);
    EXPECT_EQ(back.buttons, e.buttons);
    EXPECT_EQ(back.x, e.x);
    EXPECT_EQ(back.y, e.y);
  }
}

}  // namespace
