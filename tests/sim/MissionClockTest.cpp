// Mission clock: dates and hours of simulated times around midnights, month and year turns and the
// leap day, checked against the impact instant (26.9.2022 23:14 UTC) and against an independent
// calendar computation.

#include "MissionClock.h"
#include "RunStep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

// The first midnight after the impact: (1 - 0.96806) days = 2759.616 s.
constexpr Extended FirstMidnight = 2759.616L; // [s]
constexpr Extended Day = 86400.0L;            // [s]
// The run's TimeStep at the speed bar's start position, 25 * 0.004 s in extended precision.
const Extended StartSpeedStep = timeStepAt(25); // [s]

struct ClockRow {
    const char* name;
    Extended simTime; // [s]
    const char* day;
    const char* month;
    const char* year;
    int hour;
};

// Expected dates: the impact instant plus simTime, read off the Gregorian calendar by hand.
const ClockRow clockRows[] = {
    {"impact", 0.0L, "26", "9", "2022", 23},
    {"justBeforeFirstMidnight", FirstMidnight - StartSpeedStep, "26", "9", "2022", 23},
    {"firstMidnight", FirstMidnight, "27", "9", "2022", 0},
    {"step27598", 27597 * StartSpeedStep, "27", "9", "2022", 0},
    {"step27597", 27596 * StartSpeedStep, "26", "9", "2022", 23},
    {"oneHourAfter", 3600.0L, "27", "9", "2022", 0},
    {"twoHoursAfter", 7200.0L, "27", "9", "2022", 1},
    {"oneDayAfter", Day, "27", "9", "2022", 23},
    {"intoOctober", FirstMidnight + 4 * Day, "1", "10", "2022", 0},
    {"lastOfSeptember", FirstMidnight + 4 * Day - 1.0L, "30", "9", "2022", 23},
    {"intoNewYear", FirstMidnight + 96 * Day, "1", "1", "2023", 0},
    {"newYearsEve", FirstMidnight + 96 * Day - 1.0L, "31", "12", "2022", 23},
    {"leapDay", FirstMidnight + 520 * Day, "29", "2", "2024", 0},
    {"afterLeapDay", FirstMidnight + 521 * Day, "1", "3", "2024", 0},
};

class ClockReadoutsTest : public testing::TestWithParam<ClockRow> {};

TEST_P(ClockReadoutsTest, DateAndHour) {
    const ClockRow& row = GetParam();
    const DateTexts texts = dateTextsOf(mjdAt(row.simTime));
    EXPECT_EQ(texts.day, row.day);
    EXPECT_EQ(texts.month, row.month);
    EXPECT_EQ(texts.year, row.year);
    EXPECT_EQ(hourOfDay(row.simTime), row.hour);
    EXPECT_EQ(hourText(row.simTime), " Stunden:  " + std::to_string(row.hour));
}

INSTANTIATE_TEST_SUITE_P(Calendar, ClockReadoutsTest, testing::ValuesIn(clockRows),
                         [](const testing::TestParamInfo<ClockRow>& info) {
                             return std::string(info.param.name);
                         });

TEST(HourReadoutTest, ImpactTextHasTwoBlanksAfterTheColon) {
    EXPECT_EQ(hourText(0.0L), ImpactHourText);
    EXPECT_EQ(std::string(ImpactHourText), " Stunden:  23");
}

// Walk 109 simulated days as the run loop would at speed 25 (SimTime the accumulated sum of its
// TimeStep), checked every 3599 steps (359.9 s), and compare every readout with std::chrono's
// calendar, an independent implementation. The date and the hour must turn over together, exactly
// at midnight.
TEST(CalendarTest, AgreesWithIndependentCalendarAlongTheRunsSteps) {
    using namespace std::chrono;
    // The impact instant, 2022-09-26 23:14:00.384 UTC, in milliseconds since the Unix epoch.
    const sys_time<milliseconds> impact =
        sys_days{year{2022} / September / 26} + hours{23} + minutes{14} + milliseconds{384};
    const long stepsPerCheck = 3599; // an odd stride so checks fall at every minute of the hour
    Extended simTime = 0.0L;
    long step = 0;
    for (long check = 0; check < 3L * 365 * 24; ++check) {
        for (long i = 0; i < stepsPerCheck; ++i)
            simTime += StartSpeedStep;
        step += stepsPerCheck;
        // Skip instants within 1 ms of a midnight, where the MJD's rounding decides.
        const auto at = impact + milliseconds{static_cast<long long>(simTime * 1000.0L)};
        const auto msOfDay = (at - floor<days>(at)).count();
        if (msOfDay < 2 || msOfDay > 86400000 - 2)
            continue;
        const year_month_day ymd{floor<days>(at)};
        const auto hour = duration_cast<hours>(at - floor<days>(at)).count();
        const DateTexts texts = dateTextsOf(mjdAt(simTime));
        ASSERT_EQ(texts.day, std::to_string(static_cast<unsigned>(ymd.day()))) << "step " << step;
        ASSERT_EQ(texts.month, std::to_string(static_cast<unsigned>(ymd.month())))
            << "step " << step;
        ASSERT_EQ(texts.year, std::to_string(static_cast<int>(ymd.year()))) << "step " << step;
        ASSERT_EQ(hourOfDay(simTime), hour) << "step " << step;
    }
}

// Every civil day of a century from the impact on, at its midnight turn: a second before it the
// readouts show the day before and hour 23, a second after it the day and hour 0, as std::chrono's
// calendar (an independent implementation) has them; for the first four years every hour's turn
// too. The run's readout clock, moved forward through the same instants, shows the same texts. A
// fault that shows a wrong date on a few days of the year, or only in some years (the leap days of
// 2024 and 2028, none in 2100), fails here, whatever the run's speed.
TEST(CalendarTest, EveryMidnightTurnOfACenturyAgreesWithIndependentCalendar) {
    using namespace std::chrono;
    const sys_time<milliseconds> impact =
        sys_days{year{2022} / September / 26} + hours{23} + minutes{14} + milliseconds{384};
    // The simulated time of an instant given in milliseconds since the impact [s].
    const auto simTimeOf = [](milliseconds sinceImpact) {
        return static_cast<Extended>(sinceImpact.count()) / 1000.0L;
    };
    const auto civil = [](sys_time<milliseconds> at) {
        const year_month_day ymd{floor<days>(at)};
        return std::to_string(static_cast<unsigned>(ymd.day())) + "." +
               std::to_string(static_cast<unsigned>(ymd.month())) + "." +
               std::to_string(static_cast<int>(ymd.year())) +
               " Stunden:  " + std::to_string(duration_cast<hours>(at - floor<days>(at)).count());
    };
    const auto shown = [](const DateTexts& date, const std::string& hour) {
        return date.day + "." + date.month + "." + date.year + hour;
    };
    ReadoutClock clock;
    long checked = 0;
    const auto check = [&](sys_time<milliseconds> at) {
        const Extended simTime = simTimeOf(at - impact);
        const std::string expected = civil(at);
        ASSERT_EQ(shown(dateTextsOf(mjdAt(simTime)), hourText(simTime)), expected)
            << "at " << static_cast<double>(simTime) << " s";
        clock.moveTo(simTime);
        ASSERT_EQ(shown(clock.date(), clock.hour()), expected)
            << "readout clock at " << static_cast<double>(simTime) << " s";
        ++checked;
    };
    const sys_days firstDay = ceil<days>(impact);
    const sys_days hourlyUntil = sys_days{year{2026} / September / 27};
    const sys_days lastDay = sys_days{year{2122} / September / 27};
    for (sys_days day = firstDay; day <= lastDay; day += days{1}) {
        const int turns = day < hourlyUntil ? 24 : 1;
        for (int hour = 0; hour < turns; ++hour) {
            const sys_time<milliseconds> turn = day + hours{hour};
            check(turn - seconds{1});
            check(turn + seconds{1});
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
    EXPECT_GT(checked, 2 * (4 * 365 * 24 + 96 * 365));
}

// At speed 99 the run reaches, by its own accumulation SimTime += TimeStep from 0, SimTime
// 4149959.61599968 s at the start of step 10,479,697: the MJD is the double just below 59897, and
// the Julian Day formed from it as a double, MJD + 2400000.5, rounds up to the 14th's midnight.
// So the date has turned while the hour, formed from SimTime in extended precision, still shows
// 23. A Julian Day kept in extended precision would show the 13th for that step.
TEST(CalendarTest, DateTurnsOneStepAheadOfTheHourAtSpeed99) {
    struct Row {
        long step; // the readouts show SimTime after step - 1 additions
        const char* day;
        int hour;
    };
    const Row rows[] = {
        {10'479'696, "13", 23},
        {10'479'697, "14", 23}, // the double Julian Day has turned, the hour has not
        {10'479'698, "14", 0},
    };
    const Extended timeStep = timeStepAt(99);
    Extended simTime = 0.0L;
    long additions = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE("step " + std::to_string(row.step));
        for (; additions < row.step - 1; ++additions)
            simTime += timeStep;
        if (row.step == 10'479'697) {
            EXPECT_NEAR(static_cast<double>(simTime), 4149959.61599968, 1e-8);
        }
        const DateTexts texts = dateTextsOf(mjdAt(simTime));
        EXPECT_EQ(texts.day + "." + texts.month + "." + texts.year,
                  std::string(row.day) + ".11.2022");
        EXPECT_EQ(hourText(simTime), " Stunden:  " + std::to_string(row.hour));
    }
}

// The run's readout clock: after every move its texts are those formed afresh for the time, and it
// reports as turned exactly the readouts that now read differently from before the move. Moved as
// runs move it, by the sum of their steps, across hours and midnights; in microsecond steps across
// a midnight far from the epoch, where the date may turn a few microseconds ahead of the hour (the
// Julian Day is a double); and back to the impact, as a new run starts over.
TEST(ReadoutClockTest, TurnsExactlyWhenTheTextsChange) {
    struct Row {
        const char* name;
        Extended from; // [s]
        Extended step; // [s]
        long moves;
        bool crossesMidnight;
    };
    const Row rows[] = {
        {"impact at speed 25", 0.0L, StartSpeedStep, 40'000, true},
        {"leap day at speed 100", FirstMidnight + 519 * Day - 1800.0L, timeStepAt(100), 10'000,
         true},
        {"year turn at speed 1", FirstMidnight + 96 * Day - 2.0L, timeStepAt(1), 1'000, true},
        {"microseconds across a midnight", FirstMidnight + 48 * Day - 1e-4L, 1e-6L, 200, true},
        {"within one hour, forwards", FirstMidnight + 3 * Day + 60.0L, 7.0L, 400, false},
        {"within one hour, backwards", FirstMidnight + 3 * Day + 3000.0L, -7.0L, 400, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ReadoutClock clock;
        DateTexts date;
        std::string hour;
        bool dateTurned = false;
        for (long i = 0; i <= row.moves; ++i) {
            // The last move goes back to the impact.
            const Extended t = i < row.moves ? row.from + row.step * i : 0.0L;
            const ReadoutTurn turn = clock.moveTo(t);
            const DateTexts expectedDate = dateTextsOf(mjdAt(t));
            const std::string expectedHour = hourText(t);
            ASSERT_EQ(clock.date(), expectedDate) << "move " << i;
            ASSERT_EQ(clock.hour(), expectedHour) << "move " << i;
            ASSERT_EQ(turn.date, expectedDate != date) << "move " << i;
            ASSERT_EQ(turn.hour, expectedHour != hour) << "move " << i;
            if (i > 0 && i < row.moves)
                dateTurned = dateTurned || turn.date;
            date = expectedDate;
            hour = expectedHour;
        }
        EXPECT_EQ(dateTurned, row.crossesMidnight);
        EXPECT_EQ(hour, ImpactHourText);
    }
}

// The clock forms the day and the hour anew only where a move leaves its span: about once a
// simulated hour (twice at most: the last millisecond before the hour is a span of its own),
// however many steps the hour takes.
TEST(ReadoutClockTest, FormsTheReadoutsAboutOnceAnHour) {
    constexpr long Hours = 6;
    for (const int speed : {1, 25, 100}) {
        ReadoutClock clock;
        const Extended step = timeStepAt(speed);
        const long moves = static_cast<long>(Hours * 3600.0L / step);
        for (long i = 0; i < moves; ++i)
            clock.moveTo(step * i);
        EXPECT_GE(clock.spansFormed(), Hours) << "speed " << speed;
        EXPECT_LE(clock.spansFormed(), 2 * Hours + 2)
            << "speed " << speed << ", " << moves << " moves";
    }
}

TEST(CalendarTest, MeeusConversionOfKnownJulianDays) {
    struct Row {
        const char* name;
        double mjd;
        CalendarDate expected;
    };
    // MJD 51544 is 2000-01-01 0h, MJD 0 is 1858-11-17 and MJD 15078 is 1900-02-28 (published
    // epochs); MJD 59848.96806 is the impact.
    const Row rows[] = {
        {"J2000", 51544.0, {1.0, 1, 2000}},
        {"MJD origin", 0.0, {17.0, 11, 1858}},
        {"impact", 59848.96806, {26.0, 9, 2022}},
        {"1900 not a leap year", 15078.0, {28.0, 2, 1900}},
        {"day after 28.2.1900", 15079.0, {1.0, 3, 1900}},
        {"2000 a leap year", 51603.0, {29.0, 2, 2000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(calendarDateOfMjd(row.mjd), row.expected);
    }
}

TEST(FormattingTest, GeneralFloatText) {
    EXPECT_EQ(formatGeneral(26.0), "26");
    EXPECT_EQ(formatGeneral(1.0), "1");
    EXPECT_EQ(formatGeneral(1.5), "1.5");
    EXPECT_EQ(formatGeneral(-3.0), "-3");
}

} // namespace
