// Phys::EntityType: the kind of entity a collection holds. Collections of type
// RIGIDBODY hold rigid bodies only.
#pragma once

#include <cstdint>

namespace Phys {

enum EntityType : int32_t { UNKNOWN = 0, RIGIDBODY = 1, HEIGHTFIELD = 2, OVERRUN = 3 };

}  // namespace Phys
