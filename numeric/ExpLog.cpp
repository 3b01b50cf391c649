#include "ExpLog.h"

#include "FixedPoint.h"

#include <cmath>
#include <cstdint>

using fixed_point::Fixed;
using fixed_point::One;
using fixed_point::SignedFixed;

namespace {

// atanh(s) = s + s^3/3 + s^5/5 + ... for 0 <= s <= 1/3.
constexpr Fixed atanhSeries(const Fixed& s) {
    const Fixed square = s * s;
    Fixed power = s;
    Fixed sum = s;
    for (std::uint64_t n = 3; !power.isZero(); n += 2) {
        power = power * square;
        sum = sum + power / n;
    }
    return sum;
}

// ln 2 = 2 atanh(1/3).
constexpr Fixed Ln2 = atanhSeries(One / 3) * 2;

} // namespace

SoftExtended extLog(SoftExtended x) {
    if (x != x || (x.isNegative() && x != 0))
        return SoftExtended(0.0) / SoftExtended(0.0); // NaN
    if (x == 0)
        return -SoftExtended(1) / SoftExtended(0); // -infinity
    if (x.isSpecial())
        return x;
    // x = m * 2^e with m in [sqrt(1/2), sqrt(2)); ln x = e ln 2 + 2 atanh((m - 1) / (m + 1)).
    const SoftExtended::Parts parts = x.parts();
    int exponent = parts.exponent;
    // m = significand / 2^63, or half of it above sqrt(2).
    const bool halve = parts.significand > 0xB504F333F9DE6484u;
    if (halve)
        ++exponent;
    Fixed m;
    m.limb[2] = parts.significand << (halve ? 0 : 1);
    m.limb[3] = halve ? 0 : parts.significand >> 63;
    const bool below = m < One;
    const Fixed s = (below ? One - m : m - One) / (m + One);
    const SignedFixed lnM{below, atanhSeries(s) * 2};
    const SignedFixed eLn2{exponent < 0,
                           Ln2 * static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent)};
    const SignedFixed sum = lnM + eLn2;
    return fixed_point::rounded(sum.negative, sum.magnitude, 0);
}

SoftExtended extExp(SoftExtended y) {
    if (y != y)
        return y;
    if (y.isSpecial())
        return y.isNegative() ? SoftExtended(0) : y;
    if (y > SoftExtended(11357))
        return SoftExtended(1) / SoftExtended(0); // overflow: +infinity
    if (y < SoftExtended(-11500))
        return SoftExtended(0); // below half the smallest subnormal
    const SoftExtended::Parts parts = y.parts();
    if (y == 0 || parts.exponent < -66)
        return SoftExtended(1); // |y| < 2^-66: e^y within a quarter unit of 1
    // |y| = significand * 2^(exponent - 63) in the fixed point's 192 bits after the point: the
    // significand's lowest bit lands at bit exponent + 129 (63..142 for exponent in [-66, 13]),
    // so no bit is lost.
    const int low = parts.exponent + 129;
    Fixed magnitude;
    magnitude.limb[low / 64] = parts.significand << (low % 64);
    if (low % 64 != 0)
        magnitude.limb[low / 64 + 1] = parts.significand >> (64 - low % 64);
    // y = k ln 2 + r, |r| <= ln 2 / 2 (about; k from a double is near enough, the series
    // converges for any |r| < 1).
    const long long k = std::llround(static_cast<double>(y) * 1.4426950408889634);
    const SignedFixed r = SignedFixed{y.isNegative(), magnitude} +
                          SignedFixed{k >= 0, Ln2 * static_cast<std::uint64_t>(k < 0 ? -k : k)};
    // e^r = sum r^n / n!, the positive and negative terms summed apart.
    Fixed positive = One;
    Fixed negative;
    Fixed term = One;
    for (std::uint64_t n = 1; !term.isZero(); ++n) {
        term = term * r.magnitude / n;
        if (r.negative && n % 2 == 1)
            negative = negative + term;
        else
            positive = positive + term;
    }
    return fixed_point::rounded(false, positive - negative, static_cast<int>(k));
}
