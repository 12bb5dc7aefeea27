#include "platform/host/frame_pacer.h"

#include <gtest/gtest.h>

#include "fake_clock.h"

namespace {

TEST(FramePacer, WithoutAClockNothingWaits) {
  FramePacer pacer;
  framePacerWait(&pacer);
  EXPECT_EQ(pacer.paced, 0u);
}

TEST(FramePacer, LateByMoreThanSixBlanksRestartsFromNow) {
  struct Case {
    double lateBy;  // seconds past the next blank's due time
    bool restarts;
  } const cases[] = {{0.0, false}, {0.099, false}, {0.101, true}, {5.0, true}};
  for (const Case& c : cases) {
    FakeClock clock;
    clock.t = 2.0;
    FramePacer pacer;
    framePacerStart(&pacer, &clock);
    clock.t = framePacerNextDue(pacer) + c.lateBy;
    const double now = clock.t;
    framePacerWait(&pacer);
    EXPECT_EQ(clock.t, now) << "late by " << c.lateBy << ": at once";
    EXPECT_EQ(pacer.restarts, c.restarts ? 1u : 0u) << "late by " << c.lateBy;
    const double next = c.restarts ? now + kHostBlankSeconds : 2.0 + 2 * kHostBlankSeconds;
    EXPECT_NEAR(framePacerNextDue(pacer), next, 1e-9) << "late by " << c.lateBy;
  }
}

// What the waits slept is counted, and only that: a late blank, caught up
// or restarting the schedule, adds nothing; a new schedule keeps the total.
TEST(FramePacer, CountsTheTimeItHeldTheBlanks) {
  struct Case {
    double workedFor;  // seconds from the schedule's start to the wait
    double held;       // what the wait adds to the total
  } const cases[] = {{0.0, kHostBlankSeconds}, {0.010, kHostBlankSeconds - 0.010}, {0.020, 0.0}, {0.5, 0.0}};
  for (const Case& c : cases) {
    FakeClock clock;
    clock.t = 3.0;
    FramePacer pacer;
    framePacerStart(&pacer, &clock);
    pacer.held = 1.0;  // from an earlier schedule
    clock.t += c.workedFor;
    framePacerWait(&pacer);
    EXPECT_NEAR(pacer.held, 1.0 + c.held, 1e-9) << "worked for " << c.workedFor;
  }
}

TEST(FramePacer, AnHourOfBlanksKeepsItsSchedule) {
  FakeClock clock;
  FramePacer pacer;
  framePacerStart(&pacer, &clock);
  for (int i = 0; i < 60 * 3600; ++i) framePacerWait(&pacer);
  EXPECT_NEAR(clock.t, 3600.0, 1e-6) << "no error accumulates";
  EXPECT_NEAR(pacer.held, 3600.0, 1e-6) << "every blank held its whole field";
  EXPECT_EQ(pacer.restarts, 0u);
}

}  // namespace
