#include "SoftSinCos.h"

#include "FixedPoint.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

// The sine and cosine model. Fixed-point numbers of 128 bits with 126 after the point (Q126) carry
// the reduced argument, |r| <= pi/4 + a little; r = j/512 + t with |t| <= 1/1024, and
//   sin r = sin(j/512) cos t + cos(j/512) sin t,  cos r = cos(j/512) cos t - sin(j/512) sin t,
// the sines and cosines of j/512 from a table, those of t from their series to t^9 and t^8 (the
// first terms left out are below 2^-121 of the result).
namespace {

using fixed_point::Fixed;
using fixed_point::One;
using Wide = unsigned __int128;

constexpr Wide toQ126(const Fixed& x) {
    // 192 bits after the point to 126, rounded to nearest.
    const Wide w = (Wide{x.limb[3]} << 126) | (Wide{x.limb[2]} << 62) | (x.limb[1] >> 2);
    return w + ((x.limb[1] >> 1) & 1);
}

// The full 256-bit product of two 128-bit numbers: its bits 128..255, 64..127 and 0..63.
struct WideProduct {
    Wide top;
    std::uint64_t middle;
    std::uint64_t bottom;
};
constexpr WideProduct wideProduct(Wide a, Wide b) {
    const auto a0 = static_cast<std::uint64_t>(a);
    const auto a1 = static_cast<std::uint64_t>(a >> 64);
    const auto b0 = static_cast<std::uint64_t>(b);
    const auto b1 = static_cast<std::uint64_t>(b >> 64);
    const Wide low = Wide{a0} * b0;
    const Wide mid1 = Wide{a1} * b0;
    const Wide mid2 = Wide{a0} * b1;
    const Wide mid =
        (low >> 64) + static_cast<std::uint64_t>(mid1) + static_cast<std::uint64_t>(mid2);
    return {Wide{a1} * b1 + (mid1 >> 64) + (mid2 >> 64) + (mid >> 64),
            static_cast<std::uint64_t>(mid), static_cast<std::uint64_t>(low)};
}

// The high half of a 128 x 128-bit product in Q126.
constexpr Wide mulQ(Wide a, Wide b) {
    const WideProduct product = wideProduct(a, b);
    // product >> 126 = top << 2 | bits 126, 127
    return (product.top << 2) | (product.middle >> 62);
}

struct SinCosTable {
    std::array<Wide, 416> sin{};
    std::array<Wide, 416> cos{};
};

// sin(j/512) and cos(j/512), j = 0..415: the series for 1/512, then rotation by 1/512 step by step
// (each step's rounding, 2^-192, summed over 415 steps stays far below 2^-126).
constexpr SinCosTable makeTable() {
    const Fixed a = One / 512;
    const Fixed a2 = a * a;
    Fixed s = a;
    Fixed c = One;
    Fixed sTerm = a;
    Fixed cTerm = One;
    Fixed sNeg;
    Fixed cNeg;
    for (std::uint64_t n = 1; !cTerm.isZero() || !sTerm.isZero(); ++n) {
        cTerm = cTerm * a2 / ((2 * n - 1) * (2 * n));
        sTerm = sTerm * a2 / ((2 * n) * (2 * n + 1));
        if (n % 2 == 1) {
            cNeg = cNeg + cTerm;
            sNeg = sNeg + sTerm;
        } else {
            c = c + cTerm;
            s = s + sTerm;
        }
    }
    const Fixed sin1 = s - sNeg;
    const Fixed cos1 = c - cNeg;
    SinCosTable table;
    Fixed sj;
    Fixed cj = One;
    for (std::size_t j = 0; j < table.sin.size(); ++j) {
        table.sin[j] = toQ126(sj);
        table.cos[j] = toQ126(cj);
        const Fixed next = sj * cos1 + cj * sin1;
        cj = cj * cos1 - sj * sin1;
        sj = next;
    }
    return table;
}
constexpr SinCosTable Table = makeTable();

// 1/n! in Q126 for n = 0..9.
constexpr std::array<Wide, 10> makeInverseFactorials() {
    std::array<Wide, 10> f{};
    Fixed x = One;
    for (std::uint64_t n = 0; n < f.size(); ++n) {
        if (n > 0)
            x = x / n;
        f[n] = toQ126(x);
    }
    return f;
}
constexpr std::array<Wide, 10> InverseFactorial = makeInverseFactorials();

// sin(t)/t = 1 - z/3! + z^2/5! - ... and cos t = 1 - z/2! + z^2/4! - ..., z = t^2 <= 2^-20, by
// Horner's rule; every partial value is positive, so unsigned arithmetic serves.
constexpr Wide sinOverT(Wide z) {
    Wide p = InverseFactorial[9];
    for (int n = 7; n >= 1; n -= 2)
        p = InverseFactorial[n] - mulQ(z, p);
    return p;
}
constexpr Wide cosOfT(Wide z) {
    Wide p = InverseFactorial[8];
    for (int n = 6; n >= 0; n -= 2)
        p = InverseFactorial[n] - mulQ(z, p);
    return p;
}

// Q126 value to SoftExtended: value = magnitude * 2^-126, rounded once.
SoftExtended fromQ126(bool negative, Wide magnitude) {
    return SoftExtended::fromScaled(negative, magnitude, -126);
}

// The model, for the sine, the cosine or both of x. Only what is asked for is evaluated; each
// value asked for is the same bits whatever else is asked with it, as the work for one never
// touches that of the other.
template <bool WantSin, bool WantCos> SoftSinCos sinCosModel(SoftExtended x) {
    constexpr SoftExtended Limit(0x1p63);
    // Below pi/4 the instruction leaves the argument as it is.
    constexpr SoftExtended QuarterPi(0.785398163397448309615660845819875721L);
    if (!(extFabs(x) < Limit)) // also catches NaN
        return {0, 0};
    const SoftExtended::Parts parts = x.parts();
    if (x == 0 || parts.exponent < -32)
        return {x, 1}; // |x| < 2^-32: sin x rounds to x, cos x to 1
    // x = significand * 2^(exponent - 63). Reduced: x = k * P/2 + r with P/2 = Half * 2^-65, the
    // instruction's pi/2 (66 bits, last one odd), and r a multiple of 2^-65, |r| <= P/4 or just
    // over.
    constexpr Wide HalfPi65 = (Wide{0x3} << 64) | 0x243F6A8885A308D3u; // P/2 * 2^65 = P * 2^64
    long long k = 0;
    Wide rMagnitude = 0; // |r| in Q126
    bool rNegative = parts.negative;
    if (extFabs(x) < QuarterPi) {
        rMagnitude = Wide{parts.significand} << (63 + parts.exponent); // exponent in [-32, -1]
    } else {
        // |x| * 2^65 = significand * 2^(exponent + 2), an integer below 2^128 (exponent <= 62).
        const Wide scaled = Wide{parts.significand} << (parts.exponent + 2);
        Wide quotient = 0;
        if (parts.exponent < 40) {
            // k from a double: off by at most one near a half, which only leaves |r| a little
            // above P/4.
            quotient = static_cast<Wide>(
                std::llrint(static_cast<double>(extFabs(x)) * 0.63661977236758134308));
        } else {
            quotient = (scaled + HalfPi65 / 2) / HalfPi65;
        }
        // r * 2^65 = scaled - quotient * P * 2^64, exact in wrap-around arithmetic: the
        // difference is below 2^66 in size.
        const Wide difference = scaled - quotient * HalfPi65;
        const bool below = static_cast<__int128>(difference) < 0;
        const Wide r65 = below ? Wide{0} - difference : difference;
        rMagnitude = r65 << 61;
        rNegative = parts.negative != below;
        k = static_cast<long long>(quotient & 3);
        if (parts.negative)
            k = -k;
    }
    // sin x and cos x are (s, c), (c, -s), (-s, -c), (-c, s) in the quadrants k = 0..3, for s and c
    // the sine and cosine of r: which of them x's values need depends on k's parity.
    const bool odd = (k & 1) != 0;
    const bool needSin = (WantSin && !odd) || (WantCos && odd);
    const bool needCos = (WantSin && odd) || (WantCos && !odd);
    const auto j = static_cast<std::size_t>((rMagnitude + (Wide{1} << 116)) >> 117);
    SoftExtended s;
    SoftExtended c;
    if (j == 0) {
        const Wide z = mulQ(rMagnitude, rMagnitude);
        if (needSin) {
            // sin r = r * (sin r / r): the product of 128 x 128 bits, its top half and a sticky
            // bit; product = top * 2^128 + ..., in units of 2^-252, so top weighs 2^-124.
            const WideProduct product = wideProduct(rMagnitude, sinOverT(z));
            const bool sticky = product.middle != 0 || product.bottom != 0;
            s = SoftExtended::fromScaled(rNegative, product.top, -124, sticky);
        }
        if (needCos)
            c = fromQ126(false, cosOfT(z));
    } else {
        const Wide base = Wide{j} << 117;
        const bool tNegative = rMagnitude < base;
        const Wide t = tNegative ? base - rMagnitude : rMagnitude - base;
        const Wide z = mulQ(t, t);
        const Wide sinT = mulQ(t, sinOverT(z));
        const Wide cosT = cosOfT(z);
        if (needSin) {
            const Wide sc = mulQ(Table.sin[j], cosT);
            const Wide cs = mulQ(Table.cos[j], sinT);
            s = fromQ126(rNegative, tNegative ? sc - cs : sc + cs);
        }
        if (needCos) {
            const Wide cc = mulQ(Table.cos[j], cosT);
            const Wide ss = mulQ(Table.sin[j], sinT);
            c = fromQ126(false, tNegative ? cc + ss : cc - ss);
        }
    }
    switch (k & 3) {
    case 0:
        return {s, c};
    case 1:
        return {c, -s};
    case 2:
        return {-s, -c};
    default:
        return {-c, s};
    }
}

} // namespace

SoftSinCos softSinCos(SoftExtended x) {
    return sinCosModel<true, true>(x);
}

SoftExtended softCos(SoftExtended x) {
    return sinCosModel<false, true>(x).cos;
}
