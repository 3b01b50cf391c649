#include "MissionClock.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

std::string formatInteger(std::int64_t value) {
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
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
    std::array<char, 32> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, 15);
    return std::string(buffer.data(), result.ptr);
}

const DateTexts& dateTextsOf(double mjd) {
    static std::int32_t lastDayNumber = -1;
    static DateTexts texts;
    const std::int32_t dayNumber = dayNumberOfMjd(mjd);
    if (dayNumber != lastDayNumber) {
        const CalendarDate date = calendarDateOfDayNumber(dayNumber);
        texts = {formatGeneral(date.day), formatInteger(date.month), formatInteger(date.year)};
        lastDayNumber = dayNumber;
    }
    return texts;
}

namespace {

// Hours since midnight before the impact day's, before the mod 24.
std::int64_t hourCount(Extended simTime) {
    return trunc64((simTime / SecondsPerDay + EpochDayFraction) * 24.0L);
}

} // namespace

std::int64_t hourOfDay(Extended simTime) {
    return hourCount(simTime) % 24;
}

Extended readoutsSteadyUntil(Extended simTime) {
    constexpr Extended SecondsPerHour = 3600.0L;
    constexpr Extended Margin = 0.001L; // [s], far beyond the rounding of either formula
    const std::int64_t hours = hourCount(simTime);
    // The next full hour in exact arithmetic: (hours + 1) / 24 = simTime / 86400 + 0.96806.
    const Extended nextHour = (hours + 1) * SecondsPerHour - EpochDayFraction * SecondsPerDay;
    const Extended until = nextHour - Margin;
    if (!(until > simTime) || hourCount(until) != hours ||
        dayNumberOfMjd(mjdAt(until)) != dayNumberOfMjd(mjdAt(simTime)))
        return simTime;
    return until;
}

const std::string& hourText(Extended simTime) {
    static constexpr std::string_view prefix = " Stunden:  ";
    static std::int64_t lastHour = -1;
    static std::string text;
    const std::int64_t hour = hourOfDay(simTime);
    if (hour != lastHour) {
        std::array<char, 32> buffer;
        prefix.copy(buffer.data(), prefix.size());
        const auto result =
            std::to_chars(buffer.data() + prefix.size(), buffer.data() + buffer.size(), hour);
        text.assign(buffer.data(), result.ptr);
        lastHour = hour;
    }
    return text;
}
