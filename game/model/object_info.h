// `_Info`: the 16-byte physical-object record of an object type, stored in
// the data files (docs/formats.md, "Object type records") and pointed at by
// an object description. Friction and elasticity go to the type's rigid
// bodies, massInKg to its collision primitives.
#pragma once

#include <cstdint>

struct _Info {
  uint8_t objNum;      // as stored
  uint8_t objType;     // object kind; 29 has a collision group of its own
  uint8_t hitSoundId;  // the collision sound's id
  uint8_t ambSoundId;  // the ambient sound's id
  float friction;
  float elasticity;  // restitution
  uint16_t massInKg;
  uint8_t numberOf;  // as stored
  uint8_t flags;     // as stored
};
static_assert(sizeof(_Info) == 16, "the object type record is 16 bytes");
