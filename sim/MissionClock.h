#pragma once
// The mission clock: simulated time since the impact turned into the calendar date and the UTC hour
// that the side panel shows.
//
// Simulated time zero is the impact instant, 26 September 2022, 23:14:00.384 UTC, as a Modified
// Julian Date (MJD = JD - 2400000.5).

#include "Extended.h"

#include <cstdint>
#include <string>

inline constexpr Extended ImpactEpoch = 59848.96806L;  // [MJD, days]
inline constexpr Extended EpochDayFraction = 0.96806L; // fractional day of ImpactEpoch [days]
inline constexpr Extended SecondsPerDay = 86400.0L;    // [s/day]
inline constexpr const char* ImpactHourText = " Stunden:  23"; // the hour readout at the impact

// The MJD of a simulated time, formed in extended precision and handed on as a double:
//   MJD = simTime / 86400 + 59848.96806
double mjdAt(Extended simTime);

struct CalendarDate {
    double day; // day of the month; integral, but kept as the float the conversion yields
    std::int32_t month;
    std::int32_t year;
    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// The Julian Day Number of the civil day (from 0 h UTC) holding an instant given as MJD:
//   JD = MJD + 2400000.5 (a double),  Z = trunc(JD + 0.5)
std::int32_t dayNumberOfMjd(double mjd);

// Gregorian calendar date of a Julian Day Number: the conversion of Meeus, "Astronomical
// Algorithms", chapter 7, with the Gregorian correction always applied.
CalendarDate calendarDateOfDayNumber(std::int32_t Z);

// Gregorian calendar date of an instant given as MJD.
CalendarDate calendarDateOfMjd(double mjd);

// The three texts of the date fields: day, month, year ("26", "9", "2022").
struct DateTexts {
    std::string day;
    std::string month;
    std::string year;
    friend bool operator==(const DateTexts&, const DateTexts&) = default;
};
// The date changes once a simulated day while the run asks for it at every step, so the texts of
// the last day number are kept: the reference stays valid until the next call.
const DateTexts& dateTextsOf(double mjd);

// Hour of day, UTC, 0..23:  trunc((simTime / 86400 + 0.96806) * 24) mod 24.
// Because 0.96806 is the epoch's day fraction, hour and date turn over together at midnight.
std::int64_t hourOfDay(Extended simTime);

// A time t >= simTime up to which the readouts cannot change: every time in [simTime, t] has the
// day number and the hour (before the mod 24) of simTime, so the same date and hour texts. Both are
// non-decreasing functions of the time (each rounding step of their formulas is), so values equal
// at both ends hold in between. t is the next full hour less a millisecond, confirmed at t; where
// that confirmation fails, simTime itself.
Extended readoutsSteadyUntil(Extended simTime);

// " Stunden:  " followed by the hour without leading zero. The text of the last hour is kept; the
// reference stays valid until the next call.
const std::string& hourText(Extended simTime);

// A double as general floating-point text: integral values without decimals ("26"),
// others with up to 15 significant digits.
std::string formatGeneral(double value);
