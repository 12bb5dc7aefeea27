// What the host's C library allocator holds for the program: the bytes in
// use, as the soak log reports them beside the engine heap's figures. The
// engine heap is one region mapped at start-up and is not among them; what
// is counted is the memory the platform stand-ins, the libraries and the
// C library keep for themselves. Under AddressSanitizer, whose allocator
// takes the C library's place, it is the sanitizer's count of allocated bytes.
#pragma once

#include <cstdint>

uint64_t hostBytesInUse();
