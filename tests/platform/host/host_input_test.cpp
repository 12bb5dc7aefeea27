/*
 * Feeds key, button and axis events into a HostInput and checks the pad frames that come out. The
 * keyboard tests read pad 0 with no controller attached, the controller tests convert a
 * ControllerState directly, and the last group attaches and detaches controllers by id to see
 * which pad they land on and how pad 0 merges two sources. In a frame, sticks rest at 128, and the
 * pressure array is indexed by the button's bit number.
 */
#include "platform/host/host_input.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/input/control_pads.h"

namespace {

// Turns a one-bit mask into an index for the pressure array: 0x40 gives 6. The mask must not be
// zero, since no shift of zero ever yields 1.
int bitIndex(uint16_t bit) {
  int i = 0;
  while ((bit >> i) != 1u) ++i;
  return i;
}

// Builds a fresh HostInput on each call, so no key carries over from one case to the next and pad
// 0 shows the keyboard alone.
HostPadFrame keyboard(std::initializer_list<HostKey> held) {
  HostInput input;
  for (HostKey k : held) hostInputKey(&input, k, true);
  return hostInputPadFrame(input, 0);
}

TEST(HostKeyboard, StickKeysDriveTheLeftStickToItsEnds) {
  struct Case {
    std::initializer_list<HostKey> keys;
    uint8_t rawX, rawY;
    int engineX, engineY;
  } const cases[] = {
      {{kKeyW}, 128, 1, 0, 127},
      {{kKeyW, kKeyA}, 1, 1, -89, 89},
      {{kKeyW, kKeyD}, 255, 1, 89, 89},
      {{kKeyA, kKeyD}, 128, 128, 0, 0},
      {{}, 128, 128, 0, 0},
  };
  for (const Case& c : cases) {
    const HostPadFrame f = keyboard(c.keys);
    EXPECT_EQ(f.lx, c.rawX);
    EXPECT_EQ(f.ly, c.rawY);
    EXPECT_EQ(f.rx, 128);
    EXPECT_EQ(f.ry, 128);
    int x = 0, y = 0;
    ovControlClampStick(f.lx, f.ly, &x, &y);
    EXPECT_EQ(x, c.engineX) << "raw " << int(c.rawX) << ", " << int(c.rawY);
    EXPECT_EQ(y, c.engineY) << "raw " << int(c.rawX) << ", " << int(c.rawY);
  }
  const HostPadFrame right = keyboard({kKeyK, kKeyJ});
  EXPECT_EQ(right.rx, 1);
  EXPECT_EQ(right.ry, 255);
  EXPECT_EQ(right.buttons, 0) << "stick keys press no button";
}

TEST(HostKeyboard, EveryKeyOfTheTablePressesItsButtonFully) {
  struct Case {
    HostKey key;
    uint16_t button;
  } const cases[] = {
      {kKeyUp, kHostPadUp},        {kKeyRight, kHostPadRight},
      {kKeyDown, kHostPadDown},    {kKeyLeft, kHostPadLeft},
      {kKeyX, kHostPadCross},      {kKeySpace, kHostPadCross},
      {kKeyC, kHostPadCircle},     {kKeyO, kHostPadCircle},
      {kKeyZ, kHostPadSquare},     {kKeyV, kHostPadTriangle},
      {kKeyBackspace, kHostPadTriangle},
      {kKeyQ, kHostPadL1},         {kKeyE, kHostPadR1},
      {kKey1, kHostPadL2},         {kKey3, kHostPadR2},
      {kKeyF, kHostPadL3},         {kKeyH, kHostPadR3},
      {kKeyReturn, kHostPadStart}, {kKeyTab, kHostPadSelect},
  };
  for (const Case& c : cases) {
    const HostPadFrame f = keyboard({c.key});
    EXPECT_TRUE(f.connected);
    // The whole button word is compared, so a key that pressed a second button as well would fail.
    EXPECT_EQ(f.buttons, c.button) << "key " << c.key;
    // Select, L3, R3 and Start are plain switches: their bit is set but their pressure stays 0.
    const bool hasPressure = (c.button & (kHostPadSelect | kHostPadL3 | kHostPadR3 | kHostPadStart)) == 0;
    EXPECT_EQ(f.pressure[bitIndex(c.button)], hasPressure ? 255 : 0) << "key " << c.key;
  }
}

// The menus name the pad's buttons: "(X) to create files, (O) to not create", "X to create/load, O to
// delete". On the keyboard the keys of those letters press those buttons.
TEST(HostKeyboard, TheLettersTheMenusNamePressThoseButtons) {
  EXPECT_EQ(keyboard({kKeyX}).buttons, kHostPadCross);
  EXPECT_EQ(keyboard({kKeyO}).buttons, kHostPadCircle);
  EXPECT_EQ(keyboard({kKeyO, kKeyC}).buttons, kHostPadCircle) << "both circle keys: one button";
}

TEST(HostKeyboard, LosingFocusReleasesEveryKey) {
  HostInput input;
  hostInputKey(&input, kKeyX, true);
  hostInputKey(&input, kKeyW, true);
  hostInputReleaseKeys(&input);
  // X covers the buttons and W the stick. Had W stayed held, ly would still read 1.
  const HostPadFrame f = hostInputPadFrame(input, 0);
  EXPECT_TRUE(f.connected) << "pad 0 stays plugged in";
  EXPECT_EQ(f.buttons, 0);
  EXPECT_EQ(f.ly, 128);
}

TEST(HostController, AxesMapIntoOneTo255) {
  struct Case {
    int16_t value;
    uint8_t raw;
  } const cases[] = {{-32768, 1}, {-1, 127}, {0, 128}, {1, 128}, {32767, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(hostAxisRaw(c.value), c.raw) << c.value;
    ControllerState s;
    // Only one axis of each stick is set, so swapped sticks or an inverted Y would show.
    s.axes[kCtlLeftY] = c.value;
    s.axes[kCtlRightX] = c.value;
    const HostPadFrame f = hostControllerPad(s);
    EXPECT_EQ(f.ly, c.raw) << "Y as given, down positive";
    EXPECT_EQ(f.rx, c.raw);
  }
}

TEST(HostController, TriggersPressFrom8192WithPressureFromTheirValue) {
  struct Case {
    int16_t value;
    bool down;
    uint8_t pressure;
  } const cases[] = {{0, false, 0}, {8191, false, 63}, {8192, true, 64}, {32767, true, 255}};
  for (const Case& c : cases) {
    ControllerState s;
    s.axes[kCtlTriggerRight] = c.value;
    s.axes[kCtlTriggerLeft] = c.value;
    const HostPadFrame f = hostControllerPad(s);
    EXPECT_EQ((f.buttons & kHostPadR2) != 0, c.down) << c.value;
    EXPECT_EQ((f.buttons & kHostPadL2) != 0, c.down) << c.value;
    EXPECT_EQ(f.pressure[bitIndex(kHostPadR2)], c.pressure) << c.value;
    EXPECT_EQ(f.pressure[bitIndex(kHostPadL2)], c.pressure) << c.value;
  }
}

TEST(HostController, ButtonsMapToThePadsBits) {
  // Bits are written as numbers, not as kHostPad names, which pins the layout of the word itself.
  // Bits 0 and 1 are absent because L2 and R2 come from the trigger axes.
  struct Case {
    int button;
    int bit;  // -1: no pad bit
  } const cases[] = {
      {kCtlA, 6},
      {kCtlB, 5},
      {kCtlX, 7},
      {kCtlY, 4},
      {kCtlLeftShoulder, 2},
      {kCtlRightShoulder, 3},
      {kCtlBack, 8},
      {kCtlStart, 11},
      {kCtlLeftStick, 9},
      {kCtlRightStick, 10},
      {kCtlDpadUp, 12},
      {kCtlDpadRight, 13},
      {kCtlDpadDown, 14},
      {kCtlDpadLeft, 15},
      {kCtlGuide, -1},
  };
  for (const Case& c : cases) {
    ControllerState s;
    s.buttons[c.button] = true;
    const HostPadFrame f = hostControllerPad(s);
    if (c.bit < 0) {
      EXPECT_EQ(f.buttons, 0) << "button " << c.button;
      // Skips the checks below, where a bit of -1 would be an invalid shift and array index.
      continue;
    }
    EXPECT_EQ(f.buttons, 1u << c.bit) << "button " << c.button;
    // Bits 8 to 11 are Back, the two stick clicks and Start, the same four without pressure as on
    // the keyboard.
    const bool hasPressure = c.bit < 8 || c.bit >= 12;
    EXPECT_EQ(f.pressure[c.bit], hasPressure ? 255 : 0) << "button " << c.button;
  }
}

TEST(HostPlaces, TheFirstControllerJoinsTheKeyboardOnPadZero) {
  HostInput input;
  // hostInputAttach returns the pad the controller was given: 0 for the first and 4 for the
  // second. -1 means attached but waiting for a pad, and -2 means not taken at all.
  ASSERT_EQ(hostInputAttach(&input, 7), 0);
  // The controller pushes fully left while D pushes fully right, so lx shows which source won.
  // Buttons are merged instead: A gives Cross and C gives Circle.
  hostInputAxis(&input, 7, kCtlLeftX, -32768);
  hostInputButton(&input, 7, kCtlA, true);
  hostInputKey(&input, kKeyD, true);
  hostInputKey(&input, kKeyC, true);
  HostPadFrame f = hostInputPadFrame(input, 0);
  EXPECT_EQ(f.lx, 255) << "the keyboard's stick while one of its keys is held";
  EXPECT_EQ(f.buttons, kHostPadCross | kHostPadCircle);
  // C is still held here, but it is not a stick key, so it does not keep the controller's stick
  // out.
  hostInputKey(&input, kKeyD, false);
  f = hostInputPadFrame(input, 0);
  EXPECT_EQ(f.lx, 1) << "then the controller's";

  // The larger pressure of the two.
  hostInputAxis(&input, 7, kCtlTriggerLeft, 12800);
  EXPECT_EQ(hostInputPadFrame(input, 0).pressure[0], 100);
  hostInputKey(&input, kKey1, true);
  EXPECT_EQ(hostInputPadFrame(input, 0).pressure[0], 255);
}

TEST(HostPlaces, PlacesAreKeptAndFreedOnesGoToTheNextController) {
  HostInput input;
  EXPECT_EQ(hostInputAttach(&input, 10), 0);
  EXPECT_EQ(hostInputAttach(&input, 11), 4);
  EXPECT_EQ(hostInputAttach(&input, 12), -1) << "a third waits";
  EXPECT_FALSE(hostInputPadFrame(input, 1).connected);
  // Freeing a pad hands it to the waiting controller at once, with no new attach call. A
  // controller that already has a pad keeps it, so pad 0 stays free for the next arrival.
  hostInputDetach(&input, 11);
  EXPECT_EQ(hostInputPadOf(input, 12), 4) << "the waiting one takes the freed place";
  hostInputDetach(&input, 10);
  EXPECT_EQ(hostInputPadOf(input, 12), 4) << "pad 4 never moves to 0";
  EXPECT_TRUE(hostInputPadFrame(input, 0).connected) << "the keyboard keeps pad 0";
  EXPECT_EQ(hostInputAttach(&input, 13), 0);
  // Nobody is waiting now, so pad 4 disconnects. Pad 0 would stay connected in the same situation
  // because of the keyboard.
  hostInputDetach(&input, 12);
  EXPECT_FALSE(hostInputPadFrame(input, 4).connected);
  hostInputButton(&input, 12, kCtlA, true);  // a controller no longer attached: ignored
  EXPECT_EQ(hostInputPadFrame(input, 0).buttons, 0);

  // Controller 13 is still attached, so this many new ids are enough to fill the table. Waiting
  // controllers take up entries too, although they have no pad.
  for (int id = 100; id < 100 + kHostMaxControllers; ++id) hostInputAttach(&input, id);
  EXPECT_EQ(hostInputAttach(&input, 999), -2) << "a full table ignores more";
}

TEST(HostPlaces, OnlyPadsZeroAndFourEverConnect) {
  HostInput input;
  hostInputAttach(&input, 1);
  hostInputAttach(&input, 2);
  for (int pad = 0; pad < kHostPadCount; ++pad)
    EXPECT_EQ(hostInputPadFrame(input, pad).connected, pad == 0 || pad == 4) << pad;
  // Pad numbers that name no connected pad, even a negative one, must give an unconnected frame.
  EXPECT_FALSE(hostInputPadFrame(input, -1).connected);
  EXPECT_FALSE(hostInputPadFrame(input, 8).connected);
}

}  // namespace
