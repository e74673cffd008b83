// Civil time at a site from the system's time-zone database: daylight saving on both sides of
// the equator, half-hour zones, dates past the files' last transition, and names that are none.
#include <gtest/gtest.h>

#include "planning/station_texts.h"
#include "planning/time_zone.h"

namespace corvane {
namespace {

struct ZoneCase {
    const char* zone;
    int year, month, day;
    double offset_h;
};

TEST(TimeZone, OffsetsOfTheDay) {
    const ZoneCase cases[] = {
        {"Europe/Amsterdam", 2027, 3, 20, 1},  {"Europe/Amsterdam", 2027, 3, 28, 2},  // the change is at 02:00
        {"Europe/Amsterdam", 2027, 10, 31, 1}, {"America/Denver", 2026, 7, 1, -6},
        {"America/Denver", 2026, 12, 12, -7},  {"Asia/Tokyo", 2026, 7, 1, 9},
        {"Asia/Kolkata", 2026, 1, 1, 5.5},     {"Australia/Sydney", 2026, 1, 15, 11},
        {"Australia/Sydney", 2026, 7, 15, 10}, {"Europe/Amsterdam", 2090, 7, 1, 2},  // past 2037: the zone's rule
        {"Europe/Amsterdam", 2090, 1, 1, 1},   {"America/Denver", 2090, 7, 1, -6},
        {"Australia/Sydney", 2090, 1, 15, 11}, {"UTC", 2026, 7, 1, 0},
    };
    for (const ZoneCase& c : cases) {
        const auto offset = ZoneOffsetOnDay(c.zone, c.year, c.month, c.day);
        ASSERT_TRUE(offset) << c.zone;
        EXPECT_EQ(*offset, c.offset_h) << c.zone << " " << c.year << "-" << c.month << "-" << c.day;
    }
    EXPECT_EQ(OffsetText(5.5), "UTC+5:30");
    EXPECT_EQ(OffsetText(-6), "UTC-6");
}

TEST(TimeZone, NamesThatAreNoZone) {
    for (const char* name : {"", "Mars/Olympus", "../../etc/passwd", "/etc/localtime", "Europe/Amsterdam\n"})
        EXPECT_FALSE(ZoneOffsetOnDay(name, 2026, 7, 1)) << name;
    EXPECT_FALSE(ZoneOffsetOnDay("Europe/Amsterdam", 2027, 2, 30));
}

// The planner's times follow the site's zone for the date, or say that a fixed offset is used.
TEST(TimeZone, PlannerTimesNameTheirClock) {
    std::vector<TextProblem> problems;
    const PlannerSettings summer =
        PlannerOf({{"planner.timeZone", "America/Denver"}, {"planner.utcOffset", "-7"}, {"planner.date", "2026-07-01"}},
                  problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(summer.day.utcOffset_h, -6);
    EXPECT_EQ(TimesNoteText(summer), "Times local in America/Denver (UTC-6 on 2026-07-01).");
    const PlannerSettings fixed = PlannerOf({{"planner.utcOffset", "-7"}, {"planner.date", "2026-07-01"}}, problems);
    EXPECT_EQ(TimesNoteText(fixed), "Times at the fixed offset UTC-7: no time zone given.");
    const PlannerSettings today = PlannerOf({}, problems);
    EXPECT_NE(TimesNoteText(today).find("no date given"), std::string::npos);
    PlannerOf({{"planner.timeZone", "Mars/Olympus"}}, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].key, "planner.timeZone");
}

}  // namespace
}  // namespace corvane
