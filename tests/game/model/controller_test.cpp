/*
 * Drives CController from a simulated pad and checks the digital word, the stick values and the
 * virtual pad tables that come out. A test plugs a pad into source_, lets frames pass so the
 * control layer takes it in, then builds a RecordingController, whose override keeps what
 * ProcessInput hands on. Virtual pads are shared by all controllers: the first one makes them, and
 * CController::_initialized tells whether they exist.
 */
#include "game/model/controller.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "driver_disc.h"
#include "engine/input/control.h"
#include "platform/kernel/vblank.h"
#include "platform/pad/libpad.h"
#include "platform/pad/pad_source.h"

namespace {

// Records what ProcessInput hands on.
class RecordingController : public CController {
 public:
  RecordingController(unsigned int pad, unsigned int configuration) : CController(pad, configuration) {}
  ~RecordingController() override = default;
  void PadActionToInputActions(unsigned int digital, int* analog, std::vector<CPacket>& packets) override {
    // The current word moves to the previous one before it is overwritten; the other way round
    // both would hold the new word.
    _previousDigitalData = _currentDigitalData;
    _currentDigitalData = digital;
    for (int i = 0; i < 4; ++i) _currentAnalogData[i] = analog[i];
    packets.emplace_back(_activeObject, CPacket::PKT_ACTION, static_cast<int>(digital), static_cast<unsigned char>(0));
  }
};

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    padSetSource(&source_);
    ovControlInit();
  }
  void TearDown() override {
    // source_ is a member of the fixture, so the pad layer lets go of it before it is destroyed.
    // Clearing _initialized makes the next test's first controller build its virtual pads again.
    padSetSource(nullptr);
    ovControlDestroyVirtualPads();
    CController::_initialized = 0;
  }
  void frame() {
    ovControlMaintenance();
    kernelVblankPump();
  }
  // Runs two rounds of maintenance and vblank after plugging in, so callers can read the pad
  // straight away.
  void plug(int pad) {
    source_.plug(pad);
    frame();
    frame();
  }
  void pressCross(bool down) {
    // The button bit and its pressure, at index 6, change together so that the pad reports one
    // consistent state.
    source_.pads[0].buttons = down ? kPadCross : 0;
    source_.pads[0].pressures[6] = down ? 255 : 0;
  }
  // The override adds one packet per call, so a size of 1 shows that ProcessInput handed the input
  // on exactly once. The word returned is the one the override stored.
  uint32_t read(CController& c) {
    std::vector<CPacket> packets;
    c.ProcessInput(packets);
    EXPECT_EQ(packets.size(), 1u);
    return c._currentDigitalData;
  }
  // Physical controls of all pads lie in one flat array, pad after pad, so control 2 of pad 1 is
  // at kControlNumPhysicalControls + 2.
  const __CONTROL* physical(int pad, int control) {
    return &ovControlGetPhysicalPadAddress()[pad * kControlNumPhysicalControls + control];
  }

  DriverDisc drivers_;
  ManualPadSource source_;
};

TEST_F(ControllerTest, CrossUnderEachConfiguration) {
  plug(0);
  struct Case {
    unsigned int configuration;
    uint32_t word;
  } const cases[] = {{0, 0x100}, {1, 0x400}, {2, 0x100}, {3, 0x20},      {4, 0x100},
                     {5, 0x100}, {6, 0x100}, {7, 0x100}, {99, 0x100000}, {8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "configuration " << c.configuration);
    // The controller dies at the end of each turn and takes the virtual pads with it, so the next
    // configuration starts from newly made ones. Configuration 8 binds cross to nothing and reads
    // 0.
    RecordingController controller(0, c.configuration);
    EXPECT_EQ(CController::_initialized, 1);
    pressCross(true);
    EXPECT_EQ(read(controller), c.word);
    pressCross(false);
    EXPECT_EQ(read(controller), 0u);
  }
  EXPECT_EQ(CController::_initialized, 0) << "the last controller took the virtual pads with it";
}

TEST_F(ControllerTest, SticksArriveAsSignedValues) {
  plug(0);
  RecordingController controller(0, 0);
  struct Case {
    uint8_t lx, ly, rx, ry;
    std::array<int, 4> values;
  } const cases[] = {
      {255, 128, 128, 128, {127, 0, 0, 0}},
      {0, 128, 128, 128, {-127, 0, 0, 0}},
      {128, 128, 128, 128, {0, 0, 0, 0}},
  };
  // The range is symmetric about the centre 128: 255 gives 127, and 0 gives -127 rather than -128.
  for (const Case& c : cases) {
    source_.pads[0].lx = c.lx;
    source_.pads[0].ly = c.ly;
    source_.pads[0].rx = c.rx;
    source_.pads[0].ry = c.ry;
    const uint32_t word = read(controller);
    const std::array<int, 4> got = {controller._currentAnalogData[0], controller._currentAnalogData[1],
                                    controller._currentAnalogData[2], controller._currentAnalogData[3]};
    EXPECT_EQ(got, c.values) << "lstick " << int{c.lx} << " " << int{c.ly};
    // Bit 14 follows the left stick's x value, so it is set at 127 and -127 and clear at 0.
    EXPECT_EQ((word >> 14) & 1u, c.values[0] != 0 ? 1u : 0u) << "a stick off centre counts as pressed";
  }
}

TEST_F(ControllerTest, TablesPutVirtualControlsOnTheirButtons) {
  plug(0);
  struct Case {
    unsigned int configuration;
    int slot, control;
  } const cases[] = {{3, 4, 0}, {3, 10, 2}, {2, 6, 7}, {0, 14, 18}, {1, 17, 17}, {5, 8, 6}};
  for (const Case& c : cases) {
    RecordingController controller(0, c.configuration);
    // Compares addresses, not values: under configuration 3, virtual control 4 must point at
    // physical control 0 itself.
    EXPECT_EQ(ovControlGetVirtualControl(0, c.slot), physical(0, c.control))
        << "configuration " << c.configuration << ", virtual control " << c.slot;
  }
}

TEST_F(ControllerTest, TheFirstControllerMakesThePadsForAll) {
  plug(0);
  RecordingController first(0, 0);
  EXPECT_EQ(ovControlGetNumVirtualControls(), 21);
  EXPECT_EQ(ovControlGetVirtualPadMapping(0), 0);
  EXPECT_EQ(ovControlGetVirtualPadMapping(1), -1) << "only one physical pad";
  const __CONTROL* mapped = ovControlGetVirtualControl(0, 8);
  RecordingController second(1, 0);  // does not make the pads again, so pad 0 keeps its mapping
  EXPECT_EQ(ovControlGetVirtualControl(0, 8), mapped);
  EXPECT_EQ(ovControlGetVirtualControl(1, 8), ovControlGetDummyControl()) << "an unbound pad maps nothing";
  pressCross(true);
  EXPECT_EQ(read(second), 0u);
  EXPECT_EQ(read(first), 0x100u);
}

}  // namespace
