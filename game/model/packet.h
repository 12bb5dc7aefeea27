// CPacket: one input record for one game object, named by its object id.
// Producers (controllers, the computer riders) append packets to the race's
// list; CModel::processPackets gives each PKT_ACTION packet to the doAction
// of the object it names. `_action` and `_parms` mean what the receiver says
// (for a bike, its action bits and the controller's ten analog bytes).
#pragma once

#include <cstdint>

class CPacket {
 public:
  enum PacketType : int32_t {
    PKT_INVALID = 0,
    PKT_ACTION = 1,
    PKT_ACK = 2,
    PKT_NACK = 3,
    PKT_UPDATE = 4,
    PKT_LAST = 5
  };

  // Takes the next id and the engine clock; copies ten parameter bytes (none: zeros).
  CPacket(int affectedObject, PacketType type, int action, const unsigned char* parms);
  // The first parameter byte is `parm`, the other nine 0.
  CPacket(int affectedObject, PacketType type, int action, unsigned char parm);

  uint32_t _packetID;
  float _timestamp;  // s, engine clock
  int32_t _affectedObject;
  PacketType _type;
  int32_t _action;
  uint8_t _parms[10];

  static uint32_t next_id;  // never reset; wraps after 2^32 packets
};
static_assert(sizeof(CPacket) == 32, "a packet is 32 bytes");
