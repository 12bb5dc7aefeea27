/*
 * Sets up the shared virtual pads once, maps buttons for one pad, and turns each poll into a call
 * on the derived class. The static _initialized guards the shared set-up, which must precede
 * mapping because the mapping is made on virtual pads.
 */
#include "game/model/controller.h"

#include "engine/input/control.h"

int32_t CController::_initialized = 0;

namespace {

constexpr int kVirtualControls = 21;
constexpr int kTableControls = 20;

// Physical control of each virtual control 0-19, per configuration 0-3.
constexpr int kButtonTables[4][kTableControls] = {
    {12, 14, 15, 13, 2, 0, 3, 1, 6, 4, 7, 5, 8, 11, 18, 19, 16, 17, 9, 10},
    {12, 14, 15, 13, 2, 0, 3, 1, 5, 7, 6, 4, 8, 11, 18, 19, 16, 17, 9, 10},
    {12, 14, 15, 13, 2, 0, 7, 1, 6, 3, 5, 4, 8, 11, 18, 19, 16, 17, 9, 10},
    {12, 14, 15, 13, 0, 6, 1, 7, 3, 5, 2, 4, 8, 11, 18, 19, 16, 17, 9, 10},
};
constexpr unsigned int kMenuConfiguration = 99;
constexpr int kMenuVirtualControl = 20, kMenuPhysicalControl = 6;
constexpr int kFirstStick = 14;

}  // namespace

CController::CController(unsigned int padNumber, unsigned int configuration)
    : _padNumber(static_cast<int32_t>(padNumber)), _activeObject(0) {
  if (_initialized == 0) {
    ovControlCreateVirtualPads(kVirtualControls, 0, nullptr);
    ovControlUpdatePhysicalConnectionBits();
    const uint32_t connected = ovControlGetPhysicalPadConnectionBits();
    const int first = ovControlFindFirstPhysicalPad(connected);
    // Searches for a second pad only after a first was found; -1 stands for none and skips the
    // binding.
    const int second = first >= 0 ? ovControlFindNextPhysicalPad(connected, first) : -1;
    if (first >= 0) ovControlMapVirtualPadToPhysicalPad(first, 0);
    if (second >= 0) ovControlMapVirtualPadToPhysicalPad(second, 1);
    _initialized = 1;
  }
  mapControllers(configuration);
  // Current and previous states start equal at 0, so neither holds stale input.
  _currentDigitalData = _previousDigitalData = 0;
  for (int i = 0; i < 4; ++i) _currentAnalogData[i] = _previousAnalogData[i] = 0;
}

CController::~CController() {
  ovControlDestroyVirtualPads();
  // Lets the next controller constructed create and bind the virtual pads again.
  _initialized = 0;
}

void CController::mapControllers(unsigned int configuration) {
  // Refreshed first, since the connection test below decides whether anything is mapped.
  ovControlUpdateVirtualConnectionBits();
  if (!ovControlGetIsVirtualPadConnected(_padNumber)) return;
  if (configuration == kMenuConfiguration) {
    ovControlMapSimpleVirtualControl(_padNumber, kMenuVirtualControl, kMenuPhysicalControl);
    return;
  }
  // The controller screen offers eight configurations over four tables; the
  // four without a table of their own play as the first.
  if (configuration >= 4 && configuration <= 7) configuration = 0;
  // Keeps the index within the four tables: 5 has already become 0, while 8 stops here and leaves
  // the mapping unchanged.
  if (configuration > 3) return;
  for (int v = 0; v < kTableControls; ++v)
    ovControlMapSimpleVirtualControl(_padNumber, v, kButtonTables[configuration][v]);
}

void CController::ProcessInput(std::vector<CPacket>& packets) {
  ovControlMaintenance();
  const uint32_t digital = ovControlGetVirtualPadDigitalBits(_padNumber);
  int analog[4];
  for (int i = 0; i < 4; ++i) {
    // The cast to int8_t restores the sign: a raw 255 becomes -1 and 128 becomes -128. The four
    // sticks are virtual controls 14 to 17.
    analog[i] = static_cast<int8_t>(ovControlGetVirtualControlAnalogState(_padNumber, kFirstStick + i));
  }
  PadActionToInputActions(digital, analog, packets);
}
