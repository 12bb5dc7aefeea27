// Phys::HeightField (see height_field.h).
#include "physics/collide/shapes/height_field.h"

namespace Phys {

HeightField::~HeightField() { notifyDependants(GOING_AWAY); }

}  // namespace Phys
