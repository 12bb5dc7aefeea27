// CController: the base of every pad-driven input source of a race. The first
// controller creates the engine's 21-control virtual pads and binds the first
// two connected physical pads to virtual pads 0 and 1; each controller maps
// its virtual pad under a button configuration; ProcessInput polls the pads
// and hands the digital word and the four stick values (virtual controls
// 14-17, -128 to 127) to the derived class, which appends packets.
// Destroying any controller destroys the virtual pads of all.
//
// Configurations 0-3 are the button tables below; 4-7 (offered by the
// controller screen beyond the four tables) map as 0; 99 maps only virtual
// control 20 to physical control 6; any other number maps nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "game/model/packet.h"

class CController {
 public:
  CController(unsigned int padNumber, unsigned int configuration);
  virtual void PadActionToInputActions(unsigned int digital, int* analog, std::vector<CPacket>& packets) = 0;
  virtual ~CController() = 0;

  void mapControllers(unsigned int configuration);
  void ProcessInput(std::vector<CPacket>& packets);

  int32_t _padNumber;
  int32_t _activeObject;
  uint32_t _currentDigitalData;
  uint32_t _previousDigitalData;
  int32_t _currentAnalogData[4];
  int32_t _previousAnalogData[4];

  static int32_t _initialized;
};
