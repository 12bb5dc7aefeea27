/*
 * Strings are walked one char at a time up to a terminator or a count; memory is filled and copied
 * in 4, 8 or 16-byte stores, with single bytes for what is left over. x_strcat is x_strlen
 * followed by x_strcpy, and x_memcpy hands its work to ovMemCpy. ovMemSet passes aligned
 * whole-unit fills to ovMemSet16 or ovMemSet8 and does the mixed cases itself. No state is kept
 * between calls.
 */
#include "engine/base/strings.h"

#include <cstdint>
#include <cstring>

namespace {

using byte = unsigned char;

constexpr int kQuad = 16;

// Wide loads and stores go through std::memcpy of a fixed size: the compiler
// turns them into single register moves, and they stay defined at any
// alignment (a cast to a wider pointer type would not).
struct Quad {
  byte b[kQuad];
};

Quad quadOf(byte value) {
  Quad q;
  std::memset(q.b, value, sizeof q.b);
  return q;
}

void storeQuad(byte* p, const Quad& q) { std::memcpy(p, q.b, sizeof q.b); }

void copyQuad(byte* dst, const byte* src) {
  Quad q;
  std::memcpy(q.b, src, sizeof q.b);
  std::memcpy(dst, q.b, sizeof q.b);
}

// The mask test holds only for powers of two: 16 gives the mask 15, so the low four address bits
// must be clear.
bool alignedTo(const void* p, uintptr_t alignment) {
  return (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;
}

byte lowByte(int value) { return static_cast<byte>(value & 0xFF); }

}  // namespace

char* x_strcpy(char* dst, const char* src) {
  char* d = dst;
  while ((*d++ = *src++) != '\0') {
  }
  return dst;
}

char* x_strncpy(char* dst, const char* src, int n) {
  int i = 0;
  for (; i < n && src[i] != '\0'; ++i) dst[i] = src[i];
  // Runs only when src ended early: "ab" with n = 5 stores a, b and three zeros.
  for (; i < n; ++i) dst[i] = '\0';
  return dst;
}

// dst needs room for both strings and one terminator.
char* x_strcat(char* dst, const char* src) {
  x_strcpy(dst + x_strlen(dst), src);
  return dst;
}

int x_strlen(const char* s) {
  int n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

int x_strcmp(const char* a, const char* b) {
  const byte* pa = reinterpret_cast<const byte*>(a);
  const byte* pb = reinterpret_cast<const byte*>(b);
  // Testing *pa alone is enough, because the two bytes are already known to be equal here.
  while (*pa == *pb && *pa != 0) {
    ++pa;
    ++pb;
  }
  return static_cast<int>(*pa) - static_cast<int>(*pb);
}

int x_strncmp(const char* a, const char* b, int n) {
  const byte* pa = reinterpret_cast<const byte*>(a);
  const byte* pb = reinterpret_cast<const byte*>(b);
  for (int i = 0; i < n; ++i) {
    if (pa[i] != pb[i]) return static_cast<int>(pa[i]) - static_cast<int>(pb[i]);
    // A shared terminator ends the comparison, so bytes behind it are not read even when n is
    // larger.
    if (pa[i] == 0) break;
  }
  return 0;
}

char* x_strtoupper(char* s) {
  if (s == nullptr) return nullptr;
  for (char* p = s; *p != '\0'; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
  return s;
}

void* x_memcpy(void* dst, const void* src, int n) {
  if (n > 0) ovMemCpy(dst, src, n);
  return dst;
}

void* x_memset(void* dst, int value, int n) {
  const byte v = lowByte(value);
  byte* p = static_cast<byte*>(dst);
  while (n > 0 && !alignedTo(p, 4)) {
    *p++ = v;
    --n;
  }
  // The multiplication repeats the byte in all four places: 0xAB becomes 0xABABABAB.
  const uint32_t word = v * 0x01010101u;
  while (n > 4) {
    std::memcpy(p, &word, sizeof word);
    p += sizeof word;
    n -= static_cast<int>(sizeof word);
  }
  while (n > 0) {
    *p++ = v;
    --n;
  }
  return dst;
}

void* ovMemSet(void* dst, int value, int n) {
  if (n <= 0) return dst;
  // The 16-byte test must come first, since whatever passes it would also pass the 8-byte one.
  if (alignedTo(dst, 16) && n % 16 == 0) return ovMemSet16(dst, value, n);
  if (alignedTo(dst, 8) && n % 8 == 0) return ovMemSet8(dst, value, n);
  const byte v = lowByte(value);
  byte* p = static_cast<byte*>(dst);
  // Brings p to a 16-byte boundary. At address 0x1004 with n = 40 this writes 12 bytes, then one
  // 16-byte store follows and 12 bytes are left for the tail.
  while (n > 0 && !alignedTo(p, 16)) {
    *p++ = v;
    --n;
  }
  const Quad q = quadOf(v);
  for (; n >= kQuad; n -= kQuad, p += kQuad) storeQuad(p, q);
  while (n > 0) {
    *p++ = v;
    --n;
  }
  return dst;
}

void* ovMemSet16(void* dst, int value, int n) {
  const byte v = lowByte(value);
  byte* p = static_cast<byte*>(dst);
  const Quad q = quadOf(v);
  for (; n >= kQuad; n -= kQuad, p += kQuad) storeQuad(p, q);
  for (; n > 0; --n) *p++ = v;
  return dst;
}

void* ovMemSet8(void* dst, int value, int n) {
  const byte v = lowByte(value);
  byte* p = static_cast<byte*>(dst);
  const uint64_t dword = v * 0x0101010101010101ull;
  for (; n >= 8; n -= 8, p += 8) std::memcpy(p, &dword, sizeof dword);
  for (; n > 0; --n) *p++ = v;
  return dst;
}

void* ovMemCpy(void* dst, const void* src, int n) {
  byte* d = static_cast<byte*>(dst);
  const byte* s = static_cast<const byte*>(src);
  while (n > 0) {
    // Tested again for each step. Addresses with the same offset from a 16-byte boundary reach it
    // together after a few single bytes; with different offsets they never do, and the whole copy
    // goes byte by byte.
    if (n >= kQuad && alignedTo(d, 16) && alignedTo(s, 16)) {
      copyQuad(d, s);
      d += kQuad;
      s += kQuad;
      n -= kQuad;
    } else {
      *d++ = *s++;
      --n;
    }
  }
  return dst;
}

void* ovMemCpyQuadWord(void* dst, const void* src, int count) {
  byte* d = static_cast<byte*>(dst);
  const byte* s = static_cast<const byte*>(src);
  for (; count > 0; --count, d += kQuad, s += kQuad) copyQuad(d, s);
  return dst;
}

void* ovMemCpyQuadWord4(void* dst, const void* src) { return ovMemCpyQuadWord(dst, src, 4); }
