/*
 * Checks how IOP modules are loaded from a disc, how a module's server is bound and called over
 * SIF RPC, and what a reboot undoes. Loading SUMSRV.IRX runs startSumModule, which registers
 * sumHandler under kSumServer; a client can then bind to that number and call it. g_starts and
 * g_handled count module starts and handled calls, so the tests can tell a repeated load from a
 * fresh start and a failed call from one that reached the handler.
 */
#include "platform/iop/iop_modules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disc_fixture.h"
#include "platform/iop/sif_rpc.h"

namespace {

constexpr uint32_t kSumServer = 0x80000A01u;
int g_starts = 0;

// A server that adds up the ints it is sent and replies with the sum and the function number.
void sumHandler(void* user, int function, const void* send, int sendBytes, void* receive, int receiveBytes) {
  // user is the pointer given at registration, here &g_handled, so each handled call is counted.
  ++*static_cast<int*>(user);
  int sum = 0;
  for (int i = 0; i < sendBytes / 4; ++i) sum += static_cast<const int*>(send)[i];
  // The reply takes two ints; a receive buffer under 8 bytes is left untouched.
  if (receiveBytes >= 8) {
    static_cast<int*>(receive)[0] = sum;
    static_cast<int*>(receive)[1] = function;
  }
}

int g_handled = 0;

void startSumModule() {
  // Runs as the start function of SUMSRV.IRX, so the server does not exist until that module is
  // loaded.
  ++g_starts;
  iopRegisterServer(kSumServer, sumHandler, &g_handled);
}

// Mounts a temporary disc with three module files, of which EXTRA.IRX is deliberately never
// registered.
class IopModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disc_.addText("SYSTEM/PADMAN.IRX", "PADMAN.IRX\n");
    disc_.addText("SYSTEM/SUMSRV.IRX", "SUMSRV.IRX\n");
    disc_.addText("SYSTEM/EXTRA.IRX", "EXTRA.IRX\n");
    disc_.mount();
    ASSERT_TRUE(iopRegisterModule("SUMSRV.IRX", startSumModule));
    // The module registration outlasts this reboot, while loaded modules and their servers do not.
    // The counters are zeroed afterwards so that each test counts from zero.
    sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1");
    g_starts = 0;
    g_handled = 0;
  }
  void TearDown() override {
    iopRegisterModule("SUMSRV.IRX", nullptr);
    // Leftover not-done answers are cleared before the reboot below, which would otherwise use one
    // up and answer 0.
    iopInjectRebootNotDone(0);
    iopInjectSyncNotDone(0);
    sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1");
  }
  TempDisc disc_;
};

// A load needs all three conditions at once; each failing row breaks one of them, and the last
// shows that lower case does not match. The ";1" version suffix is optional.
TEST_F(IopModulesTest, LoadNeedsThePrefixTheFileAndARegisteredName) {
  struct Case {
    const char* path;
    bool loads;
  } const cases[] = {
      {"cdrom0:\\SYSTEM\\PADMAN.IRX", true},  {"cdrom0:\\SYSTEM\\PADMAN.IRX;1", true},
      {"\\SYSTEM\\PADMAN.IRX", false},        // no device prefix
      {"host0:\\SYSTEM\\PADMAN.IRX", false},  // not the disc
      {"cdrom0:\\SYSTEM\\MCMAN.IRX", false},  // registered, not on the disc
      {"cdrom0:\\SYSTEM\\EXTRA.IRX", false},  // on the disc, not registered
      {"cdrom0:\\system\\padman.irx", false},
  };
  for (const Case& c : cases) EXPECT_EQ(sceSifLoadModule(c.path, 0, nullptr) >= 0, c.loads) << c.path;
  EXPECT_EQ(sceSifLoadModule(nullptr, 0, nullptr), -1);
  EXPECT_TRUE(iopModuleLoaded("PADMAN.IRX"));
  EXPECT_FALSE(iopModuleLoaded("MCMAN.IRX"));
  EXPECT_FALSE(iopModuleLoaded("EXTRA.IRX"));
  EXPECT_TRUE(iopModuleRegistered("VDRN_AMM.IRX"));
}

TEST_F(IopModulesTest, AModuleStartsOnceAndKeepsItsIdUntilReboot) {
  const int id = sceSifLoadModule("cdrom0:\\SYSTEM\\SUMSRV.IRX", 0, nullptr);
  ASSERT_GE(id, 0);
  // With or without the version suffix it is the same module, so the load returns the existing id
  // and does not run the start function again.
  EXPECT_EQ(sceSifLoadModule("cdrom0:\\SYSTEM\\SUMSRV.IRX;1", 0, nullptr), id);
  EXPECT_EQ(g_starts, 1);
  EXPECT_NE(sceSifLoadModule("cdrom0:\\SYSTEM\\PADMAN.IRX", 0, nullptr), id);

  ASSERT_EQ(sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1"), 1);
  EXPECT_FALSE(iopModuleLoaded("SUMSRV.IRX"));
  EXPECT_FALSE(iopServerRegistered(kSumServer));
  EXPECT_GE(sceSifLoadModule("cdrom0:\\SYSTEM\\SUMSRV.IRX", 0, nullptr), 0);
  EXPECT_EQ(g_starts, 2) << "a reboot unloads: the next load starts the module again";
}

TEST_F(IopModulesTest, AModulesServerBindsAndAnswers) {
  sceSifClientData client{};
  // Binding returns 0 even when no such server exists; only a null client.serve shows that nothing
  // was found.
  EXPECT_EQ(sceSifBindRpc(&client, kSumServer, 0), 0);
  EXPECT_EQ(client.serve, nullptr) << "no server before its module is loaded";

  ASSERT_GE(sceSifLoadModule("cdrom0:\\SYSTEM\\SUMSRV.IRX", 0, nullptr), 0);
  ASSERT_EQ(sceSifBindRpc(&client, kSumServer, 0), 0);
  ASSERT_NE(client.serve, nullptr);

  int send[3] = {1, 20, 300};
  int receive[2] = {};
  static int ended = 0;
  EXPECT_EQ(
      sceSifCallRpc(
          &client, 7, 0, send, sizeof send, receive, sizeof receive, [](void* p) { ++*static_cast<int*>(p); }, &ended),
      0);
  // 1 + 20 + 300 = 321, followed by the function number 7. The end callback has also run by the
  // time the call returns.
  EXPECT_EQ(receive[0], 321);
  EXPECT_EQ(receive[1], 7);
  EXPECT_EQ(ended, 1);

  sceSifClientData unknown{};
  sceSifBindRpc(&unknown, 0x80000BADu, 0);
  EXPECT_EQ(unknown.serve, nullptr);
  EXPECT_LT(sceSifCallRpc(&unknown, 0, 0, nullptr, 0, nullptr, 0, nullptr, nullptr), 0);

  // After a reboot the old binding is stale: the call fails instead of reaching a dropped server.
  sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1");
  EXPECT_LT(sceSifCallRpc(&client, 7, 0, send, sizeof send, receive, sizeof receive, nullptr, nullptr), 0);
  // Only the first call reached the handler; the stale one failed before it.
  EXPECT_EQ(g_handled, 1);
}

TEST_F(IopModulesTest, RebootAndSyncCanAnswerNotDone) {
  CallLog log;
  // Attached after SetUp, so its reboot is not in the log.
  log.attachAll();
  // The next two reboots answer 0 and the third answers 1; likewise one sync answers 0 before the
  // next gives 1.
  iopInjectRebootNotDone(2);
  iopInjectSyncNotDone(1);
  EXPECT_EQ(sceSifRebootIop("cdrom0:\\A;1"), 0);
  EXPECT_EQ(sceSifRebootIop("cdrom0:\\B;1"), 0);
  EXPECT_EQ(sceSifRebootIop("cdrom0:\\C;1"), 1);
  EXPECT_STREQ(iopRebootPath(), "cdrom0:\\C;1");
  EXPECT_EQ(sceSifSyncIop(), 0);
  EXPECT_EQ(sceSifSyncIop(), 1);
  sceSifInitRpc(0);
  sceSifLoadModule("cdrom0:\\SYSTEM\\EXTRA.IRX", 0, nullptr);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"iop reboot cdrom0:\\A;1 0", "iop reboot cdrom0:\\B;1 0",
                                                 "iop reboot cdrom0:\\C;1 1", "iop sync 0", "iop sync 1", "iop initrpc",
                                                 "iop load cdrom0:\\SYSTEM\\EXTRA.IRX -1"}));
}

TEST(IopRegistry, TheBootDriversAreProvidedAndBadNamesRefused) {
  for (const char* name : {"SIO2MAN.IRX", "MTAPMAN.IRX", "PADMAN.IRX", "MCMAN.IRX", "MCSERV.IRX", "LIBSD.IRX",
                           "SDRDRV.IRX", "VDRN_AMM.IRX"})
    EXPECT_TRUE(iopModuleRegistered(name)) << name;
  EXPECT_FALSE(iopModuleRegistered("EXTRA.IRX"));
  EXPECT_FALSE(iopRegisterModule(nullptr, nullptr));
  EXPECT_FALSE(iopRegisterModule("", nullptr));
  // The name has 32 characters, 33 bytes with its terminator, and is refused for its length.
  EXPECT_FALSE(iopRegisterModule("A_NAME_OF_THIRTY_TWO_CHARACTERS!", nullptr));
  EXPECT_FALSE(iopRegisterServer(1, nullptr, nullptr));
}

}  // namespace
