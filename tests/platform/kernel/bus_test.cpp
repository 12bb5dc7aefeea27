/*
 * Checks the mapping between host pointers and 32-bit console addresses: static data and low
 * mappings stay below 2^31 and convert back, null pairs with zero, and anything outside aborts.
 */
#include "platform/kernel/bus.h"

#include <gtest/gtest.h>

#include "platform/kernel/low_memory.h"

namespace {

alignas(16) unsigned char g_staticBuffer[256];

TEST(Bus, StaticDataAndLowMappingsHaveConsoleAddresses) {
  const uint32_t a = busAddr(g_staticBuffer);
  EXPECT_LT(a, 1u << 31);
  EXPECT_EQ(busPtr(a), g_staticBuffer);

  const size_t bytes = 1 << 20;
  void* low = lowMap(bytes);
  ASSERT_NE(low, nullptr);
  const uint32_t la = busAddr(low);
  // Summed in 64 bits so that the end address cannot wrap before the comparison.
  EXPECT_LT(uint64_t{la} + bytes, uint64_t{1} << 31);
  static_cast<unsigned char*>(low)[bytes - 1] = 7;  // every byte is mapped
  EXPECT_EQ(busPtrAs<unsigned char>(la + bytes - 1)[0], 7);
  lowUnmap(low, bytes);
}

TEST(Bus, NullIsAddressZero) {
  EXPECT_EQ(busAddr(nullptr), 0u);
  EXPECT_EQ(busPtr(0), nullptr);
}

TEST(BusDeathTest, StackAddressAborts) {
  int onStack = 0;
  EXPECT_TRUE(!busReachable(&onStack));
  EXPECT_DEATH(busAddr(&onStack), "outside the console address space");
}

TEST(BusDeathTest, HighConsoleAddressAborts) {
  // 0x80000000 is 2^31, the first address past the range.
  EXPECT_DEATH(busPtr(0x80000000u), "outside the console address space");
}

}  // namespace
