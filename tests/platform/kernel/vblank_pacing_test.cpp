#include <gtest/gtest.h>

#include "../host/fake_clock.h"
#include "platform/host/host_backend.h"
#include "platform/kernel/vblank.h"

namespace {

class VblankPacing : public ::testing::Test {
 protected:
  void SetUp() override {
    kernelWaitNextVblank();  // start on a blank boundary, whatever earlier tests charged
    kernelVblankSetPacingClock(&clock_);
  }
  void TearDown() override { kernelVblankSetPacingClock(nullptr); }
  FakeClock clock_;
};

TEST_F(VblankPacing, SixtyWaitsTakeOneSecondAndOneBlankEach) {
  const uint64_t blanks = kernelVblankCount();
  const uint64_t cycles = kernelNow();
  for (int i = 1; i <= 60; ++i) {
    ASSERT_EQ(kernelVblankPump(), 1u);
    ASSERT_EQ(kernelVblankCount(), blanks + i);
    ASSERT_NEAR(clock_.t, i / 60.0, 1e-6) << "wait " << i;
  }
  EXPECT_NEAR(clock_.t, 1.0, 1e-6);
  EXPECT_EQ(kernelNow() - cycles, 60ull * kCyclesPerVblank) << "the same cycles as headless";
  EXPECT_EQ(clock_.sleeps, 60);
}

TEST_F(VblankPacing, ChargedWorkGivesTheSameBlanksAsHeadlessAndPacesEach) {
  // Work of 2.5 blanks, then a busy-wait: three blanks, each on its own wall time.
  kernelChargeCycles(kCyclesPerVblank * 5 / 2);
  const uint64_t blanks = kernelVblankCount();
  EXPECT_EQ(kernelVblankPump(), 2u);
  EXPECT_EQ(kernelVblankPump(), 1u);
  EXPECT_EQ(kernelVblankCount(), blanks + 3);
  EXPECT_NEAR(clock_.t, 3 / 60.0, 1e-6);
}

TEST_F(VblankPacing, AShortStallIsCaughtUpAndALongOneRestartsTheSchedule) {
  for (int i = 0; i < 10; ++i) kernelWaitNextVblank();
  const double d10 = clock_.t;
  ASSERT_NEAR(d10, 10 / 60.0, 1e-6);

  // 50 ms late: three waits return at once (D(11), D(12) passed, D(13) is now), then D(14).
  clock_.t += 0.050;
  const double stalled = clock_.t;
  for (int i = 0; i < 3; ++i) {
    kernelWaitNextVblank();
    EXPECT_NEAR(clock_.t, stalled, 1e-9) << "wait " << i << " at once";
  }
  kernelWaitNextVblank();
  EXPECT_NEAR(clock_.t, d10 + 4 / 60.0, 1e-6);
  EXPECT_EQ(kernelVblankPacingRestarts(), 0u);

  // 150 ms late: the schedule restarts; that wait at once, the next 1/60 s later.
  clock_.t += 0.150;
  const double late = clock_.t;
  const uint64_t restarts = kernelVblankPacingRestarts();
  kernelWaitNextVblank();
  EXPECT_EQ(clock_.t, late);
  EXPECT_EQ(kernelVblankPacingRestarts(), restarts + 1);
  kernelWaitNextVblank();
  EXPECT_NEAR(clock_.t, late + 1 / 60.0, 1e-6);
}

// Every delivered blank is a wait point of the host back end, before the blank's hooks run.
TEST_F(VblankPacing, EachBlankPumpsTheBackEndsEventsFirst) {
  class Pumps final : public HostBackend {
   public:
    bool hasPads() const override { return false; }
    bool hasAudio() const override { return false; }
    void pumpEvents() override { ++pumps; }
    void present(const HostPicture&) override {}
    HostPadFrame padFrame(int) override { return {}; }
    void queueAudio(const int16_t*, int) override {}
    bool quitRequested() const override { return false; }
    int pumps = 0;
  } backend;
  static int pumpsAtHook;
  pumpsAtHook = -1;
  auto hook = [](void* user) { pumpsAtHook = static_cast<Pumps*>(user)->pumps; };
  hostSetBackend(&backend);
  ASSERT_TRUE(kernelVblankAddHook(hook, &backend));
  kernelChargeCycles(kCyclesPerVblank);
  kernelVblankPump();
  kernelVblankRemoveHook(hook, &backend);
  hostSetBackend(nullptr);
  EXPECT_EQ(backend.pumps, 1);
  EXPECT_EQ(pumpsAtHook, 1);
}

}  // namespace
