/*
 * Runs the hardware boot against a temporary disc and checks what it asks of the drive and the I/O
 * processor. The fixture writes the boot image and the driver modules to the disc, and each test
 * then calls x_HardwareBootSystem. One test compares the full call log of a good boot. The others
 * run the boot in a death-test child, where a module that cannot load ends the program with status
 * 1.
 */
#include "engine/files/boot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "disc_fixture.h"
#include "engine/base/disc_device.h"
#include "platform/iop/iop_modules.h"

namespace {

// The order matters: the first test builds its expected load lines from this list, so it has to
// match the order in which the boot loads the modules.
const char* const kModules[] = {"SIO2MAN.IRX", "MTAPMAN.IRX", "PADMAN.IRX", "MCMAN.IRX",
                                "MCSERV.IRX",  "LIBSD.IRX",   "SDRDRV.IRX"};

class BootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disc_.addText("SYSTEM/IOPRP22.IMG", "IOPRP22.IMG\n");
    for (const char* m : kModules)
      if (std::string(m) != skipped_) disc_.addText(std::string("SYSTEM/") + m, std::string(m) + "\n");
    disc_.mount();
  }
  // Leftover "not done" answers would add extra reboot or sync calls to the next test's log.
  void TearDown() override {
    iopInjectRebootNotDone(0);
    iopInjectSyncNotDone(0);
    PS2CD_Init();
  }

  TempDisc disc_;
  // Name of a module to leave off the disc. SetUp reads it while writing the files, so a derived
  // fixture must set it before calling BootTest::SetUp.
  std::string skipped_;
};

TEST_F(BootTest, TheBootCallsTheDriveAndTheProcessorInOrder) {
  CallLog log;
  log.attachAll();
  // Two refusals give two reboot lines ending in 0 and a third ending in 1; one refusal gives
  // "sync 0" and then "sync 1".
  iopInjectRebootNotDone(2);
  iopInjectSyncNotDone(1);
  x_BuildHostPrefix();
  x_HardwareBootSystem();

  std::vector<std::string> expected = {
      "iop initrpc",
      "cd init",
      "cd mmode 1",
      "iop reboot cdrom0:\\SYSTEM\\IOPRP22.IMG;1 0",
      "iop reboot cdrom0:\\SYSTEM\\IOPRP22.IMG;1 0",
      "iop reboot cdrom0:\\SYSTEM\\IOPRP22.IMG;1 1",
      "iop sync 0",
      "iop sync 1",
      "iop initrpc",
      "cd init",
      "cd mmode 1",
      "cd fsreset",
      "cd disktype",  // PS2CD_Init asks for the media type
      "iop initheap",
  };
  // Loads are numbered from 1 in list order, so SIO2MAN.IRX gets 1 and SDRDRV.IRX gets 7.
  int id = 1;
  for (const char* m : kModules)
    expected.push_back(std::string("iop load cdrom0:\\SYSTEM\\") + m + " " + std::to_string(id++));
  EXPECT_EQ(log.lines, expected);
  EXPECT_STREQ(iopRebootPath(), "cdrom0:\\SYSTEM\\IOPRP22.IMG;1");
  for (const char* m : kModules) EXPECT_TRUE(iopModuleLoaded(m)) << m;
  EXPECT_FALSE(iopModuleLoaded("VDRN_AMM.IRX"));
}

// The failure message goes to stdout; death tests watch stderr, so the child sends both there.
void bootWithStdoutOnStderr() {
  dup2(2, 1);
  iopSetLogSink(
      [](const char* line, void*) {
        // Passes on just the load lines, so the expected text need not cover the rest of the boot
        // log.
        if (std::string(line).rfind("iop load ", 0) == 0) std::fprintf(stderr, "%s\n", line);
      },
      nullptr);
  x_HardwareBootSystem();
}

TEST_F(BootTest, WithoutThePrefixTheFirstModuleFails) {
  // The child process runs this test alone, so the prefix was never set there.
  EXPECT_EXIT(
      {
        ASSERT_STREQ(x_HostPrefix(), "");
        bootWithStdoutOnStderr();
      },
      ::testing::ExitedWithCode(1),
      "iop load .SYSTEM.SIO2MAN.IRX -1\nx_HardwareLoadModule: ERROR LOADING MODULE .SYSTEM.SIO2MAN.IRX\n");
}

class BootWithoutPadsTest : public BootTest {
 protected:
  void SetUp() override {
    skipped_ = "PADMAN.IRX";
    BootTest::SetUp();
  }
};

// The two modules before PADMAN.IRX load as 1 and 2, then the missing one gives -1 and the boot
// stops there. The dots in the pattern also match the backslashes of the path.
TEST_F(BootWithoutPadsTest, AMissingModuleStopsTheProgramWithStatusOne) {
  EXPECT_EXIT(
      {
        x_BuildHostPrefix();
        bootWithStdoutOnStderr();
      },
      ::testing::ExitedWithCode(1),
      "iop load cdrom0:.SYSTEM.SIO2MAN.IRX 1\n"
      "iop load cdrom0:.SYSTEM.MTAPMAN.IRX 2\n"
      "iop load cdrom0:.SYSTEM.PADMAN.IRX -1\n"
      "x_HardwareLoadModule: ERROR LOADING MODULE cdrom0:.SYSTEM.PADMAN.IRX\n");
}

}  // namespace
