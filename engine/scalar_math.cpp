/*
 * Supplies the math start-up call, whose body does nothing.
 */
#include "engine/scalar_math.h"

void x_InitMATH() {}
