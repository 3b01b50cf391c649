#pragma once
// The mission clock: simulated time since the impact turned into the calendar date and the UTC hour
// that the side panel shows.
//
// Simulated time zero is the impact instant, 26 September 2022, 23:14:00.384 UTC, as a Modified
// Julian Date (MJD = JD - 2400000.5).

#include "Extended.h"

#include <cstdint>
#include <limits>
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
DateTexts dateTextsOf(double mjd);

// Hour of day, UTC, 0..23:  trunc((simTime / 86400 + 0.96806) * 24) mod 24.
// Because 0.96806 is the epoch's day fraction, hour and date turn over together at midnight.
std::int64_t hourOfDay(Extended simTime);

// " Stunden:  " followed by the hour without leading zero.
std::string hourText(Extended simTime);

// A double as general floating-point text: integral values without decimals ("26"),
// others with up to 15 significant digits.
std::string formatGeneral(double value);

// Which readouts a move of the clock turned.
struct ReadoutTurn {
    bool date = false; // day, month or year
    bool hour = false;
    bool any() const { return date || hour; }
};

// The four readouts of a run: the date of mjdAt(t) and the hour of t, for the time t it was last
// moved to. The run moves it at every step, while the texts change once a simulated hour; between
// moves it knows a span of time in which neither can change, so that a move within it costs two
// comparisons.
//
// The span: the day number and the hour count (before the mod 24) are non-decreasing functions of
// the time, as each rounding step of their formulas is, so where both ends of a span agree, every
// time in between agrees too. A span runs from the time of the move to the next full hour less a
// millisecond, confirmed at its end; where that confirmation fails, it is the time itself.
class ReadoutClock {
public:
    // Moves the clock to `simTime` and says which readouts now read differently from before the
    // move; at the first move, all of them.
    ReadoutTurn moveTo(Extended simTime);

    // The readouts at the time of the last move (empty before the first), owned by the clock.
    const DateTexts& date() const { return date_; }
    const std::string& hour() const { return hour_; }
    // How many moves fell outside the span and formed the day and hour anew: about one a simulated
    // hour, however many steps it takes.
    std::int64_t spansFormed() const { return spansFormed_; }

private:
    // Where the texts cannot change: [from_, until_]. NaN contains no time.
    Extended from_ = std::numeric_limits<double>::quiet_NaN();
    Extended until_ = std::numeric_limits<double>::quiet_NaN();
    // What the texts were formed from; -1 is neither a day number nor an hour of these times.
    std::int32_t dayNumber_ = -1;
    std::int64_t hourOfDay_ = -1;
    DateTexts date_;
    std::string hour_;
    std::int64_t spansFormed_ = 0;
};
