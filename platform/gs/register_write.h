// What a general register write does: the value stored, and the console's
// side effects (registers.h lists them).
#pragma once

#include <cstdint>

// A register write with its side effects (the A+D path and every packed form end here).
void gsRegisterWrite(uint32_t address, uint64_t value);
