#include "MissionClock.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

std::string formatInteger(std::int64_t value) {
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// trunc of an extended value into a 32-bit signed integer.
std::int32_t trunc32(Extended value) {
    return static_cast<std::int32_t>(value);
}

} // namespace

double MjdAt(Extended simTime) {
    return static_cast<double>(simTime / SecondsPerDay + ImpactEpoch);
}

CalendarDate CalendarDateOfMjd(double mjd) {
    const double jd = mjd + 2400000.5;
    const std::int32_t Z = trunc32(static_cast<Extended>(jd) + 0.5L);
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

std::string FormatGeneral(double value) {
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return formatInteger(static_cast<std::int64_t>(value));
    std::array<char, 32> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, 15);
    return std::string(buffer.data(), result.ptr);
}

DateTexts DateTextsOf(double mjd) {
    const CalendarDate date = CalendarDateOfMjd(mjd);
    return {FormatGeneral(date.day), formatInteger(date.month), formatInteger(date.year)};
}

std::int64_t HourOfDay(Extended simTime) {
    const auto hours =
        static_cast<std::int64_t>((simTime / SecondsPerDay + EpochDayFraction) * 24.0L);
    return hours % 24;
}

std::string HourText(Extended simTime) {
    return " Stunden:  " + formatInteger(HourOfDay(simTime));
}
