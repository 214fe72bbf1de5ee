/*
 * Checks the text helpers for counts, padding, times and node speeds against exact expected
 * strings. The tests share no state, and a failing row does not stop the rows after it.
 */
#include <gtest/gtest.h>

#include "tools/format.h"

namespace {

TEST(Format, CountGroupsThousandsAndAligns) {
  struct Case { int64_t value; int width; const char* text; };
  // The width is a minimum that counts the separators: 8902 at width 16 is eleven spaces plus five
  // characters. The magnitude of INT64_MIN does not fit in int64_t, so plain negation would
  // overflow.
  const Case cases[] = {
      {0, 0, "0"},
      {999, 0, "999"},
      {1000, 0, "1,000"},
      {1234567, 0, "1,234,567"},
      {1000001, 0, "1,000,001"},  // inner groups keep their zeros
      {-5, 0, "-5"},
      {-1234, 0, "-1,234"},
      {INT64_MIN, 0, "-9,223,372,036,854,775,808"},
      {8902, 16, "           8,902"},
      {20, 5, "   20"},
      {1234567, 3, "1,234,567"},  // never cut
      {42, -4, "42"},             // no padding for widths of 0 or less
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatCount(c.value, c.width), c.text) << c.value << " width " << c.width;
}

TEST(Format, PadTextAlignsBySign) {
  // The sign works the other way round from FormatCount: a negative width pads on the left, a
  // positive one on the right.
  EXPECT_EQ(PadText("ab", -5), "   ab");
  EXPECT_EQ(PadText("ab", 5), "ab   ");
  EXPECT_EQ(PadText("abcdef", -3), "abcdef");
  EXPECT_EQ(PadText("abcdef", 3), "abcdef");
  EXPECT_EQ(PadText("ab", 0), "ab");
}

TEST(Format, TimeBuildsHoursMinutesSeconds) {
  struct Case { int64_t ms; const char* text; };
  // Larger units appear once reached, and the units after the first take two digits: 61234 ms is
  // one minute and 1.234 s, so 1m01.234.
  const Case cases[] = {
      {0, "0.000"},          {7, "0.007"},           {1234, "1.234"},
      {59999, "59.999"},     {60000, "1m00.000"},    {61234, "1m01.234"},
      {600000, "10m00.000"}, {3599999, "59m59.999"}, {3600000, "1h00m00.000"},
      {3601000, "1h00m01.000"}, {3661001, "1h01m01.001"}, {36000000, "10h00m00.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTime(c.ms), c.text) << c.ms;
}

TEST(Format, SpeedUsesUnitsAndRoundsHalfToEven) {
  struct Case { int64_t ms; uint64_t nodes; const char* text; };
  // Three digits are kept, and the number of decimals follows the unrounded rate: 9996 is below
  // 10000, gets two decimals and becomes 10.00k, while 12345 gets one.
  const Case cases[] = {
      {0, 12345, "o-o"},
      {1000, 123456789, "123M"},
      {1000, 12345678, "12.3M"},
      {1000, 1234567, "1.23M"},
      {1000, 123456, "123k"},
      {1000, 12345, "12.3k"},
      {1000, 1234, "1.23k"},
      {1000, 999, "999"},
      {1000, 9996, "10.00k"},            // rounds up across the unit boundary
      {1000, 5000000000ULL, "5000M"},
      {1000, 1005, "1.00k"},             // 100.5 rounds to the even 100
      {1000, 1015, "1.02k"},             // 101.5 rounds to the even 102
      {1000, 2500000, "2.50M"},
      {1000, 12500000, "12.5M"},
      {2000, 1, "0"},                    // 0.5 nodes per second rounds to the even 0
      {2000, 3, "2"},                    // 1.5 rounds to 2
      {3, 10, "3.33k"},                  // 3333.33 per second
      {15, 8902, "593k"},
      {1, 10000000000000000ULL, "10000000000000M"},  // no overflow on huge counts
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatSpeed(c.ms, c.nodes), c.text) << c.nodes << " in " << c.ms << " ms";
}

}  // namespace
