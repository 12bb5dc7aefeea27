// The engine's own string and memory functions, used by the whole program in
// place of the C library's, and the fast fills and copies built on the
// processor's 16-byte stores.
//
// Every function takes the destination first and returns it (x_strlen,
// x_strcmp and x_strncmp return their int). Bytes compare as unsigned values,
// so bytes above 127 sort above 'z'. Pointers must be valid for the lengths
// given; only x_strtoupper accepts null. Lengths are ints: a length of 0 or
// below touches nothing. Source and destination must not overlap.
//
// The ovMem* routines work for any alignment and any length: the 16- and
// 8-byte variants are fast when their buffers are aligned as the names say
// (16 or 8 bytes, whole units), and stay exact otherwise: a length that is
// not a whole number of units is finished byte by byte, never rounded up.
#pragma once

char* x_strcpy(char* dst, const char* src);
// Copies at most n characters; the rest of the n after the terminator is
// zeroed; a source of n or more characters leaves dst without a terminator.
char* x_strncpy(char* dst, const char* src, int n);
char* x_strcat(char* dst, const char* src);
int x_strlen(const char* s);
// Difference of the first differing bytes (as unsigned), 0 when equal.
int x_strcmp(const char* a, const char* b);
// As x_strcmp over at most n characters; 0 when n is 0.
int x_strncmp(const char* a, const char* b, int n);
// 'a'..'z' to 'A'..'Z' in place, other bytes unchanged; null for null.
char* x_strtoupper(char* s);

// Copies n bytes through ovMemCpy.
void* x_memcpy(void* dst, const void* src, int n);
// Fills n bytes with the low byte of value: bytes up to a 4-byte boundary,
// then 32-bit words while more than 4 bytes remain, then bytes.
void* x_memset(void* dst, int value, int n);

// Fills n bytes with the low byte of value, choosing 16-byte, 8-byte or mixed stores.
void* ovMemSet(void* dst, int value, int n);
// Fill with 16-byte stores; meant for a 16-byte aligned dst and n a multiple of 16.
void* ovMemSet16(void* dst, int value, int n);
// Fill with 8-byte stores; meant for an 8-byte aligned dst and n a multiple of 8.
void* ovMemSet8(void* dst, int value, int n);
// Copies n bytes: 16 at a time while both addresses are 16-byte aligned, else one.
void* ovMemCpy(void* dst, const void* src, int n);
// Copies count 16-byte units; meant for 16-byte aligned buffers.
void* ovMemCpyQuadWord(void* dst, const void* src, int count);
// Copies 64 bytes (one 4 x 4 float matrix) as four 16-byte units.
void* ovMemCpyQuadWord4(void* dst, const void* src);
