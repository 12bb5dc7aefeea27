// Phys::CXImplicitPrimitive (see cx_implicit_primitive.h).
#include "physics/collide/shapes/cx_implicit_primitive.h"

namespace Phys {

CXImplicitPrimitive::~CXImplicitPrimitive() { notifyDependants(GOING_AWAY); }

}  // namespace Phys
