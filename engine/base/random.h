// The engine's pseudo-random generator: a linear congruential generator with a
// fixed start, so every run of the program draws the same sequence.
//
// The state (`LastRand`) is an unsigned 64-bit value that starts at 1 and is
// never reseeded by the program; wrap-around of the state is part of the
// generator. Each draw returns bits 16 to 30 of the new state, 0 to 32767,
// the same numbers a 32-bit state would give. One thread only.
#pragma once

// Next number of the sequence, 0 to 32767.
int x_rand();

// An integer from lo to hi inclusive: lo + x_rand() mod (hi - lo + 1).
// A reversed range (hi < lo) has no numbers in it; the call then returns lo
// without drawing, rather than dividing by zero.
int x_rand_int(int lo, int hi);

// Test hook: puts the generator back to its start state. The program never calls it.
void x_srand_reset();
