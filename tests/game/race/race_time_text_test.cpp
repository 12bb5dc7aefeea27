/*
 * Checks the text written for a race time in its different forms, and the split of a time into
 * minutes and seconds. Two tables pair a form and a time in seconds with the exact text expected:
 * one holds ordinary times, the other times below zero or about to round up. The last test turns
 * to the limits of the buffer, cutting a text short and passing no buffer.
 */
#include "game/race/race_time_text.h"

#include <gtest/gtest.h>

namespace {

TEST(RaceTimeText, EachFormPadsSecondsBelowTen) {
  struct Case {
    RaceTimeForm form;
    float seconds;
    const char* text;
  } const cases[] = {
      {RaceTimeForm::kClock, 65.32f, "1.05.32"},
      {RaceTimeForm::kClock, 75.32f, "1.15.32"},
      {RaceTimeForm::kClock, 0.0f, "0.00.00"},
      {RaceTimeForm::kLastLapBehind, 3.5f, "Last Lap -0.03.50"},
      {RaceTimeForm::kLastLapAhead, 61.0f, "Last Lap +1.01.00"},
      {RaceTimeForm::kTimeOffLeader, 12.25f, "Time Off Leader +0.12.25"},
      {RaceTimeForm::kResult, 65.32f, "01.05.32"},
      {RaceTimeForm::kResult, 67.82f, "01.07.82"},
      {RaceTimeForm::kResult, 70.0f, "01.10.00"},
      {RaceTimeForm::kResultGap, 0.0f, "/00.00.00"},
      {RaceTimeForm::kResultGap, 67.82f - 65.32f, "/00.02.50"},
      {RaceTimeForm::kResultGap, 70.0f - 65.32f, "/00.04.68"},
      {RaceTimeForm::kResultGap, 125.5f, "/02.05.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char text[40];
    raceTimeText(text, sizeof text, c.form, c.seconds);
    EXPECT_STREQ(text, c.text);
  }
}

// A freestyle clock counts down past its end and a time not yet set is below zero: neither may
// read "-1.53.85". Seconds that round up to the next whole carry into the next column.
TEST(RaceTimeText, NeverNegativeAndRoundingCarries) {
  // 59.996 s is 60.00 to two decimals, so it has to read 1.00.00 and not 0.60.00, while 59.99 s
  // stays within its minute.
  struct Case {
    RaceTimeForm form;
    float seconds;
    const char* text;
  } const cases[] = {
      {RaceTimeForm::kClock, -6.15f, "0.00.00"},
      {RaceTimeForm::kClock, -0.001f, "0.00.00"},
      {RaceTimeForm::kResult, -113.85f, "00.00.00"},
      {RaceTimeForm::kResultGap, -2.5f, "/00.00.00"},
      {RaceTimeForm::kClock, 59.996f, "1.00.00"},
      {RaceTimeForm::kClock, 119.999f, "2.00.00"},
      {RaceTimeForm::kClock, 9.996f, "0.10.00"},
      {RaceTimeForm::kResult, 69.998f, "01.10.00"},
      {RaceTimeForm::kClock, 59.99f, "0.59.99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char text[40];
    raceTimeText(text, sizeof text, c.form, c.seconds);
    EXPECT_STREQ(text, c.text);
  }
}

TEST(RaceTimeText, CutToTheBufferAndTerminated) {
  // Five bytes hold four characters and the terminator, so the text is cut after "Time"; the x
  // fill means the terminator has to come from the call.
  char text[5] = {'x', 'x', 'x', 'x', 'x'};
  raceTimeText(text, sizeof text, RaceTimeForm::kTimeOffLeader, 61.0f);
  EXPECT_STREQ(text, "Time");
  EXPECT_EQ(raceTimeText(nullptr, 0, RaceTimeForm::kClock, 1.0f), 0);
  // 125.5 s is 2 x 60 + 5.5.
  const RaceTimeParts parts = splitRaceTime(125.5f);
  EXPECT_EQ(parts.minutes, 2);
  EXPECT_FLOAT_EQ(parts.seconds, 5.5f);
}

}  // namespace
