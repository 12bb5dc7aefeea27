// Console bus addresses on a 64-bit host.
//
// The engine stores addresses in 32-bit fields (heap block links, DMA tags,
// bitmap headers). The programs are linked without position independence and
// the engine heap is mapped below 2 GB, so every object the engine addresses
// this way has a host pointer that fits in 31 bits. busAddr and busPtr are the
// only conversions between the two; a pointer that does not fit is a
// programming error and stops the program with a message, never a truncation.
#pragma once

#include <cstdint>

// Host pointer -> 32-bit console address. Null maps to 0.
uint32_t busAddr(const void* p);

// 32-bit console address -> host pointer. 0 maps to null.
void* busPtr(uint32_t addr);

template <typename T>
inline T* busPtrAs(uint32_t addr) {
  return static_cast<T*>(busPtr(addr));
}

// Whether a host pointer has a console address (is below 2^31); never aborts.
bool busReachable(const void* p);

// A marker value that is stored or returned as a pointer but never
// dereferenced (the heap's zero-size result). Not checked against the range.
void* busMarker(uint32_t value);
