#include "MissionClock.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

// Formatting goes through snprintf, which every C library of the builds has (some lack the
// floating std::to_chars). Into a buffer on the stack: no text here is longer than 32 characters.
template <typename... Args> std::string formatted(const char* format, Args... args) {
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, format, args...);
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string formatInteger(std::int64_t value) {
    return formatted("%" PRId64, value);
}

// trunc towards zero into 64 bits without switching the x87 rounding mode (a slow, serialising
// instruction): round to nearest, then step back by one where that went past the value.
std::int64_t trunc64(Extended value) {
    std::int64_t n = extLlrint(value);
    if (value >= 0.0L && n > value)
        --n;
    else if (value < 0.0L && n < value)
        ++n;
    return n;
}

// trunc into the 32-bit integers of the calendar conversion; every value it meets fits.
std::int32_t trunc32(Extended value) {
    return static_cast<std::int32_t>(trunc64(value));
}

// Hours since midnight before the impact day's, before the mod 24.
std::int64_t hourCount(Extended simTime) {
    return trunc64((simTime / SecondsPerDay + EpochDayFraction) * 24.0L);
}

} // namespace

double mjdAt(Extended simTime) {
    return static_cast<double>(simTime / SecondsPerDay + ImpactEpoch);
}

std::int32_t dayNumberOfMjd(double mjd) {
    const double jd = mjd + 2400000.5;
    return trunc32(static_cast<Extended>(jd) + 0.5L);
}

CalendarDate calendarDateOfMjd(double mjd) {
    return calendarDateOfDayNumber(dayNumberOfMjd(mjd));
}

CalendarDate calendarDateOfDayNumber(std::int32_t Z) {
    const std::int32_t alpha = trunc32((Z - 1867216.25L) / 36524.25L);
    const std::int32_t B = Z + 1 + alpha - trunc32(alpha / 4.0L) + 1524;
    const std::int32_t C = trunc32((B - 122.1L) / 365.25L);
    const std::int32_t D = trunc32(C * 365.25L);
    const std::int32_t E = trunc32((B - D) / 30.6001L);
    const double day = static_cast<double>(B - D) - static_cast<double>(trunc32(E * 30.6001L));
    if (E > 13)
        return {day, E - 13, C - 4715};
    return {day, E - 1, C - 4716};
}

std::string formatGeneral(double value) {
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return formatInteger(static_cast<std::int64_t>(value));
    return formatted("%.15g", value);
}

namespace {

DateTexts dateTextsOfDayNumber(std::int32_t dayNumber) {
    const CalendarDate date = calendarDateOfDayNumber(dayNumber);
    return {formatGeneral(date.day), formatInteger(date.month), formatInteger(date.year)};
}

std::string hourTextOf(std::int64_t hour) {
    return formatted(" Stunden:  %" PRId64, hour);
}

} // namespace

DateTexts dateTextsOf(double mjd) {
    return dateTextsOfDayNumber(dayNumberOfMjd(mjd));
}

std::int64_t hourOfDay(Extended simTime) {
    return hourCount(simTime) % 24;
}

std::string hourText(Extended simTime) {
    return hourTextOf(hourOfDay(simTime));
}

ReadoutTurn ReadoutClock::moveTo(Extended simTime) {
    if (simTime >= from_ && simTime <= until_)
        return {};
    ++spansFormed_;
    const std::int64_t hours = hourCount(simTime);
    const std::int32_t dayNumber = dayNumberOfMjd(mjdAt(simTime));
    const ReadoutTurn turn{dayNumber != dayNumber_, hours % 24 != hourOfDay_};
    if (turn.date) {
        date_ = dateTextsOfDayNumber(dayNumber);
        dayNumber_ = dayNumber;
    }
    if (turn.hour) {
        hourOfDay_ = hours % 24;
        hour_ = hourTextOf(hourOfDay_);
    }

    constexpr Extended SecondsPerHour = 3600.0L;
    constexpr Extended Margin = 0.001L; // [s], far beyond the rounding of either formula
    // The next full hour in exact arithmetic: (hours + 1) / 24 = simTime / 86400 + 0.96806.
    const Extended nextHour = (hours + 1) * SecondsPerHour - EpochDayFraction * SecondsPerDay;
    const Extended until = nextHour - Margin;
    from_ = simTime;
    until_ =
        until > simTime && hourCount(until) == hours && dayNumberOfMjd(mjdAt(until)) == dayNumber
            ? until
            : simTime;
    return turn;
}
