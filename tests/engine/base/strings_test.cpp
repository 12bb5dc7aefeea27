/*
 * Checks string and memory routines byte for byte. The string half runs small tables of inputs
 * against literal results, and pre-fills the copy destinations so that a stray or missing write
 * shows. The memory half usually starts from two identical arenas, runs the routine on one and the
 * matching C library call on the other, then compares both in full, guard bytes included. Each
 * test builds its own buffers, so the tests can run in any order.
 */
#include "engine/base/strings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// ---- strings ---------------------------------------------------------------

TEST(StringTest, CopyConcatLength) {
  char buf[16];
  std::memset(buf, 'X', sizeof buf);
  EXPECT_EQ(x_strcpy(buf, "abc"), buf);
  // memcmp is needed to look past the terminator: the six bytes are a, b, c, the zero and two X
  // that must survive. A string comparison would stop at the zero.
  EXPECT_EQ(std::memcmp(buf, "abc\0XX", 6), 0);
  EXPECT_EQ(x_strcat(buf, "de"), buf);
  EXPECT_EQ(std::memcmp(buf, "abcde\0X", 7), 0);
  EXPECT_EQ(x_strcat(buf, ""), buf);
  EXPECT_STREQ(buf, "abcde");

  EXPECT_EQ(x_strlen(""), 0);
  EXPECT_EQ(x_strlen("abcde"), 5);
  // Neither 0xff nor 0x80 ends the count; only the zero byte does.
  EXPECT_EQ(x_strlen("\xff\x80z"), 3);
}

TEST(StringTest, StrncpyTable) {
  struct Case {
    const char* src;
    int n;
    std::array<char, 8> expected;  // destination, pre-filled with 'X'
  };
  const Case cases[] = {
      {"abc", 0, {'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'}},    // n of 0 writes nothing
      {"abc", -4, {'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'}},   // nor does a negative n
      {"ab", 5, {'a', 'b', 0, 0, 0, 'X', 'X', 'X'}},            // the rest of n is zeroed
      {"", 3, {0, 0, 0, 'X', 'X', 'X', 'X', 'X'}},
      {"abc", 3, {'a', 'b', 'c', 'X', 'X', 'X', 'X', 'X'}},     // source == n: no terminator
      {"abcdef", 3, {'a', 'b', 'c', 'X', 'X', 'X', 'X', 'X'}},  // source > n: no terminator
      {"abc", 4, {'a', 'b', 'c', 0, 'X', 'X', 'X', 'X'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "src \"" << c.src << "\" n " << c.n);
    std::array<char, 8> dst;
    dst.fill('X');
    EXPECT_EQ(x_strncpy(dst.data(), c.src, c.n), dst.data());
    // Comparing all eight bytes catches both missing zero padding and a write past n. For "ab"
    // with n 5 that means two letters, three zeros and three X left over.
    EXPECT_EQ(dst, c.expected);
  }
}

// Reduces a comparison result to -1, 0 or 1. x_strncmp is checked by sign alone, while StrcmpTable
// demands the exact byte difference.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(StringTest, StrcmpTable) {
  struct Case {
    const char* a;
    const char* b;
    int expected;  // exact difference of the first differing bytes, as unsigned
  };
  // The expected values depend on reading bytes as unsigned: "\x80" against "z" gives 128 - 122 =
  // 6, where signed bytes would give -128 - 122 = -250 and reverse the order. When one string is a
  // prefix, its terminator takes part, so "a" against "ab" gives 0 - 98.
  const Case cases[] = {
      {"a", "ab", -'b'},             // a prefix sorts first
      {"ab", "a", 'b'},
      {"abc", "abc", 0},
      {"", "", 0},
      {"A", "a", 'A' - 'a'},
      {"\x80", "z", 0x80 - 'z'},     // bytes above 127 compare above 'z'
      {"z", "\xff", 'z' - 0xff},
      {"abc\xe9", "abcz", 0xe9 - 'z'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.a << "\" vs \"" << c.b << "\"");
    EXPECT_EQ(x_strcmp(c.a, c.b), c.expected);
  }
}

TEST(StringTest, StrncmpTable) {
  struct Case {
    const char* a;
    const char* b;
    int n;
    int expectedSign;
  };
  const Case cases[] = {
      {"abc", "xyz", 0, 0},  // n of 0 compares nothing
      {"abc", "xyz", -1, 0},
      {"abc", "abd", 2, 0},
      {"abc", "abd", 3, -1},
      {"ab", "ab", 100, 0},  // stops at the terminator, never reads past it
      {"a", "ab", 5, -1},
      {"\x80", "z", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.a << "\" vs \"" << c.b << "\" n " << c.n);
    EXPECT_EQ(sign(x_strncmp(c.a, c.b, c.n)), c.expectedSign);
  }
}

TEST(StringTest, StrtoupperTable) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"abcxyz", "ABCXYZ"},
      {"`a{z", "`A{Z"},  // '`' just below 'a' and '{' just above 'z' stay
      {"Hello, World 09", "HELLO, WORLD 09"},
      {"\xe0\xfa\x80", "\xe0\xfa\x80"},  // bytes above 127 are not letters here
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // The conversion works in place, so the literal is first copied into writable storage.
    std::string s = c.in;
    EXPECT_EQ(x_strtoupper(s.data()), s.data());
    EXPECT_EQ(s, c.out);
  }
  EXPECT_EQ(x_strtoupper(nullptr), nullptr);
}

// ---- memory ----------------------------------------------------------------

// Every fill or copy writes into the middle of a 16-byte aligned arena whose
// other bytes carry a known pattern, and the whole arena is compared against
// the C library's result, so a stray store outside [dst, dst + n) shows.
constexpr int kGuard = 32;
constexpr int kMaxLen = 100;
// At the largest alignment and length a write covers bytes 47 to 146 of 180, which leaves 33 guard
// bytes behind it and 47 in front.
constexpr int kArena = kGuard + 16 + kMaxLen + kGuard;

// kArena is 180, so the alignment rounds the struct up to 192 bytes. The tests compare kArena
// bytes, not sizeof, because patterned() leaves the last 12 unset.
struct alignas(16) Arena {
  unsigned char b[kArena];
};

// Since 37 is odd, the pattern repeats only after 256 bytes, so no two of the 180 bytes are equal.
// Another seed shifts every value, which makes source and destination differ at the same index.
Arena patterned(unsigned seed) {
  Arena a;
  for (int i = 0; i < kArena; ++i) a.b[i] = static_cast<unsigned char>(seed + i * 37);
  return a;
}

using SetFn = void* (*)(void*, int, int);
using CopyFn = void* (*)(void*, const void*, int);

struct NamedSet {
  const char* name;
  SetFn fn;
};
struct NamedCopy {
  const char* name;
  CopyFn fn;
};

TEST(MemTest, SetsMatchMemsetForEveryAlignmentAndLength) {
  const NamedSet fns[] = {{"ovMemSet", ovMemSet}, {"x_memset", x_memset}};
  for (const NamedSet& f : fns) {
    for (int align = 0; align < 16; ++align) {
      for (int len = 0; len <= kMaxLen; ++len) {
        Arena got = patterned(1);
        Arena want = got;
        unsigned char* dst = got.b + kGuard + align;
        std::memset(want.b + kGuard + align, 0xC3, static_cast<size_t>(len));
        ASSERT_EQ(f.fn(dst, 0xC3, len), dst) << f.name;
        ASSERT_EQ(std::memcmp(got.b, want.b, kArena), 0) << f.name << " align " << align << " len " << len;
      }
    }
  }
}

TEST(MemTest, CopiesMatchMemcpyForEveryAlignmentAndLength) {
  const NamedCopy fns[] = {{"ovMemCpy", ovMemCpy}, {"x_memcpy", x_memcpy}};
  const Arena src = patterned(101);
  for (const NamedCopy& f : fns) {
    // All 256 pairs of alignments are tried, because source and destination can be offset from
    // each other as well as from a 16-byte boundary.
    for (int dstAlign = 0; dstAlign < 16; ++dstAlign) {
      for (int srcAlign = 0; srcAlign < 16; ++srcAlign) {
        for (int len = 0; len <= kMaxLen; ++len) {
          Arena got = patterned(1);
          Arena want = got;
          unsigned char* dst = got.b + kGuard + dstAlign;
          const unsigned char* from = src.b + kGuard + srcAlign;
          std::memcpy(want.b + kGuard + dstAlign, from, static_cast<size_t>(len));
          ASSERT_EQ(f.fn(dst, from, len), dst) << f.name;
          ASSERT_EQ(std::memcmp(got.b, want.b, kArena), 0)
              << f.name << " dst align " << dstAlign << " src align " << srcAlign << " len " << len;
        }
      }
    }
  }
}

TEST(MemTest, FillsUseTheLowByteOfValue) {
  Arena got = patterned(7);
  Arena want = got;
  std::memset(want.b + kGuard + 3, 0x2A, 50);
  // 0x12A does not fit in a byte. Only its low byte, 0x2A, may reach memory, as with memset's
  // conversion to unsigned char.
  x_memset(got.b + kGuard + 3, 0x12A, 50);
  EXPECT_EQ(std::memcmp(got.b, want.b, kArena), 0);
}

TEST(MemTest, NegativeLengthsTouchNothing) {
  const Arena original = patterned(3);
  Arena a = original;
  unsigned char* dst = a.b + kGuard;
  // The source starts 32 bytes lower in the pattern than the destination, so their bytes differ:
  // 32 * 37 is 160 modulo 256. From the same offset, a copy that wrongly ran would write the
  // values already there and go unnoticed.
  const unsigned char* src = original.b;
  ovMemSet(dst, 0, -16);
  ovMemSet16(dst, 0, -16);
  ovMemSet8(dst, 0, -8);
  x_memset(dst, 0, -1);
  ovMemCpy(dst, src, -16);
  x_memcpy(dst, src, -1);
  ovMemCpyQuadWord(dst, src, -1);
  EXPECT_EQ(std::memcmp(a.b, original.b, kArena), 0);
}

// The 16- and 8-byte routines on the buffers they are meant for, plus the
// sizes and offsets callers should not pass, which must still be exact.
TEST(MemTest, WideSetsFillExactlyTheirLength) {
  struct Case {
    const char* name;
    SetFn fn;
    int offset;
    int len;
  };
  // Lengths 20 and 13 are not multiples of the routine's width, and offsets 4 and 3 break its
  // alignment. Rounding such a length up would change a guard byte and fail the comparison.
  const Case cases[] = {
      {"ovMemSet16", ovMemSet16, 0, 0},  {"ovMemSet16", ovMemSet16, 0, 16}, {"ovMemSet16", ovMemSet16, 16, 32},
      {"ovMemSet16", ovMemSet16, 0, 96}, {"ovMemSet16", ovMemSet16, 0, 20}, {"ovMemSet16", ovMemSet16, 4, 48},
      {"ovMemSet8", ovMemSet8, 0, 0},    {"ovMemSet8", ovMemSet8, 8, 8},    {"ovMemSet8", ovMemSet8, 0, 24},
      {"ovMemSet8", ovMemSet8, 8, 96},   {"ovMemSet8", ovMemSet8, 0, 13},   {"ovMemSet8", ovMemSet8, 3, 40},
      {"ovMemSet", ovMemSet, 0, 64},     {"ovMemSet", ovMemSet, 8, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " offset " << c.offset << " len " << c.len);
    Arena got = patterned(11);
    Arena want = got;
    unsigned char* dst = got.b + kGuard + c.offset;
    std::memset(want.b + kGuard + c.offset, 0x9D, static_cast<size_t>(c.len));
    EXPECT_EQ(c.fn(dst, 0x9D, c.len), dst);
    EXPECT_EQ(std::memcmp(got.b, want.b, kArena), 0);
  }
}

TEST(MemTest, QuadWordCopies) {
  const Arena src = patterned(201);
  for (int offset : {0, 16, 4}) {  // 4: misaligned, still exact
    // The count is in units of 16 bytes: 6 copies 96 bytes, which from offset 16 still ends 36
    // bytes before the arena does.
    for (int count : {0, 1, 3, 6}) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " count " << count);
      Arena got = patterned(1);
      Arena want = got;
      unsigned char* dst = got.b + kGuard + offset;
      const unsigned char* from = src.b + kGuard + offset;
      std::memcpy(want.b + kGuard + offset, from, static_cast<size_t>(count) * 16);
      EXPECT_EQ(ovMemCpyQuadWord(dst, from, count), dst);
      EXPECT_EQ(std::memcmp(got.b, want.b, kArena), 0);
    }
  }
}

TEST(MemTest, QuadWord4CopiesOneMatrix) {
  struct alignas(16) Matrix {
    float m[4][4];
  };
  // Matrix is 16-byte aligned and `before` fills 16 bytes, so the three members touch without
  // padding. Copying one row too many lands in `after`.
  struct alignas(16) Padded {
    float before[4];
    Matrix m;
    float after[4];
  };
  Matrix src;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) src.m[r][c] = static_cast<float>(r * 4 + c) + 0.5f;
  Padded dst;
  for (float& f : dst.before) f = -1.0f;
  for (float& f : dst.after) f = -2.0f;
  // The source elements run from 0.5 to 15.5, so none is zero and a skipped element stands out
  // against this fill.
  std::memset(&dst.m, 0, sizeof dst.m);

  EXPECT_EQ(ovMemCpyQuadWord4(&dst.m, &src), &dst.m);
  EXPECT_EQ(std::memcmp(&dst.m, &src, sizeof src), 0);
  for (float f : dst.before) EXPECT_EQ(f, -1.0f);
  for (float f : dst.after) EXPECT_EQ(f, -2.0f);
}

}  // namespace
