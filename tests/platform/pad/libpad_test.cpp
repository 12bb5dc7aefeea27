/*
 * Checks the pad and multitap libraries against pads set by hand, and pad recording against a
 * script. Pads are numbered port * 4 + slot, so pad 4 is port 1, slot 0: the tests change source_
 * by that number and ask the library by port and slot. The library notices a change when it is
 * polled, so the order of plugging and scePadGetState calls matters. The PadRecording tests leave
 * the library out and work on the sample sources alone.
 */
#include "platform/pad/libpad.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver_disc.h"
#include "platform/kernel/vblank.h"
#include "platform/pad/libmtap.h"
#include "platform/pad/pad_recording.h"
#include "platform/pad/pad_script.h"

namespace {

// One buffer for each pad, since the fixture opens them all at once. scePadPortOpen refuses a
// misaligned buffer, hence the alignas.
alignas(64) unsigned char g_buffers[kPadCount][kPadBufferBytes];

class LibPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    padSetSource(&source_);
    ASSERT_EQ(scePadInit(0), 1);
    for (int pad = 0; pad < kPadCount; ++pad) ASSERT_EQ(scePadPortOpen(pad / 4, pad % 4, g_buffers[pad]), 1);
  }
  // The library keeps a pointer to source_, so it is cleared before the fixture is destroyed.
  // Detaching both multitaps keeps the slots behind them from showing up in the next test.
  void TearDown() override {
    padSetSource(nullptr);
    mtapAttach(0, false);
    mtapAttach(1, false);
  }
  // Polls until stable, as the engine would over two frames.
  void settle(int port, int slot) {
    // Each poll moves a newly plugged pad on by one state, so this works only on the first two
    // polls after a plug.
    EXPECT_EQ(scePadGetState(port, slot), kPadStateFindController);
    EXPECT_EQ(scePadGetState(port, slot), kPadStateStable);
  }

  DriverDisc drivers_;
  ManualPadSource source_;
};

TEST_F(LibPadTest, StatesFollowPluggingAndUnplugging) {
  EXPECT_EQ(scePadGetState(0, 0), kPadStateDisconnected);
  source_.plug(0);
  EXPECT_EQ(scePadGetState(0, 0), kPadStateFindController);
  EXPECT_EQ(scePadGetState(0, 0), kPadStateStable);
  EXPECT_EQ(scePadGetState(0, 0), kPadStateStable);
  source_.unplug(0);
  EXPECT_EQ(scePadGetState(0, 0), kPadStateDisconnected);
  source_.plug(0);
  EXPECT_EQ(scePadGetState(0, 0), kPadStateFindController);
  // A pad of another kind in the same blank reads as taken out and put back.
  source_.plug(0, false, false);
  EXPECT_EQ(scePadGetState(0, 0), kPadStateDisconnected);
  EXPECT_EQ(scePadGetState(0, 0), kPadStateFindController);
}

TEST_F(LibPadTest, AnAnalogPadWorksAsDigitalUntilItsModeIsSet) {
  source_.plug(0);
  source_.pads[0].buttons = kPadCross;
  source_.pads[0].lx = 200;
  // The pressure set at index 6 belongs to cross and comes out as byte 14 of the data, but only
  // once pressure mode is entered.
  source_.pads[0].pressures[6] = 99;
  settle(0, 0);
  // Index -1 asks for the number of modes. 0 and 1 then read the entries, and 2 is past the end
  // and gives -1.
  EXPECT_EQ(scePadInfoMode(0, 0, kPadInfoModeIdTable, -1), 2);
  EXPECT_EQ(scePadInfoMode(0, 0, kPadInfoModeIdTable, 0), kPadIdDigital);
  EXPECT_EQ(scePadInfoMode(0, 0, kPadInfoModeIdTable, 1), kPadIdAnalog);
  EXPECT_EQ(scePadInfoMode(0, 0, kPadInfoModeIdTable, 2), -1);
  EXPECT_EQ(scePadInfoMode(0, 0, kPadInfoModeCurrentId, -1), kPadIdDigital);

  unsigned char d[kPadDataBytes];
  ASSERT_EQ(scePadRead(0, 0, d), 1);
  EXPECT_EQ(d[0], 0);
  // This byte follows the pad's mode through the test: 0x41 as digital, 0x73 as analog, 0x79 with
  // pressure.
  EXPECT_EQ(d[1], 0x41);
  EXPECT_EQ(d[2], 0xFF);
  // 0xBF is 0xFF with bit 6 cleared: a held button clears its bit, and the byte before it is 0xFF
  // because none of its buttons is held.
  EXPECT_EQ(d[3], 0xBF);  // cross, active low
  EXPECT_EQ(d[6], 0);     // no sticks in digital mode

  // The third argument picks an entry of the mode table read above, where entry 1 is analog.
  ASSERT_EQ(scePadSetMainMode(0, 0, 1, 0), 1);
  EXPECT_EQ(scePadInfoMode(0, 0, kPadInfoModeCurrentId, -1), kPadIdAnalog);
  ASSERT_EQ(scePadRead(0, 0, d), 1);
  EXPECT_EQ(d[1], 0x73);
  // Only lx was moved, so this axis still reads its centre, 0x80.
  EXPECT_EQ(d[4], 0x80);
  EXPECT_EQ(d[6], 200);
  EXPECT_EQ(d[14], 0);  // pressure not entered yet

  EXPECT_EQ(scePadInfoPressMode(0, 0), 1);
  ASSERT_EQ(scePadEnterPressMode(0, 0), 1);
  ASSERT_EQ(scePadRead(0, 0, d), 1);
  EXPECT_EQ(d[1], 0x79);
  EXPECT_EQ(d[14], 99);  // cross's pressure byte

  // Unplugged and back, the pad starts over in digital mode without pressure.
  source_.unplug(0);
  EXPECT_EQ(scePadGetState(0, 0), kPadStateDisconnected);
  EXPECT_EQ(scePadRead(0, 0, d), 0);
  source_.plug(0);
  settle(0, 0);
  ASSERT_EQ(scePadRead(0, 0, d), 1);
  EXPECT_EQ(d[1], 0x41);
}

TEST_F(LibPadTest, ADigitalPadHasOneIdNoPressureAndTwoMotors) {
  source_.plug(4, false, false);
  settle(1, 0);
  EXPECT_EQ(scePadInfoMode(1, 0, kPadInfoModeIdTable, -1), 1);
  EXPECT_EQ(scePadSetMainMode(1, 0, 1, 0), 0);
  EXPECT_EQ(scePadInfoPressMode(1, 0), 0);
  EXPECT_EQ(scePadEnterPressMode(1, 0), 0);
  EXPECT_EQ(scePadInfoAct(1, 0, -1, 0), kPadMotorCount);
  const unsigned char motors[6] = {1, 200, 0, 0, 0, 0};
  EXPECT_EQ(scePadSetActDirect(1, 0, motors), 0) << "motors need aligning first";
  // Maps the data bytes to motors: byte 0 drives motor 0 and byte 1 motor 1, and 0xFF leaves a
  // position unused. With it, {1, 200} above becomes 1 and 200 on the two motors.
  const unsigned char align[6] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(scePadSetActAlign(1, 0, align), 1);
  ASSERT_EQ(scePadSetActDirect(1, 0, motors), 1);
  EXPECT_EQ(padMotor(4, 0), 1);
  EXPECT_EQ(padMotor(4, 1), 200);
  source_.unplug(4);
  // The state itself does not matter here. The poll is what lets the library notice the unplugging
  // and stop the motors.
  scePadGetState(1, 0);
  EXPECT_EQ(padMotor(4, 1), 0);
}

TEST_F(LibPadTest, SlotsBehindAMultitapNeedOne) {
  // Every pad is plugged in, so a disconnected reading below can only come from the missing
  // multitap.
  for (int pad = 0; pad < kPadCount; ++pad) source_.plug(pad);
  for (int slot = 1; slot < 4; ++slot) {
    EXPECT_EQ(scePadGetState(0, slot), kPadStateDisconnected);
    EXPECT_EQ(scePadGetState(1, slot), kPadStateDisconnected);
  }
  EXPECT_EQ(sceMtapGetConnection(0), 0);
  mtapAttach(0, true);
  // The card side of connector 0 is port 2.
  EXPECT_EQ(sceMtapGetConnection(0), 1);
  EXPECT_EQ(sceMtapGetConnection(2), 1);
  EXPECT_EQ(sceMtapGetConnection(1), 0);
  EXPECT_EQ(sceMtapGetConnection(3), 0);
  EXPECT_EQ(scePadGetState(0, 3), kPadStateFindController);
  // The multitap is on connector 0 only, so the extra slots of port 1 stay out of reach.
  EXPECT_EQ(scePadGetState(1, 3), kPadStateDisconnected);
}

TEST_F(LibPadTest, PortsNeedAnAlignedBufferAndValidNumbers) {
  // A second init closes the ports the fixture opened. Without it, the good open of port 0 below
  // would be refused as already open.
  ASSERT_EQ(scePadInit(0), 1);
  // The array is aligned to 64 bytes, so an offset of 16 breaks the alignment. None of the refused
  // opens leaves the port taken, as the first good one shows.
  EXPECT_EQ(scePadPortOpen(0, 0, g_buffers[0] + 16), 0);
  EXPECT_EQ(scePadPortOpen(0, 0, nullptr), 0);
  EXPECT_EQ(scePadPortOpen(2, 0, g_buffers[0]), 0);
  EXPECT_EQ(scePadPortOpen(0, 4, g_buffers[0]), 0);
  EXPECT_EQ(scePadPortOpen(0, 0, g_buffers[0]), 1);
  EXPECT_EQ(scePadPortOpen(0, 0, g_buffers[0]), 0) << "already open";
  source_.plug(4);
  EXPECT_EQ(scePadGetState(1, 0), kPadStateDisconnected) << "port 1 is not open";
}

TEST(LibPadWithoutDrivers, EveryCallFailsUntilTheModulesAreLoaded) {
  sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1");
  ManualPadSource source;
  // With a pad plugged in, the failures below come from the missing modules and not from an absent
  // pad.
  source.plug(0);
  padSetSource(&source);
  EXPECT_EQ(scePadInit(0), 0);
  EXPECT_EQ(scePadPortOpen(0, 0, g_buffers[0]), 0);
  EXPECT_EQ(scePadGetState(0, 0), kPadStateDisconnected);
  EXPECT_EQ(sceMtapInit(), 0);
  EXPECT_EQ(sceMtapPortOpen(0), 0);
  padSetSource(nullptr);
}

TEST(PadRecording, WritesTheChangesItSawAsAScriptThatReplaysThem) {
  ScriptedPadSource script;
  ASSERT_TRUE(
      script.parse("0 0 plug\n"
                   "3 0 press cross l1\n"
                   "3 0 pressure l1 12\n"
                   "5 0 lstick 0 0\n"
                   "6 1 plug digital\n"  // never sampled below
                   "8 0 release cross\n"
                   "9 0 unplug\n"
                   "9 4 plug nopressure\n",
                   "s.txt", nullptr));
  const std::string path = testing::TempDir() + "pad_recording_test.txt";
  RecordingPadSource recorder;
  HostString error;
  ASSERT_TRUE(recorder.open(path.c_str(), &script, &error)) << error.c_str();
  std::vector<PadSample> seen;
  // Samples fall on blanks 0, 2, 4, 6, 8 and 10, so a change at blank 3 is first seen at 4, one at
  // 5 at 6, and one at 9 at 10.
  for (uint64_t v = 0; v < 12; v += 2) {  // every second blank, pads 0 and 4
    seen.push_back(recorder.sample(v, 0));
    seen.push_back(recorder.sample(v, 4));
  }
  // The recording has to be closed before it is loaded again, and close is also where a failed
  // write can still be reported.
  ASSERT_TRUE(recorder.close(&error)) << error.c_str();

  ScriptedPadSource replay;
  ASSERT_TRUE(replay.load(path.c_str(), &error)) << error.c_str();
  // Walks seen in the order it was filled, pad 0 then pad 4 for each blank, so both loops must
  // visit the same blanks.
  size_t i = 0;
  for (uint64_t v = 0; v < 12; v += 2) {
    EXPECT_TRUE(replay.sample(v, 0) == seen[i++]) << "pad 0 at blank " << v;
    EXPECT_TRUE(replay.sample(v, 4) == seen[i++]) << "pad 4 at blank " << v;
  }
  // Changes are stamped with the blank they were seen at; pad 1 was never asked about.
  std::string text;
  for (const PadScriptEvent& e : replay.events()) text += std::string(padScriptFormat(e).c_str()) + "\n";
  // The recorder writes differences between samples, not the script's own lines, so the buttons
  // pressed together come out as "l1 cross" although the script named cross first.
  EXPECT_EQ(text,
            "0 0 plug\n"
            "4 0 press l1 cross\n"
            "4 0 pressure l1 12\n"
            "6 0 lstick 0 0\n"
            "8 0 release cross\n"
            "10 0 unplug\n"
            "10 4 plug nopressure\n");
  std::remove(path.c_str());
}

TEST(PadRecording, AnUnwritableFileIsRefused) {
  RecordingPadSource recorder;
  HostString error;
  IdlePadSource idle;
  // The directory does not exist, so the file cannot be created. Open has to fail at once with the
  // path in its message, before anything is sampled.
  EXPECT_FALSE(recorder.open("/nonexistent/dir/r.txt", &idle, &error));
  EXPECT_NE(std::string(error.c_str()).find("/nonexistent/dir/r.txt: cannot write the pad recording"),
            std::string::npos);
}

}  // namespace
