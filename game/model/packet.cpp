/*
 * Stamps each packet with the next id and the current engine time, then fills its ten parameter
 * bytes.
 */
#include "game/model/packet.h"

#include <cstring>

#include "engine/base/clock.h"

uint32_t CPacket::next_id = 0;

CPacket::CPacket(int affectedObject, PacketType type, int action, const unsigned char* parms)
    : _packetID(next_id++), _timestamp(x_GetTime()), _affectedObject(affectedObject), _type(type), _action(action) {
  if (parms != nullptr) {
    // Ten bytes are read whatever the action uses, so parms must point at that many.
    std::memcpy(_parms, parms, sizeof _parms);
  } else {
    std::memset(_parms, 0, sizeof _parms);
  }
}

CPacket::CPacket(int affectedObject, PacketType type, int action, unsigned char parm)
    : CPacket(affectedObject, type, action, static_cast<const unsigned char*>(nullptr)) {
  _parms[0] = parm;
}
