#pragma once
// SoftExtended: the x87's 80-bit extended format and its arithmetic, done on integers, for the
// processors without an x87 (64-bit Arm, WebAssembly). Extended.h says when it is the simulation's
// type and why the bits must be the x87's.

#include <bit>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#define VELKARA_HAVE_X87 1
#else
#define VELKARA_HAVE_X87 0
#endif

// std::bit_cast, which the C++ library of some toolchains (emscripten 3.1) lacks.
template <class To, class From>
requires(sizeof(To) == sizeof(From)) constexpr To bitCast(const From& from) {
    return __builtin_bit_cast(To, from);
}

// A float with the x87 extended format's values and arithmetic: 64 significant bits with an
// explicit integer bit, exponent bias 16383, every operation rounded once to nearest, ties to even,
// subnormals kept as the x87 keeps them (rounded on their coarser grid). Infinities and NaN only as
// far as they arise (overflow, 0/0, sqrt of a negative number); the simulation produces neither.
//
// Each operation forms its exact result, or its leading bits plus a sticky bit for the rest, in a
// 128-bit integer, and hands it to the one rounding of this type (fromScaled): a sum aligns both
// significands with 63 guard bits, a product is the exact 128-bit product, a quotient the integer
// quotient and remainder, a square root the integer root and remainder.
class SoftExtended {
public:
    using Wide = unsigned __int128;

    // A finite value taken apart: |x| = significand * 2^(exponent - 63), the significand normalised
    // (top bit set) also for a subnormal; zero has significand 0.
    struct Parts {
        bool negative;
        int exponent;
        std::uint64_t significand;
    };

    constexpr SoftExtended() = default;
    template <class T>
    requires std::integral<T>
    constexpr SoftExtended(T v) {
        using U = std::make_unsigned_t<T>;
        const bool negative = v < 0;
        const std::uint64_t magnitude =
            negative ? static_cast<std::uint64_t>(-static_cast<U>(v)) : static_cast<U>(v);
        *this = fromScaled(negative, magnitude, 0);
    }
    constexpr SoftExtended(double v) { *this = fromDouble(v); }
    constexpr SoftExtended(float v) { *this = fromDouble(v); }
    // From long double: exact from the x87 format; from the 128-bit IEEE format (the 0.1L of the
    // sources, read to 113 bits) rounded once more to 64 bits. A literal whose 113-bit value lay
    // exactly on a 64-bit midpoint would round twice; the tests hold the program's constants to
    // their x87 bits.
    constexpr SoftExtended(long double v) { *this = fromLongDouble(v); }

    template <class T>
    requires std::integral<T>
    explicit constexpr operator T() const { return static_cast<T>(truncated()); }
    explicit constexpr operator double() const { return bitCast<double>(toIeee<53, 11>()); }
    explicit constexpr operator float() const {
        return bitCast<float>(static_cast<std::uint32_t>(toIeee<24, 8>()));
    }
    explicit constexpr operator long double() const { return toLongDouble(); }

    // The x87 register's fields: the significand with its integer bit, and sign and exponent.
    constexpr std::uint64_t significand() const { return significand_; }
    constexpr std::uint16_t signExponent() const { return signExponent_; }
    static constexpr SoftExtended fromBits(std::uint64_t significand, std::uint16_t signExponent) {
        SoftExtended x;
        x.significand_ = significand;
        x.signExponent_ = signExponent;
        return x;
    }

    // The fields read as a number: the sign (also of zero and NaN), infinity or NaN, and a finite
    // value's parts.
    constexpr bool isNegative() const { return (signExponent_ & SignBit) != 0; }
    constexpr bool isSpecial() const { return exponentField() == MaxExponent; }
    constexpr bool isNaN() const { return isSpecial() && (significand_ << 1) != 0; }
    constexpr bool isZero() const { return significand_ == 0 && exponentField() == 0; }
    constexpr Parts parts() const {
        if (exponentField() != 0)
            return {isNegative(), exponentField() - Bias, significand_};
        if (significand_ == 0)
            return {isNegative(), 1 - Bias, 0};
        const int shift = std::countl_zero(significand_);
        return {isNegative(), 1 - Bias - shift, significand_ << shift};
    }

    // magnitude * 2^exponent, with `sticky` standing for bits below the magnitude's lowest one, to
    // the nearest value of the format, ties to even: the one rounding of every result. On the
    // subnormals' grid below the smallest normal exponent, to infinity above the range.
    static constexpr SoftExtended fromScaled(bool negative, Wide magnitude, int exponent,
                                             bool sticky = false) {
        if (magnitude == 0)
            return make(negative, 0, 0);
        const int shift = countlZero(magnitude);
        // The normalised magnitude's top bit weighs 2^(exponent + 127 - shift).
        const Rounded rounded = roundedSignificand((magnitude << shift) | Wide{sticky},
                                                   exponent + 127 - shift + Bias, 64);
        if (rounded.field >= MaxExponent)
            return infinity(negative);
        return make(negative, rounded.field, rounded.significand);
    }

    friend constexpr SoftExtended operator-(SoftExtended a) {
        a.signExponent_ ^= SignBit;
        return a;
    }
    friend constexpr SoftExtended operator+(SoftExtended a) { return a; }

    friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) {
        if (a.isSpecial() || b.isSpecial())
            return specialSum(a, b);
        if (a.isZero())
            return b.isZero() ? make(a.isNegative() && b.isNegative(), 0, 0) : b;
        if (b.isZero())
            return a;
        Parts x = a.parts();
        Parts y = b.parts();
        if (y.exponent > x.exponent ||
            (y.exponent == x.exponent && y.significand > x.significand)) {
            const Parts t = x;
            x = y;
            y = t;
        }
        // Both significands with 63 guard bits below and room for a carry above; the smaller one
        // shifted into place, the bits it loses kept as a sticky bit.
        const Wide wx = Wide{x.significand} << 63;
        const Wide wy = shiftedSticky(Wide{y.significand} << 63, x.exponent - y.exponent);
        const Wide w = x.negative == y.negative ? wx + wy : wx - wy;
        if (w == 0)
            return SoftExtended(); // exact cancellation: +0 when rounding to nearest
        // wx = x's significand * 2^63 stands for x = significand * 2^(exponent - 63).
        return fromScaled(x.negative, w, x.exponent - 126);
    }
    friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) { return a + -b; }

    friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) {
        const bool negative = a.isNegative() != b.isNegative();
        if (a.isSpecial() || b.isSpecial()) {
            if (a.isNaN() || b.isNaN() || a.isZero() || b.isZero())
                return nan();
            return infinity(negative);
        }
        if (a.isZero() || b.isZero())
            return make(negative, 0, 0);
        const Parts x = a.parts();
        const Parts y = b.parts();
        return fromScaled(negative, Wide{x.significand} * y.significand,
                          x.exponent + y.exponent - 126);
    }

    friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) {
        const bool negative = a.isNegative() != b.isNegative();
        if (a.isSpecial() || b.isSpecial()) {
            if (a.isNaN() || b.isNaN() || (a.isSpecial() && b.isSpecial()))
                return nan();
            return a.isSpecial() ? infinity(negative) : make(negative, 0, 0);
        }
        if (b.isZero())
            return a.isZero() ? nan() : infinity(negative);
        if (a.isZero())
            return make(negative, 0, 0);
        const Parts x = a.parts();
        const Parts y = b.parts();
        // A quotient of 64 bits with its top bit set: the dividend shifted by 63 or 64, so that
        // x / y = (dividend / y's significand) * 2^(x.exponent - y.exponent - shift).
        const int shift = x.significand < y.significand ? 64 : 63;
        const Wide dividend = Wide{x.significand} << shift;
        const std::uint64_t quotient = divide(dividend, y.significand);
        const std::uint64_t remainder =
            static_cast<std::uint64_t>(dividend - Wide{quotient} * y.significand);
        return fromScaled(
            negative, (Wide{quotient} << 64) | roundingBits(remainder, y.significand - remainder),
            x.exponent - y.exponent - shift - 64);
    }

    constexpr SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
    constexpr SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
    constexpr SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
    constexpr SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

    friend constexpr bool operator==(SoftExtended a, SoftExtended b) {
        if (a.isNaN() || b.isNaN())
            return false;
        return a.orderKey() == b.orderKey();
    }
    friend constexpr std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
        if (a.isNaN() || b.isNaN())
            return std::partial_ordering::unordered;
        return a.orderKey() <=> b.orderKey();
    }

    friend constexpr SoftExtended extSqrt(SoftExtended a) {
        if (a.isZero())
            return a; // sqrt(-0) = -0
        if (a.isNaN() || a.isNegative())
            return nan();
        if (a.isSpecial())
            return a;
        const Parts x = a.parts();
        // x = s * 2^(E - 63); with E even the root of s * 2^63, with E odd that of s * 2^64, is a
        // 64-bit integer root times 2^(floor(E/2) - 63).
        const bool odd = (x.exponent & 1) != 0;
        const Wide radicand = Wide{x.significand} << (odd ? 64 : 63);
        const std::uint64_t root = integerSqrt(radicand);
        // radicand - root^2 lies in [0, 2 * root]; the exact root is above root + 1/2 iff the
        // remainder exceeds root (it is never exactly halfway: (root + 1/2)^2 is no integer).
        const Wide remainder = radicand - Wide{root} * root;
        const std::uint64_t low = remainder > root ? Half + 1 : (remainder != 0 ? 1 : 0);
        return fromScaled(false, (Wide{root} << 64) | low, (x.exponent >> 1) - 127);
    }
    friend constexpr SoftExtended extFabs(SoftExtended a) {
        a.signExponent_ &= MaxExponent;
        return a;
    }

    // Round to an integer in the given way: to nearest with ties to even, or up (ceil).
    constexpr long long roundedToInteger() const { return roundToInteger(false); }
    constexpr SoftExtended ceiling() const;

private:
    // The sign and exponent field: bit 15 the sign, bits 0..14 the exponent biased by 16383, all
    // ones for infinity and NaN.
    static constexpr std::uint16_t SignBit = 0x8000;
    static constexpr int MaxExponent = 0x7fff;
    static constexpr int Bias = 16383;
    static constexpr std::uint64_t Half = std::uint64_t{1} << 63;

    constexpr int exponentField() const { return signExponent_ & MaxExponent; }

    static constexpr SoftExtended make(bool negative, int field, std::uint64_t significand) {
        return fromBits(significand, static_cast<std::uint16_t>((negative ? SignBit : 0) |
                                                                (field & MaxExponent)));
    }
    static constexpr SoftExtended infinity(bool negative) {
        return make(negative, MaxExponent, Half);
    }
    // The x87's default NaN, the "real indefinite".
    static constexpr SoftExtended nan() { return make(true, MaxExponent, Half | (Half >> 1)); }

    static constexpr int countlZero(Wide w) {
        const auto high = static_cast<std::uint64_t>(w >> 64);
        return high != 0 ? std::countl_zero(high)
                         : 64 + std::countl_zero(static_cast<std::uint64_t>(w));
    }

    // w >> shift, with the bits shifted out kept as a sticky bit in the lowest place.
    static constexpr Wide shiftedSticky(Wide w, int shift) {
        if (shift <= 0)
            return w;
        if (shift >= 128)
            return Wide{w != 0};
        return (w >> shift) | Wide{(w & ((Wide{1} << shift) - 1)) != 0};
    }

    // The significand of a format with `precision` significant bits (64 here, 53 and 24 for
    // double and float), rounded to nearest, ties to even, from w (top bit set, lowest bit a
    // sticky bit) whose top bit weighs 2^(field - bias). Below the normal range (field < 1) fewer
    // bits are kept, on the subnormals' grid, and field is 0. A carry out of the top moves to the
    // next field, and one out of the subnormals to field 1. The caller checks field for overflow.
    struct Rounded {
        std::uint64_t significand;
        int field;
    };
    static constexpr Rounded roundedSignificand(Wide w, int field, int precision) {
        if (field < 1) {
            w = shiftedSticky(w, 1 - field);
            field = 0;
        }
        const int dropped = 128 - precision;
        const Wide halfUnit = Wide{1} << (dropped - 1);
        const std::uint64_t top = std::uint64_t{1} << (precision - 1);
        auto significand = static_cast<std::uint64_t>(w >> dropped);
        const Wide rest = w & ((Wide{1} << dropped) - 1);
        if (rest > halfUnit || (rest == halfUnit && (significand & 1) != 0)) {
            ++significand;
            if (significand == top << 1) { // 2^precision, 0 for 64 bits: 1.0 times the next power
                significand = top;
                ++field;
            } else if (field == 0 && significand == top) {
                field = 1; // rounded up from the subnormals to the smallest normal
            }
        }
        return {significand, field};
    }

    // The 64 bits below the point of remainder / divisor as far as rounding needs them: half
    // exactly, above or below half (a sticky bit), or zero. `rest` is divisor - remainder.
    static constexpr std::uint64_t roundingBits(std::uint64_t remainder, std::uint64_t rest) {
        if (remainder == 0)
            return 0;
        if (remainder == rest)
            return Half;
        return remainder > rest ? Half + 1 : 1;
    }

    static constexpr SoftExtended specialSum(SoftExtended a, SoftExtended b) {
        if (a.isNaN() || b.isNaN())
            return nan();
        if (a.isSpecial() && b.isSpecial())
            return a.isNegative() == b.isNegative() ? a : nan();
        return a.isSpecial() ? a : b;
    }

    // The quotient of a 128-bit dividend and a 64-bit divisor, known to fit in 64 bits.
    static constexpr std::uint64_t divide(Wide dividend, std::uint64_t divisor) {
#if defined(__x86_64__)
        if (!std::is_constant_evaluated()) {
            std::uint64_t quotient;
            std::uint64_t remainder;
            asm("divq %4"
                : "=a"(quotient), "=d"(remainder)
                : "a"(static_cast<std::uint64_t>(dividend)),
                  "d"(static_cast<std::uint64_t>(dividend >> 64)), "rm"(divisor));
            return quotient;
        }
#endif
        return static_cast<std::uint64_t>(dividend / divisor);
    }

    // floor(sqrt(w)) for w in [2^126, 2^128): a double's root refined by one Newton step, then
    // corrected to the exact integer root.
    static constexpr std::uint64_t integerSqrt(Wide w) {
        Wide root = 0;
        if (std::is_constant_evaluated()) {
            for (int bit = 63; bit >= 0; --bit) {
                const Wide candidate = root | (Wide{1} << bit);
                if (candidate * candidate <= w)
                    root = candidate;
            }
            return static_cast<std::uint64_t>(root);
        }
        root = static_cast<Wide>(std::sqrt(static_cast<double>(w)));
        if (root > ~std::uint64_t{0})
            root = ~std::uint64_t{0};
        root = (root + w / root) / 2;
        if (root > ~std::uint64_t{0})
            root = ~std::uint64_t{0};
        while (root * root > w)
            --root;
        while (root < ~std::uint64_t{0} && (root + 1) * (root + 1) <= w)
            ++root;
        return static_cast<std::uint64_t>(root);
    }

    // A key that orders all non-NaN values as numbers: the magnitude's bits (exponent above
    // significand), negated for negative values; both zeros map to 0.
    constexpr __int128 orderKey() const {
        const __int128 magnitude = static_cast<__int128>(
            (Wide{static_cast<std::uint16_t>(exponentField())} << 64) | significand_);
        return isNegative() ? -magnitude : magnitude;
    }

    static constexpr SoftExtended fromDouble(double v) {
        const auto bits = bitCast<std::uint64_t>(v);
        const bool negative = (bits >> 63) != 0;
        const int field = static_cast<int>((bits >> 52) & 0x7ff);
        const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
        if (field == 0x7ff)
            return fraction == 0
                       ? infinity(negative)
                       : make(negative, MaxExponent, Half | (Half >> 1) | (fraction << 11));
        // Exact: m * 2^(field - 1023 - 52), or a subnormal with field 1 and no integer bit.
        const std::uint64_t m = field == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
        return fromScaled(negative, m, (field == 0 ? 1 : field) - 1023 - 52);
    }

    static constexpr SoftExtended fromLongDouble(long double v) {
#if __LDBL_MANT_DIG__ == 64
        if (!std::is_constant_evaluated()) {
            SoftExtended x;
            std::memcpy(&x.significand_, &v, 8);
            std::memcpy(&x.signExponent_, reinterpret_cast<const char*>(&v) + 8, 2);
            return x;
        }
        // In a constant expression: scaled by powers of two (exact) until the value is a 64-bit
        // integer, v * 2^scale.
        if (v != v)
            return nan();
        if (v == 0)
            return SoftExtended();
        const bool negative = v < 0;
        if (negative)
            v = -v;
        if (v > 0x1.fffffffffffffffep16383L)
            return infinity(negative);
        int scale = 0;
        while (v >= 0x1p1000L) {
            v *= 0x1p-1000L;
            scale += 1000;
        }
        while (v < 0x1p-1000L) {
            v *= 0x1p1000L;
            scale -= 1000;
        }
        while (v >= 0x1p64L) {
            v *= 0.5L;
            ++scale;
        }
        while (v < 0x1p63L) {
            v *= 2;
            --scale;
        }
        return fromScaled(negative, static_cast<std::uint64_t>(v), scale);
#elif __LDBL_MANT_DIG__ == 113
        const auto bits = bitCast<Wide>(v);
        const bool negative = (bits >> 127) != 0;
        const int field = static_cast<int>((bits >> 112) & 0x7fff);
        const Wide fraction = bits & ((Wide{1} << 112) - 1);
        if (field == MaxExponent)
            return fraction == 0 ? infinity(negative) : nan();
        // Same exponent bias: the value is m * 2^(field - Bias - 112), m of 113 bits, or a
        // subnormal with field 1 and no integer bit.
        const Wide m = field == 0 ? fraction : fraction | (Wide{1} << 112);
        return fromScaled(negative, m, (field == 0 ? 1 : field) - Bias - 112);
#elif __LDBL_MANT_DIG__ == 53
        return fromDouble(static_cast<double>(v));
#else
#error "unknown long double format"
#endif
    }

    constexpr long double toLongDouble() const {
#if __LDBL_MANT_DIG__ == 64
        if (!std::is_constant_evaluated()) {
            long double v = 0;
            std::memcpy(&v, &significand_, 8);
            std::memcpy(reinterpret_cast<char*>(&v) + 8, &signExponent_, 2);
            return v;
        }
        long double v = static_cast<long double>(significand_);
        for (int e = exponentField() - Bias - 63; e > 0; --e)
            v *= 2;
        for (int e = (exponentField() == 0 ? 1 : exponentField()) - Bias - 63; e < 0; ++e)
            v *= 0.5L;
        return isNegative() ? -v : v;
#elif __LDBL_MANT_DIG__ == 113
        // Exact: 64 bits fit in 113, and the exponent ranges are the same.
        if (isNaN())
            return bitCast<long double>((Wide{0xffff8} << 108));
        Wide bits = Wide{isNegative() ? 1u : 0u} << 127;
        if (isSpecial())
            return bitCast<long double>(bits | (Wide{0x7fff} << 112));
        if (significand_ == 0)
            return bitCast<long double>(bits);
        const Parts x = parts();
        const int field = x.exponent + Bias;
        if (field >= 1)
            return bitCast<long double>(bits | (Wide{static_cast<unsigned>(field)} << 112) |
                                        ((Wide{x.significand} << 49) & ((Wide{1} << 112) - 1)));
        // Subnormal in both formats: the significand moved to the binary128's fraction bits.
        return bitCast<long double>(bits | (Wide{significand_} << 49));
#else
        return static_cast<long double>(static_cast<double>(*this));
#endif
    }

    // The bits of the IEEE binary format with `Precision` significant bits and `ExponentBits`,
    // rounded once.
    template <int Precision, int ExponentBits> constexpr std::uint64_t toIeee() const {
        constexpr int FractionBits = Precision - 1;
        constexpr int bias = (1 << (ExponentBits - 1)) - 1;
        constexpr int maxField = (1 << ExponentBits) - 1;
        const std::uint64_t sign = std::uint64_t{isNegative() ? 1u : 0u}
                                   << (FractionBits + ExponentBits);
        if (isSpecial()) {
            const std::uint64_t payload =
                (significand_ << 1) != 0 ? std::uint64_t{1} << (FractionBits - 1) : 0;
            return sign | (std::uint64_t{maxField} << FractionBits) | payload |
                   ((significand_ << 1) >> (64 - FractionBits));
        }
        if (significand_ == 0)
            return sign;
        const Parts x = parts();
        const Rounded rounded =
            roundedSignificand(Wide{x.significand} << 64, x.exponent + bias, Precision);
        if (rounded.field >= maxField)
            return sign | (std::uint64_t{maxField} << FractionBits);
        // A normal number's integer bit is implicit: the field takes its place.
        if (rounded.field == 0)
            return sign | rounded.significand;
        return sign | (rounded.significand - (std::uint64_t{1} << FractionBits)) |
               (std::uint64_t(rounded.field) << FractionBits);
    }

    // Integer part, cut towards zero, as a C++ conversion (values beyond 64 bits not handled).
    constexpr long long truncated() const {
        if (isZero() || isSpecial())
            return 0;
        const Parts x = parts();
        if (x.exponent < 0)
            return 0;
        if (x.exponent >= 63)
            return isNegative() ? static_cast<long long>(Half) : static_cast<long long>(~Half);
        const auto magnitude = static_cast<long long>(x.significand >> (63 - x.exponent));
        return isNegative() ? -magnitude : magnitude;
    }

    // To nearest with ties to even, or up.
    constexpr long long roundToInteger(bool up) const {
        if (isZero() || isSpecial())
            return 0;
        const Parts x = parts();
        if (x.exponent >= 63)
            return static_cast<long long>(Half); // the x87's "integer indefinite"
        if (x.exponent < -1)
            return up && !isNegative() ? 1 : 0;
        const int dropped = 63 - x.exponent; // 1..64
        const Wide w = Wide{x.significand} << 64 >> dropped;
        auto magnitude = static_cast<std::uint64_t>(w >> 64);
        const auto rest = static_cast<std::uint64_t>(w);
        if (up ? (rest != 0 && !isNegative())
               : (rest > Half || (rest == Half && (magnitude & 1) != 0)))
            ++magnitude;
        return isNegative() ? -static_cast<long long>(magnitude)
                            : static_cast<long long>(magnitude);
    }

    std::uint64_t significand_ = 0;
    std::uint16_t signExponent_ = 0;
};

constexpr SoftExtended SoftExtended::ceiling() const {
    if (isZero() || isSpecial())
        return *this;
    if (parts().exponent >= 63)
        return *this; // an integer already
    const SoftExtended result(roundToInteger(true));
    return result.isZero() && isNegative() ? -result : result; // ceil(-0.5) = -0
}

inline constexpr SoftExtended extCeil(SoftExtended a) {
    return a.ceiling();
}
// Round to an integer, to nearest, ties to even.
inline constexpr long extLrint(SoftExtended a) {
    return static_cast<long>(a.roundedToInteger());
}
inline constexpr long long extLlrint(SoftExtended a) {
    return a.roundedToInteger();
}
// a + t * (b - a), the formula of std::lerp in GCC's library, step for step: exact at t = 0 and 1,
// monotonic in t.
inline constexpr SoftExtended extLerp(SoftExtended a, SoftExtended b, SoftExtended t) {
    if ((a <= 0 && b >= 0) || (a >= 0 && b <= 0))
        return t * b + (1 - t) * a;
    if (t == 1)
        return b;
    const SoftExtended x = a + t * (b - a);
    return (t > 1) == (b > a) ? (b < x ? x : b) : (b > x ? x : b);
}
