/*
 * Drives the sound driver through its remote calls and checks the results in the return values, in
 * the state behind spuProcessor() and in sound memory read back. Sample data and batch records
 * first go into a block of I/O processor memory, and a later sceSdRemote request picks them up by
 * address. Calls depend on order: both modules must be loaded and sceSdRemoteInit must succeed
 * before a request is answered, and a reboot undoes all of it. The first test walks through that
 * order itself, while the others start from the fixture's ready driver.
 */
#include "platform/spu/sdr_remote.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sound_fixture.h"

namespace {

class SdrRemoteTest : public SoundProcessorTest {};

// Counts what the mix clock hands over.
class CountingSink final : public AudioSink {
 public:
  void write(const int16_t*, int frames) override {
    ++calls;
    total += frames;
  }
  int calls = 0;
  int total = 0;
};

// Returns the address that a batch request takes. The checks are EXPECT because gtest's fatal
// ASSERT macros cannot be used in a function that returns a value, so a failed allocation is
// reported and the test carries on.
uint32_t putRecords(const std::vector<_BatchCommand>& records) {
  const uint32_t at = sceSifAllocIopHeap(static_cast<uint32_t>(records.size() * sizeof(_BatchCommand)));
  EXPECT_NE(at, 0u);
  EXPECT_TRUE(iopMemoryWrite(at, records.data(), static_cast<uint32_t>(records.size() * sizeof(_BatchCommand))));
  return at;
}

TEST(SdrRemoteUnloaded, EveryCallFailsUntilTheDriverIsLoaded) {
  TempDisc disc;
  disc.addText("SYSTEM/LIBSD.IRX", "LIBSD.IRX\n");
  disc.addText("SYSTEM/SDRDRV.IRX", "SDRDRV.IRX\n");
  disc.mount();
  sdrRegisterModule();
  ASSERT_EQ(sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1"), 1);
  const uint32_t block = sceSifAllocIopHeap(16);
  const uint8_t bytes[16] = {};
  EXPECT_EQ(sceSdRemoteInit(), -1);
  EXPECT_EQ(sceSdRemote(1, kSdRequestVoiceTransStatus, 0, 1), -1);
  EXPECT_EQ(sceSdTransToIOP(bytes, block, 16, 1), -1);

  // The driver module loads without the library and returns a positive id, so the missing library
  // only shows when binding fails.
  ASSERT_GT(sceSifLoadModule("cdrom0:\\SYSTEM\\SDRDRV.IRX", 0, nullptr), 0);
  EXPECT_EQ(sceSdRemoteInit(), -1) << "the driver serves nothing without the low-level library";

  // Rebooting clears the lone driver, so the next two loads start from nothing, with the library
  // first.
  ASSERT_EQ(sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1"), 1);
  ASSERT_GT(sceSifLoadModule("cdrom0:\\SYSTEM\\LIBSD.IRX", 0, nullptr), 0);
  ASSERT_GT(sceSifLoadModule("cdrom0:\\SYSTEM\\SDRDRV.IRX", 0, nullptr), 0);
  EXPECT_EQ(sceSdRemote(1, kSdRequestVoiceTransStatus, 0, 1), -1) << "not bound yet";
  EXPECT_EQ(sceSdRemoteInit(), 0);
  EXPECT_EQ(sceSdRemote(1, kSdRequestVoiceTransStatus, 0, 1), 0);

  ASSERT_EQ(sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1"), 1);
  EXPECT_EQ(sceSdRemote(1, kSdRequestVoiceTransStatus, 0, 1), -1) << "a reboot drops the server";
}

TEST_F(SdrRemoteTest, BatchRunsRecordsInOrderAndCountsUnknownOnes) {
  // The second field packs register, voice and core as register << 8 | voice << 1 | core. Register
  // 2, voice 2, core 1 gives 0x0200 | 4 | 1 = 0x0205, and the start address of the same voice is
  // 0x2040 | 4 | 1 = 0x2045.
  const std::vector<_BatchCommand> records = {
      {1, 0x0205, 0x1000},  // pitch of voice 2, core 1
      {1, 0x0205, 0x0800},  // a later write wins
      {3, 0x2045, 0x30000}, // start address of voice 2, core 1
      {9, 0x0000, 1},       // no such func
      {1, 0x0500, 1},       // no register 5
      {4, 0x000A, 0x0080},  // core attribute
  };
  const uint32_t at = putRecords(records);
  sdrSetLogging(true);
  EXPECT_EQ(sceSdRemote(1, kSdRequestProcessBatch, at, 0, static_cast<uint32_t>(records.size())), 0);
  const SpuVoiceSnapshot v = spuVoiceSnapshot(spuProcessor(), 1, 2);
  EXPECT_EQ(v.regs.pitch, 0x0800);
  EXPECT_EQ(v.regs.startAddress, 0x30000u);
  EXPECT_EQ(spuProcessor()->cores[0].attribute, 0x0080);
  // The unknown func and the unknown register are counted, yet the batch still returns 0 and goes
  // on to the core attribute after them.
  EXPECT_EQ(sdrSkippedRecords(), 2);
  ASSERT_EQ(sdrCommandLog().size(), records.size());
  EXPECT_FALSE(sdrCommandLog()[3].executed);
  EXPECT_TRUE(sdrCommandLog()[5].executed);
  ASSERT_EQ(sdrRequestLog().size(), 1u);
  EXPECT_EQ(sdrRequestLog()[0].request, kSdRequestProcessBatch);
  // The logged arguments begin after the request number: index 0 is the block address, 1 the zero
  // and 2 the record count.
  EXPECT_EQ(sdrRequestLog()[0].args[2], records.size());

  // Only 8 bytes remain between this address and the end of the memory, too few for two records.
  EXPECT_EQ(sceSdRemote(1, kSdRequestProcessBatch, kIopMemoryBytes - 8, 0, 2), -1) << "records past the memory";
}

TEST_F(SdrRemoteTest, TransfersCopyIntoSoundMemoryAndRefuseRanges) {
  std::vector<uint8_t> data(64);
  // Gives 64 different non-zero values, 1 to 190, so a shifted, partial or missing copy cannot
  // compare equal.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 3 + 1);
  const uint32_t block = sceSifAllocIopHeap(64);
  ASSERT_EQ(sceSdTransToIOP(data.data(), block, 64, 1), 0);
  EXPECT_EQ(sceSdRemote(1, kSdRequestVoiceTrans, 0, 0, block, 0x15010, 64), 0);
  EXPECT_EQ(sceSdRemote(1, kSdRequestVoiceTransStatus, 0, 1), 0);
  std::vector<uint8_t> peek(64);
  ASSERT_TRUE(spuReadMemory(spuProcessor(), 0x15010, peek.data(), 64));
  EXPECT_EQ(peek, data);

  // Each refused range starts 32 bytes before the end of a memory and asks for 64. Here it is the
  // sound memory destination, next the source block, then the copy into the I/O processor.
  EXPECT_EQ(sceSdRemote(1, kSdRequestVoiceTrans, 0, 0, block, kSpuMemoryBytes - 32, 64), -1);
  EXPECT_EQ(sceSdRemote(1, kSdRequestVoiceTrans, 0, 0, kIopMemoryBytes - 32, 0x15010, 64), -1);
  EXPECT_EQ(sceSdTransToIOP(data.data(), kIopMemoryBytes - 32, 64, 1), -1);
  EXPECT_EQ(sceSdRemote(1, 0x8123), -1) << "an unknown request";
}

TEST_F(SdrRemoteTest, InitialiseRequestSilencesEverythingButKeepsSoundMemory) {
  // The one block carries both end and repeat flags, so the voice keeps playing it and is still
  // sounding when the initialise request arrives.
  const uint8_t block[16] = {0x00, kSpuBlockEnd | kSpuBlockRepeat, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                             0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
  ASSERT_TRUE(spuWriteMemory(spuProcessor(), 0x20000, block, sizeof block));
  EXPECT_EQ(sceSdRemote(1, kSdRequestSetParam, 0x0980, 0x3FFF), 0);
  ASSERT_EQ(sceSdRemote(1, kSdRequestSetParam, 0x0200, 0x1000), 0);
  ASSERT_TRUE(spuSetAddress(spuProcessor(), 0x2040, 0x20000));
  // The value is a mask with one bit per voice, so 1 keys on voice 0 alone. Pitch and start
  // address are set before it.
  ASSERT_EQ(sceSdRemote(1, kSdRequestSetSwitch, 0x1500, 1), 0);
  pumpBlanks(2);
  // A set bit means the voice has ended. With 24 voices and only voice 0 sounding, bit 0 is clear
  // and the other 23 are set.
  EXPECT_EQ(sceSdRemote(1, kSdRequestGetSwitch, 0x1700), 0xFFFFFE) << "voice 0 plays its loop";

  EXPECT_EQ(sceSdRemote(1, kSdRequestInit, 0), 0);
  EXPECT_EQ(sceSdRemote(1, kSdRequestGetSwitch, 0x1700), 0xFFFFFF);
  EXPECT_EQ(sceSdRemote(1, kSdRequestGetSwitch, 0x1701), 0xFFFFFF);
  EXPECT_EQ(spuProcessor()->cores[0].masterLeft, 0);
  uint8_t peek[16];
  ASSERT_TRUE(spuReadMemory(spuProcessor(), 0x20000, peek, sizeof peek));
  EXPECT_EQ(std::memcmp(peek, block, sizeof block), 0);
  EXPECT_EQ(sceSdRemote(1, kSdRequestGetSwitch, 0x1600), -1) << "only end bits can be read";
}

TEST_F(SdrRemoteTest, EachRequestFirstMixesUpToTheCurrentBlank) {
  CountingSink sink;
  spuSetSink(&sink);
  // Taken as a base because the counter need not be 0 when the test starts.
  const uint64_t before = spuMixedBlanks();
  pumpBlanks(3);
  EXPECT_EQ(sink.total, 0) << "nothing mixes between requests";
  // Even a status query brings the mix up to date, and the three waiting blanks reach the sink as
  // three separate writes.
  EXPECT_EQ(sceSdRemote(1, kSdRequestVoiceTransStatus, 0, 1), 0);
  EXPECT_EQ(sink.calls, 3);
  EXPECT_EQ(sink.total, 3 * kSpuFramesPerBlank);
  EXPECT_EQ(spuMixedBlanks(), before + 3);
  // The target lies two blanks behind what is already mixed, so the call has nothing to do.
  spuMixToBlank(before + 1);
  EXPECT_EQ(sink.calls, 3) << "blanks already mixed are never mixed again";
}

TEST_F(SdrRemoteTest, InjectedFailuresChangeNothing) {
  // The number is how many requests of this kind fail: two are refused without touching the
  // volume, and the third goes through.
  sdrInjectRequestFailure(kSdRequestSetParam, 2);
  EXPECT_EQ(sceSdRemote(1, kSdRequestSetParam, 0x0980, 0x3FFF), -1);
  EXPECT_EQ(sceSdRemote(1, kSdRequestSetParam, 0x0980, 0x3FFF), -1);
  EXPECT_EQ(spuProcessor()->cores[0].masterLeft, 0);
  EXPECT_EQ(sceSdRemote(1, kSdRequestSetParam, 0x0980, 0x3FFF), 0);
  EXPECT_EQ(spuProcessor()->cores[0].masterLeft, 0x3FFF);

  const uint32_t block = sceSifAllocIopHeap(16);
  const uint8_t bytes[16] = {1, 2, 3};
  // Here the number picks which transfer fails, not how many: the first passes, the second fails
  // and the third passes again.
  sdrInjectTransferFailure(2);
  EXPECT_EQ(sceSdTransToIOP(bytes, block, 16, 1), 0);
  EXPECT_EQ(sceSdTransToIOP(bytes, block, 16, 1), -1) << "the second transfer fails";
  EXPECT_EQ(sceSdTransToIOP(bytes, block, 16, 1), 0);

  sdrInjectEndFlagReadFailures(2);
  EXPECT_EQ(sceSdRemote(1, kSdRequestGetSwitch, 0x1700), -1);
  EXPECT_EQ(sceSdRemote(1, kSdRequestGetSwitch, 0x1700), -1);
  EXPECT_EQ(sceSdRemote(1, kSdRequestGetSwitch, 0x1700), 0xFFFFFF);
}

TEST_F(SdrRemoteTest, HeapReinitialisationKeepsLiveBlocksAndTheirBytes) {
  // The program restarts the heap interface before every front end while the sound
  // back end's batch buffer lives on.
  const uint32_t block = sceSifAllocIopHeap(4096);
  std::vector<uint8_t> bytes(4096);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13);
  ASSERT_TRUE(iopMemoryWrite(block, bytes.data(), 4096));
  EXPECT_EQ(sceSifInitIopHeap(), 0);
  EXPECT_EQ(sceSifInitIopHeap(), 0);
  const uint32_t other = sceSifAllocIopHeap(4096);
  // Two 4096-byte blocks are apart exactly when one ends at or before the start of the other.
  EXPECT_TRUE(other + 4096 <= block || other >= block + 4096) << "the live block is not handed out again";
  std::vector<uint8_t> after(4096);
  ASSERT_TRUE(iopMemoryRead(block, after.data(), 4096));
  EXPECT_EQ(after, bytes);
  // Freeing still succeeds, so the heap kept its record of the block through both restarts.
  EXPECT_EQ(sceSifFreeIopHeap(block), 0);
}

}  // namespace
