#include "Extended.h"

#include <array>
#include <cstdint>

namespace {

using Wide = unsigned __int128;

// An unsigned fixed-point number of 256 bits, 64 before the point and 192 after it, for the
// functions that must be exact to 64 bits: their series are summed here with an error of a few
// units of 2^-192, and the result rounded once. Limb 0 is the lowest. All constexpr, so the
// constants (ln 2, the tables of sines and cosines) are made by the compiler.
struct Fixed {
    std::array<std::uint64_t, 4> limb{};

    static constexpr Fixed integer(std::uint64_t n) {
        Fixed x;
        x.limb[3] = n;
        return x;
    }
    constexpr bool isZero() const { return (limb[0] | limb[1] | limb[2] | limb[3]) == 0; }

    friend constexpr bool operator<(const Fixed& a, const Fixed& b) {
        for (int i = 3; i >= 0; --i)
            if (a.limb[i] != b.limb[i])
                return a.limb[i] < b.limb[i];
        return false;
    }
    friend constexpr Fixed operator+(const Fixed& a, const Fixed& b) {
        Fixed sum;
        std::uint64_t carry = 0;
        for (int i = 0; i < 4; ++i) {
            const Wide s = Wide{a.limb[i]} + b.limb[i] + carry;
            sum.limb[i] = static_cast<std::uint64_t>(s);
            carry = static_cast<std::uint64_t>(s >> 64);
        }
        return sum;
    }
    // a - b for a >= b.
    friend constexpr Fixed operator-(const Fixed& a, const Fixed& b) {
        Fixed difference;
        std::uint64_t borrow = 0;
        for (int i = 0; i < 4; ++i) {
            const Wide d = Wide{a.limb[i]} - b.limb[i] - borrow;
            difference.limb[i] = static_cast<std::uint64_t>(d);
            borrow = static_cast<std::uint64_t>(d >> 64) != 0 ? 1 : 0;
        }
        return difference;
    }
    // The product, cut to 192 bits after the point (the integer part must stay below 2^64).
    friend constexpr Fixed operator*(const Fixed& a, const Fixed& b) {
        std::array<std::uint64_t, 8> p{};
        for (int i = 0; i < 4; ++i) {
            std::uint64_t carry = 0;
            for (int j = 0; j < 4; ++j) {
                const Wide t = Wide{a.limb[i]} * b.limb[j] + p[i + j] + carry;
                p[i + j] = static_cast<std::uint64_t>(t);
                carry = static_cast<std::uint64_t>(t >> 64);
            }
            p[i + 4] = carry;
        }
        return Fixed{{p[3], p[4], p[5], p[6]}};
    }
    friend constexpr Fixed operator*(const Fixed& a, std::uint64_t n) {
        Fixed product;
        std::uint64_t carry = 0;
        for (int i = 0; i < 4; ++i) {
            const Wide t = Wide{a.limb[i]} * n + carry;
            product.limb[i] = static_cast<std::uint64_t>(t);
            carry = static_cast<std::uint64_t>(t >> 64);
        }
        return product;
    }
    friend constexpr Fixed operator/(const Fixed& a, std::uint64_t n) {
        Fixed quotient;
        std::uint64_t remainder = 0;
        for (int i = 3; i >= 0; --i) {
            const Wide d = (Wide{remainder} << 64) | a.limb[i];
            quotient.limb[i] = static_cast<std::uint64_t>(d / n);
            remainder = static_cast<std::uint64_t>(d % n);
        }
        return quotient;
    }
    // a / b for b > 0 with a quotient below 2^64: long division, one bit at a time.
    friend constexpr Fixed operator/(const Fixed& a, const Fixed& b) {
        Fixed quotient;
        Fixed remainder;
        std::uint64_t overflow = 0; // bit 256 of the remainder
        for (int bit = 255 + 192; bit >= 0; --bit) {
            // remainder = remainder * 2 + (bit of a * 2^192)
            overflow = remainder.limb[3] >> 63;
            for (int i = 3; i > 0; --i)
                remainder.limb[i] = (remainder.limb[i] << 1) | (remainder.limb[i - 1] >> 63);
            remainder.limb[0] <<= 1;
            const int source = bit - 192;
            if (source >= 0)
                remainder.limb[0] |= (a.limb[source / 64] >> (source % 64)) & 1;
            if (overflow != 0 || !(remainder < b)) {
                remainder = remainder - b;
                if (bit < 256)
                    quotient.limb[bit / 64] |= std::uint64_t{1} << (bit % 64);
            }
        }
        return quotient;
    }
};

// A signed fixed-point number.
struct SignedFixed {
    bool negative = false;
    Fixed magnitude;

    friend constexpr SignedFixed operator+(const SignedFixed& a, const SignedFixed& b) {
        if (a.negative == b.negative)
            return {a.negative, a.magnitude + b.magnitude};
        if (a.magnitude < b.magnitude)
            return {b.negative, b.magnitude - a.magnitude};
        return {a.negative, a.magnitude - b.magnitude};
    }
};

constexpr Fixed One = Fixed::integer(1);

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

constexpr bool bitOf(const Fixed& x, int bit) {
    return bit >= 0 && bit < 256 && ((x.limb[bit / 64] >> (bit % 64)) & 1) != 0;
}

// Rounds magnitude * 2^(scale - 192) once to SoftExtended: to nearest, ties to even, on the
// subnormal grid below the normal range, to infinity above it.
SoftExtended rounded(bool negative, const Fixed& magnitude, int scale) {
    int top = 255;
    while (top >= 0 && !bitOf(magnitude, top))
        --top;
    const std::uint16_t sign = negative ? 0x8000 : 0;
    if (top < 0)
        return SoftExtended::fromBits(0, sign);
    // The top bit weighs 2^(top + scale - 192); below the normal range fewer bits are kept.
    int field = top + scale - 192 + 16383;
    int kept = 64;
    if (field < 1) {
        kept = 63 + field;
        field = 0;
    }
    if (field >= 0x7fff)
        return SoftExtended::fromBits(std::uint64_t{1} << 63, sign | 0x7fff);
    const int low = top - kept + 1;
    std::uint64_t significand = 0;
    for (int bit = top; bit >= low; --bit)
        significand = (significand << 1) | (bitOf(magnitude, bit) ? 1 : 0);
    const bool half = bitOf(magnitude, low - 1);
    bool sticky = false;
    for (int bit = low - 2; bit >= 0 && !sticky; --bit)
        sticky = bitOf(magnitude, bit);
    if (half && (sticky || (significand & 1) != 0)) {
        ++significand;
        if (significand == 0) { // carried out of the top: the next power of two
            significand = std::uint64_t{1} << 63;
            ++field;
        } else if (field == 0 && (significand >> 63) != 0) {
            field = 1; // rounded up from the subnormals to the smallest normal
        }
        if (field >= 0x7fff)
            return SoftExtended::fromBits(std::uint64_t{1} << 63, sign | 0x7fff);
    }
    return SoftExtended::fromBits(significand, static_cast<std::uint16_t>(sign | field));
}

// x taken apart: its 64-bit significand (normalised also for a subnormal x) as the integer part of
// a fixed-point number, and its exponent, |x| = significand * 2^(exponent - 63).
Fixed significandOf(SoftExtended x, int& exponent) {
    std::uint64_t significand = x.significand();
    int field = x.signExponent() & 0x7fff;
    if (field == 0 && significand != 0) { // subnormal: normalised here (zero stays zero)
        const int shift = std::countl_zero(significand);
        significand <<= shift;
        field = 1 - shift;
    }
    exponent = field - 16383; // x = significand * 2^(exponent - 63)
    return Fixed::integer(significand);
}

bool isSpecial(SoftExtended x) {
    return (x.signExponent() & 0x7fff) == 0x7fff;
}
bool isNegative(SoftExtended x) {
    return (x.signExponent() & 0x8000) != 0;
}

} // namespace

SoftExtended extLog(SoftExtended x) {
    if (x != x || (isNegative(x) && x != 0))
        return SoftExtended(0.0) / SoftExtended(0.0); // NaN
    if (x == 0)
        return -SoftExtended(1) / SoftExtended(0); // -infinity
    if (isSpecial(x))
        return x;
    // x = m * 2^e with m in [sqrt(1/2), sqrt(2)); ln x = e ln 2 + 2 atanh((m - 1) / (m + 1)).
    int exponent = 0;
    const std::uint64_t significand = significandOf(x, exponent).limb[3];
    // m = significand / 2^63, or half of it above sqrt(2).
    const bool halve = significand > 0xB504F333F9DE6484u;
    if (halve)
        ++exponent;
    Fixed m;
    m.limb[2] = significand << (halve ? 0 : 1);
    m.limb[3] = halve ? 0 : significand >> 63;
    const bool below = m < One;
    const Fixed s = (below ? One - m : m - One) / (m + One);
    const SignedFixed lnM{below, atanhSeries(s) * 2};
    const SignedFixed eLn2{exponent < 0,
                           Ln2 * static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent)};
    const SignedFixed sum = lnM + eLn2;
    return rounded(sum.negative, sum.magnitude, 0);
}

SoftExtended extExp(SoftExtended y) {
    if (y != y)
        return y;
    if (isSpecial(y))
        return isNegative(y) ? SoftExtended(0) : y;
    if (y > SoftExtended(11357))
        return SoftExtended(1) / SoftExtended(0); // overflow: +infinity
    if (y < SoftExtended(-11500))
        return SoftExtended(0); // below half the smallest subnormal
    int exponent = 0;
    const Fixed significand = significandOf(y, exponent);
    if (y == 0 || exponent < -66)
        return SoftExtended(1); // |y| < 2^-66: e^y within a quarter unit of 1
    // |y| = significand * 2^(exponent - 63), exactly: exponent in [-66, 13], so the shift keeps
    // every bit within the 192 bits after the point.
    Fixed magnitude = significand;
    {
        const int shift = 63 - exponent; // 50..129: a right shift
        Fixed shifted;
        for (int i = 0; i < 4; ++i) {
            const int from = i * 64 + shift; // bit of `magnitude` that lands at bit i*64
            for (int b = 0; b < 64; ++b) {
                const int source = from + b;
                if (source < 256 && ((magnitude.limb[source / 64] >> (source % 64)) & 1) != 0)
                    shifted.limb[i] |= std::uint64_t{1} << b;
            }
        }
        magnitude = shifted;
    }
    // y = k ln 2 + r, |r| <= ln 2 / 2 (about; k from a double is near enough, the series
    // converges for any |r| < 1).
    const long long k = std::llround(static_cast<double>(y) * 1.4426950408889634);
    const SignedFixed r = SignedFixed{isNegative(y), magnitude} +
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
    return rounded(false, positive - negative, static_cast<int>(k));
}

// The sine and cosine model. Fixed-point numbers of 128 bits with 126 after the point (Q126) carry
// the reduced argument, |r| <= pi/4 + a little; r = j/512 + t with |t| <= 1/1024, and
//   sin r = sin(j/512) cos t + cos(j/512) sin t,  cos r = cos(j/512) cos t - sin(j/512) sin t,
// the sines and cosines of j/512 from a table, those of t from their series to t^9 and t^8 (the
// first terms left out are below 2^-121 of the result).
namespace {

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

// Rounds magnitude * 2^(exponent - 127) (magnitude nonzero) to SoftExtended, with a sticky bit for
// what lies below.
SoftExtended roundedWide(bool negative, Wide magnitude, bool sticky, int exponent) {
    const auto upper = static_cast<std::uint64_t>(magnitude >> 64);
    const int high = upper != 0 ? std::countl_zero(upper)
                                : 64 + std::countl_zero(static_cast<std::uint64_t>(magnitude));
    magnitude <<= high;
    exponent -= high;
    std::uint64_t significand = static_cast<std::uint64_t>(magnitude >> 64);
    const auto rest = static_cast<std::uint64_t>(magnitude);
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    if (rest > half || (rest == half && (sticky || (significand & 1) != 0))) {
        ++significand;
        if (significand == 0) {
            significand = half;
            ++exponent;
        }
    }
    // significand * 2^(exponent - 63), normal for every value of sin and cos reached here.
    const SoftExtended value =
        SoftExtended::fromBits(significand, static_cast<std::uint16_t>(exponent + 16383));
    return negative ? -value : value;
}

// Q126 value to SoftExtended: value = magnitude * 2^-126 = magnitude * 2^(1 - 127).
SoftExtended fromQ126(bool negative, Wide magnitude) {
    return roundedWide(negative, magnitude, false, 1);
}

} // namespace

SoftSinCos softSinCos(SoftExtended x) {
    constexpr SoftExtended Limit(0x1p63);
    // Below pi/4 the instruction leaves the argument as it is.
    constexpr SoftExtended QuarterPi(0.785398163397448309615660845819875721L);
    if (!(extFabs(x) < Limit)) // also catches NaN
        return {0, 0};
    const bool negative = isNegative(x);
    int exponent = 0;
    const std::uint64_t significand = significandOf(x, exponent).limb[3];
    if (x == 0 || exponent < -32)
        return {x, 1}; // |x| < 2^-32: sin x rounds to x, cos x to 1
    // x = significand * 2^(exponent - 63). Reduced: x = k * P/2 + r with P/2 = Half * 2^-65, the
    // instruction's pi/2 (66 bits, last one odd), and r a multiple of 2^-65, |r| <= P/4 or just
    // over.
    constexpr Wide HalfPi65 = (Wide{0x3} << 64) | 0x243F6A8885A308D3u; // P/2 * 2^65 = P * 2^64
    long long k = 0;
    Wide rMagnitude = 0; // |r| in Q126
    bool rNegative = negative;
    if (extFabs(x) < QuarterPi) {
        rMagnitude = Wide{significand} << (63 + exponent); // exponent in [-32, -1]
    } else {
        // |x| * 2^65 = significand * 2^(exponent + 2), an integer below 2^128 (exponent <= 62).
        const Wide scaled = Wide{significand} << (exponent + 2);
        Wide quotient = 0;
        if (exponent < 40) {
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
        rNegative = negative != below;
        k = static_cast<long long>(quotient & 3);
        if (negative)
            k = -k;
    }
    // sin |r| and cos |r|.
    const auto j = static_cast<std::size_t>((rMagnitude + (Wide{1} << 116)) >> 117);
    SoftExtended s;
    SoftExtended c;
    if (j == 0) {
        const Wide z = mulQ(rMagnitude, rMagnitude);
        // sin r = r * (sin r / r): the product of 128 x 128 bits, its top half and a sticky bit.
        const WideProduct product = wideProduct(rMagnitude, sinOverT(z));
        const bool sticky = product.middle != 0 || product.bottom != 0;
        // product = top * 2^128 + ..., in units of 2^-252: top * 2^-124 = top * 2^(3 - 127)
        s = roundedWide(rNegative, product.top, sticky, 3);
        c = fromQ126(false, cosOfT(z));
    } else {
        const Wide base = Wide{j} << 117;
        const bool tNegative = rMagnitude < base;
        const Wide t = tNegative ? base - rMagnitude : rMagnitude - base;
        const Wide z = mulQ(t, t);
        const Wide sinT = mulQ(t, sinOverT(z));
        const Wide cosT = cosOfT(z);
        const Wide sc = mulQ(Table.sin[j], cosT);
        const Wide cs = mulQ(Table.cos[j], sinT);
        const Wide cc = mulQ(Table.cos[j], cosT);
        const Wide ss = mulQ(Table.sin[j], sinT);
        s = fromQ126(rNegative, tNegative ? sc - cs : sc + cs);
        c = fromQ126(false, tNegative ? cc + ss : cc - ss);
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
