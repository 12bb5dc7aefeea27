/*
 * Checks the pad layer from raw stick bytes up to the slots of the virtual pads. A test changes a
 * pad source by hand or by script, frame() runs one maintenance and one vertical blank, and the
 * control records, bit masks and virtual slots are compared with expected values. The source, log
 * sink and multitap setting are global, so the fixture installs its source before opening the pads
 * and detaches it afterwards. The last test records a scripted run to a file and replays it.
 */
#include "engine/input/control.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "driver_disc.h"
#include "rigs/heap_guard.h"
#include "platform/kernel/vblank.h"
#include "platform/pad/libmtap.h"
#include "platform/pad/libpad.h"
#include "platform/pad/pad_log.h"
#include "platform/pad/pad_recording.h"
#include "platform/pad/pad_script.h"

namespace {

constexpr int kGameSlots = 21;

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    padSetSource(&source_);
    ovControlInit();
  }
  void TearDown() override {
    // The source is a fixture member and the log's user pointer can be a test's local, so both are
    // detached before a later pad call could reach a dead object.
    padSetSource(nullptr);
    padSetLogSink(nullptr, nullptr);
    ovControlDestroyVirtualPads();
    mtapAttach(0, false);
  }
  void frame() {
    // The read comes before the blank, so a change made to source_ shows in the records after a
    // single frame() once the pad has settled.
    ovControlMaintenance();
    kernelVblankPump();
  }
  const __CONTROL& control(int pad, int index) const {
    // The records form one flat array with a row of kControlNumPhysicalControls per pad. The
    // reference points into the live array, so one taken before a frame shows the new values after
    // it.
    return ovControlGetPhysicalPadAddress()[pad * kControlNumPhysicalControls + index];
  }
  // Plugs an analog pad with pressure and lets it settle (found, then stable and set up).
  void plugAnalog(int pad) {
    source_.plug(pad);
    frame();
    frame();
  }

  DriverDisc drivers_;
  ManualPadSource source_;
};

TEST(ControlClamp, RawStickBytesToSignedValuesWithTheEnginesMath) {
  // The expected values fit a radial dead zone of 30 around 128 with full scale at 110. For (200,
  // 60) the offsets are 72 and 68, the distance is about 99, and (99 - 30) / 80 * 127 is about
  // 109.6; split by direction that is 79.7 and 75.2, cut to 79 and 75. Raw Y has the opposite
  // sign. Two zero bytes read as a centred stick, not as a far corner.
  struct Case {
    int rawX, rawY, x, y;
  } const cases[] = {
      {128, 128, 0, 0},   {158, 128, 0, 0},  {159, 128, 1, 0}, {238, 128, 127, 0},
      {255, 128, 127, 0}, {0, 128, -127, 0}, {128, 0, 0, 127}, {128, 255, 0, -127},
      {200, 60, 79, 75},  {1, 1, -89, 89},   {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int x = 99, y = 99;
    ovControlClampStick(static_cast<uint8_t>(c.rawX), static_cast<uint8_t>(c.rawY), &x, &y);
    EXPECT_EQ(x, c.x) << "raw (" << c.rawX << ", " << c.rawY << ")";
    EXPECT_EQ(y, c.y) << "raw (" << c.rawX << ", " << c.rawY << ")";
  }
}

TEST_F(ControlTest, ButtonsFollowThePadsButtonBytes) {
  plugAnalog(0);
  const uint16_t releasedFor = control(0, 6).currentDigitalTime;
  source_.pads[0].buttons = kPadCross;
  source_.pads[0].pressures[6] = 255;
  frame();
  const _RAW_DATA* raw = ovControlGetRawData(0);
  // The button bytes are active low: 0xBF is 0xFF with bit 6 cleared for cross. The digital mask
  // is active high, so the same press gives 0x0040.
  EXPECT_EQ(raw->buttonData[2], 0xFF);
  EXPECT_EQ(raw->buttonData[3], 0xBF);
  EXPECT_EQ(ovControlGetPhysicalPadDigitalBits(0), 0x0040u);
  const __CONTROL& cross = control(0, 6);
  EXPECT_EQ(cross.currentDigitalState, 1);
  EXPECT_EQ(cross.currentDigitalTime, 1);
  EXPECT_EQ(cross.previousDigitalState, 0);
  EXPECT_EQ(cross.previousDigitalTime, releasedFor) << "the reads it had been released for";
  EXPECT_GT(releasedFor, 90) << "released since the pads were opened";
  EXPECT_EQ(cross.analog, -1) << "full pressure, 255, in the signed field";
  frame();
  EXPECT_EQ(cross.currentDigitalTime, 2);
  EXPECT_EQ(ovControlGetPhysicalPadDigitalBits(8), 0u);
  EXPECT_EQ(ovControlGetPhysicalControlAnalogState(0, 20), 0);
}

// A button already held when the pads are opened again (a pad that stays
// settled, so the first read finds it readable) is pressed from that read on,
// not only after a release.
TEST_F(ControlTest, AButtonHeldWhenThePadsOpenIsPressed) {
  plugAnalog(0);
  source_.pads[0].buttons = kPadCross;
  source_.pads[0].pressures[6] = 255;
  frame();
  ASSERT_EQ(control(0, 6).currentDigitalState, 1);
  // The source keeps cross held down across the second opening, so no release is read in between.
  ovControlInit();
  frame();
  EXPECT_EQ(ovControlGetPhysicalPadDigitalBits(0), 0x0040u);
  EXPECT_EQ(control(0, 6).currentDigitalState, 1);
  EXPECT_EQ(control(0, 5).currentDigitalState, 0);
  source_.pads[0].buttons = 0;
  frame();
  EXPECT_EQ(control(0, 6).currentDigitalState, 0);
}

TEST_F(ControlTest, AStickOffCentreSetsItsBitAndAVirtualSlotOnIt) {
  plugAnalog(0);
  ovControlCreateVirtualPads(kGameSlots, 0, nullptr);
  // The pad mapping has to come first, because mapping a slot of an unmapped virtual pad is
  // ignored.
  ovControlMapVirtualPadToPhysicalPad(0, 0);
  ovControlMapSimpleVirtualControl(0, 14, kControlLeftX);
  source_.pads[0].lx = 255;
  frame();
  EXPECT_EQ(control(0, kControlLeftX).analog, 127);
  // The physical mask uses the control's own index, here bit 18, while the virtual mask uses the
  // slot the control was mapped to, bit 14.
  EXPECT_EQ(ovControlGetPhysicalPadDigitalBits(0), 0x40000u);
  EXPECT_EQ(ovControlGetVirtualPadDigitalBits(0), 1u << 14);
  EXPECT_EQ(ovControlGetVirtualControlAnalogState(0, 14), 127);
  source_.pads[0].lx = 0;  // the other way
  frame();
  // The bit tells only that the stick is off centre; the direction is in the analog value's sign.
  EXPECT_EQ(ovControlGetVirtualPadDigitalBits(0), 1u << 14);
  EXPECT_EQ(ovControlGetVirtualControlAnalogState(0, 14), -127);
  source_.pads[0].lx = 0x80;
  frame();
  EXPECT_EQ(ovControlGetVirtualPadDigitalBits(0), 0u);
}

TEST_F(ControlTest, OnlyPadsZeroAndFourConnectWithoutAMultitap) {
  for (int pad = 0; pad < kPadCount; ++pad) source_.plug(pad);
  frame();
  EXPECT_EQ(ovControlGetPhysicalPadConnectionBits(), 0x11u);
  EXPECT_EQ(ovControlUpdatePhysicalConnectionBits(), 0x11u);
  // The search goes on strictly above `previous`, so 0x11 after 0 gives 4 and after 4 gives -1. A
  // `previous` of 31 ends the search, and -1 does not start it from the beginning.
  struct Case {
    uint32_t mask;
    int previous;  // -2: FindFirst
    int result;
  } const cases[] = {
      {0x11, -2, 0}, {0x11, 0, 4},   {0x11, 4, -1}, {0x80000000u, 31, -1},
      {0, -2, -1},   {0x11, -1, -1}, {0, 0, -1},    {0x100, -2, -1},  // pad 8 is past the pad count
  };
  for (const Case& c : cases) {
    const int r =
        c.previous == -2 ? ovControlFindFirstPhysicalPad(c.mask) : ovControlFindNextPhysicalPad(c.mask, c.previous);
    EXPECT_EQ(r, c.result) << std::hex << c.mask << " after " << std::dec << c.previous;
  }
  mtapAttach(0, true);
  frame();
  frame();
  EXPECT_EQ(ovControlGetPhysicalPadConnectionBits(), 0x1Fu);
}

TEST_F(ControlTest, VirtualPadsMapSlotsOntoPhysicalControls) {
  HeapGuard guard;
  plugAnalog(0);
  ovControlCreateVirtualPads(kGameSlots, 0, nullptr);
  EXPECT_EQ(ovControlGetNumVirtualPads(), 8);
  EXPECT_EQ(ovControlGetNumVirtualControls(), kGameSlots);
  ovControlMapSimpleVirtualControl(0, 3, 6);  // unmapped: ignored
  EXPECT_EQ(ovControlGetVirtualControl(0, 3), ovControlGetDummyControl());
  ovControlMapVirtualPadToPhysicalPad(0, 0);
  ovControlMapSimpleVirtualControl(0, 0, 8);  // select
  ovControlMapSimpleVirtualControl(0, 1, 6);  // cross
  ovControlMapSimpleVirtualControl(0, 14, kControlLeftX);
  ovControlMapSimpleVirtualControl(0, kGameSlots, 6);  // out of range: ignored
  // The slot points at the physical control's own record, so a pad read updates both views at
  // once.
  EXPECT_EQ(ovControlGetVirtualControl(0, 14), &control(0, kControlLeftX));
  source_.pads[0].buttons = kPadSelect | kPadCross;
  source_.pads[0].pressures[6] = 100;
  frame();
  EXPECT_EQ(ovControlGetVirtualPadDigitalBits(0), 0x3u);
  EXPECT_EQ(ovControlGetVirtualControlAnalogState(0, 0), 0) << "select has no analog state";
  EXPECT_EQ(ovControlGetVirtualControlAnalogState(0, 1), 100);
  EXPECT_EQ(ovControlGetIsVirtualPadConnected(0), 1);
  EXPECT_EQ(ovControlGetIsVirtualPadConnected(1), 0) << "unmapped";
  EXPECT_EQ(ovControlGetVirtualPadMapping(1), -1);
  EXPECT_EQ(ovControlGetVirtualPadDigitalBits(1), 0u);

  ovControlMapVirtualPadToPhysicalPad(4, 0);  // remapped: every slot back on the dummy
  for (int s = 0; s < kGameSlots; ++s) EXPECT_EQ(ovControlGetVirtualControl(0, s), ovControlGetDummyControl());
  frame();
  EXPECT_EQ(ovControlGetVirtualPadDigitalBits(0), 0u);
  EXPECT_EQ(ovControlGetIsVirtualPadConnected(0), 0) << "pad 4 is not plugged in";
  ovControlDestroyVirtualPads();
  EXPECT_EQ(ovControlGetVirtualPadDigitalBits(0), 0u);
}

TEST_F(ControlTest, APadIsSetUpOnceAfterItSettlesAndAgainAfterReplugging) {
  std::vector<std::string> log;
  padSetLogSink([](const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); },
                &log);
  // Returns the lines logged with pad 0's numbers since the last call and empties the log, so each
  // comparison covers only the frames run in between.
  auto pad0 = [&log] {
    std::vector<std::string> out;
    for (const std::string& l : log)
      if (l.rfind("pad ", 0) == 0 && l.find(" 0 0 ") != std::string::npos) out.push_back(l);
    log.clear();
    return out;
  };
  source_.plug(0);
  source_.pads[0].lx = 255;
  source_.pads[0].buttons = kPadCross;
  source_.pads[0].pressures[6] = 255;
  frame();
  EXPECT_EQ(pad0(), (std::vector<std::string>{"pad getstate 0 0 2", "pad infomode 0 0 1 -1 4", "pad read 0 0 1"}))
      << "found: read, no set-up";
  EXPECT_EQ(control(0, kControlLeftX).analog, 0) << "not analog yet";
  frame();
  // With the state now 6, the set-up runs in a fixed order: query the modes, select the main mode,
  // align the actuators, enter pressure mode. The state is read again after each of these
  // requests, and the pad read comes last, so this same frame already delivers stick and pressure
  // values.
  EXPECT_EQ(pad0(),
            (std::vector<std::string>{"pad getstate 0 0 6", "pad infomode 0 0 1 -1 4", "pad infomode 0 0 4 -1 2",
                                      "pad infomode 0 0 4 0 4", "pad infomode 0 0 4 1 7", "pad setmainmode 0 0 1 0 1",
                                      "pad getstate 0 0 6", "pad infoact 0 0 -1 0 2", "pad setactalign 0 0 1",
                                      "pad getstate 0 0 6", "pad infopressmode 0 0 1", "pad enterpressmode 0 0 1",
                                      "pad getstate 0 0 6", "pad read 0 0 1"}));
  EXPECT_EQ(control(0, kControlLeftX).analog, 127);
  EXPECT_EQ(control(0, 6).analog, -1);
  frame();
  EXPECT_EQ(pad0(), (std::vector<std::string>{"pad getstate 0 0 6", "pad read 0 0 1"})) << "set up once";

  source_.unplug(0);
  frame();
  const _RAW_DATA* raw = ovControlGetRawData(0);
  // These flags have to be cleared on unplugging, or the next pad would be taken for one already
  // set up.
  EXPECT_EQ(raw->isAnalog | raw->isModeSet | raw->isActuatorSet | raw->isPressureSet, 0);
  EXPECT_EQ(control(0, kControlLeftX).analog, 0);
  EXPECT_EQ(control(0, 6).analog, 0);
  EXPECT_EQ(ovControlGetPhysicalPadDigitalBits(0), 0u);
  EXPECT_EQ(ovControlGetPhysicalPadConnectionBits(), 0u);
  // Drops the unplugged frame's lines, which pad0() has not consumed, so setUp holds only the new
  // pad's.
  log.clear();

  source_.plug(0, false, false);  // a digital pad this time
  source_.pads[0].lx = 255;
  frame();
  frame();
  const auto setUp = pad0();
  EXPECT_NE(std::find(setUp.begin(), setUp.end(), "pad setmainmode 0 0 0 0 1"), setUp.end()) << "set up again";
  EXPECT_EQ(raw->isAnalog, 0);
  EXPECT_EQ(control(0, kControlLeftX).analog, 0) << "a digital pad has no sticks";
  EXPECT_EQ(ovControlGetPhysicalPadDigitalBits(0), 0u);
}

// Pads 0 and 4's 32-byte records after each of `frames` frames, the pads freshly opened.
std::vector<std::array<uint8_t, 64>> runFrames(int frames) {
  // Opening the pads again gives both runs the same start. Each record is copied after the read
  // and before the blank, pad 0 in bytes 0 to 31 and pad 4 in bytes 32 to 63.
  ovControlInit();
  std::vector<std::array<uint8_t, 64>> records;
  for (int f = 0; f < frames; ++f) {
    ovControlMaintenance();
    std::array<uint8_t, 64> r;
    std::copy_n(ovControlGetRawData(0)->buttonData, 32, r.begin());
    std::copy_n(ovControlGetRawData(4)->buttonData, 32, r.begin() + 32);
    records.push_back(r);
    kernelVblankPump();
  }
  return records;
}

// Shifts a source in time, so a script written for blank 0 plays from `start`.
class ShiftedSource : public PadSource {
 public:
  ShiftedSource(PadSource* inner, uint64_t start) : inner_(inner), start_(start) {}
  PadSample sample(uint64_t vblank, int pad) override {
    // Earlier blanks get an empty sample, since the unsigned subtraction would wrap to a huge
    // number. With start_ at 500, blank 595 plays the script's blank 95.
    return vblank < start_ ? PadSample{} : inner_->sample(vblank - start_, pad);
  }

 private:
  PadSource* inner_;
  uint64_t start_;
};

TEST(ControlRecording, ARecordedRunReplaysIdenticalRecordsAtEveryRead) {
  DriverDisc drivers;
  ScriptedPadSource script;
  ASSERT_TRUE(
      script.parse("0 0 plug\n"
                   "95 0 press cross r1\n"
                   "100 0 lstick 200 60\n"
                   "104 4 plug digital\n"
                   "110 0 pressure r1 40\n"
                   "120 4 press start\n"
                   "130 0 release cross\n"
                   "140 0 unplug\n"
                   "150 0 plug nopressure\n"
                   "160 0 rstick 1 1\n",
                   "s.txt", nullptr));
  const std::string path = testing::TempDir() + "control_recording_test.txt";
  HostString error;
  ShiftedSource shifted(&script, kernelVblankCount());
  RecordingPadSource recorder;
  ASSERT_TRUE(recorder.open(path.c_str(), &shifted, &error));
  padSetSource(&recorder);
  const uint64_t recordedFrom = kernelVblankCount();
  const auto recorded = runFrames(120);
  ASSERT_TRUE(recorder.close(&error));

  ScriptedPadSource replay;
  ASSERT_TRUE(replay.load(path.c_str(), &error)) << error.c_str();
  // The recording holds the blanks it saw; play it from the same point of the run.
  class Rebased : public PadSource {
   public:
    Rebased(PadSource* inner, uint64_t from, uint64_t to) : inner_(inner), from_(from), to_(to) {}
    // Maps the start of the second run onto the start of the first: with from_ 1000 and to_ 1400,
    // blank 1405 asks for recorded blank 1005.
    PadSample sample(uint64_t v, int pad) override { return inner_->sample(v - to_ + from_, pad); }
    PadSource* inner_;
    uint64_t from_, to_;
  } rebased(&replay, recordedFrom, kernelVblankCount());
  padSetSource(&rebased);
  const auto replayed = runFrames(120);
  // The sources are locals and this test has no fixture, so the pad layer must let go of them
  // here.
  padSetSource(nullptr);
  ASSERT_EQ(recorded.size(), replayed.size());
  for (size_t i = 0; i < recorded.size(); ++i) EXPECT_EQ(recorded[i], replayed[i]) << "frame " << i;
  EXPECT_NE(recorded.front(), recorded.back()) << "the script changed something";
  std::remove(path.c_str());
}

}  // namespace
