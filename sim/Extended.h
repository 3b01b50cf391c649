#pragma once
// The floating type of every simulation quantity, and the trigonometry on it.
//
// Why extended precision: the angle of each orbit is integrated over millions of steps and is never
// reduced modulo 2*pi, so it keeps growing. An 80-bit float carries 64 mantissa bits, enough that
// the accumulated rounding of the step sums stays far below one pixel over years of simulated time.
//
// Why the same 64 bits everywhere: the readouts turn over at exact instants (the clock's midnight
// lies on a sum of millions of steps), so the last bit of a sum decides which side of a boundary a
// step lands on. A program that gives other readouts on another processor cannot be checked against
// the published figures, so every processor computes the x87's numbers.
//
// On x86 `Extended` is `long double`, the x87 80-bit format, rounding every result to nearest
// (ties to even) at 64 significant bits. Elsewhere (64-bit Arm and WebAssembly, where `long double`
// is the 128-bit IEEE format done in software) `Extended` is `SoftExtended`: the x87 format itself,
// a sign, a 15-bit exponent and a 64-bit significand with its integer bit, and the x87's arithmetic
// done on integers.
//
// What holds on every processor, and how far:
// - + - * / sqrt, comparisons and the conversions from and to integers, float and double are the
//   x87's bit for bit (SoftExtendedTest holds millions of random operands and constructed ties
//   against the x87 itself).
// - exp and log (the set-up's cube roots, base^(1/3) = exp(log(base) / 3)) are computed here, on
//   both types, from 192-bit fixed-point series and rounded once: correctly rounded, except that
//   a result closer than 2^-110 of itself to a midpoint of the 64-bit grid could round either way.
//   They do not call the C library, whose expl/logl are 53-bit on WebAssembly and not the same
//   everywhere else either. At the set-up's arguments they equal glibc's x87 expl/logl, with which
//   the committed results were made (the test checks it).
// - sinCos is the x87 `fsincos` on x86 and a model of it elsewhere: the same reduction by multiples
//   of pi/2 with the instruction's 66-bit pi, then sine and cosine of the remainder rounded once.
//   The instruction's own last bit is not correctly rounded and differs between x86 makers, so
//   the only promise is that the model and the instruction are at most one unit in the last place
//   apart; they differ in a few values in a hundred (how many depends on the processor).
//
// Why the results agree nevertheless: a cosine feeds only q = cos(phi) * e + 1 (e = 0.0154), the
// radius and the projection. A last-bit difference of the cosine (about 5e-20) shrinks by e in
// cos * e and is rounded away in + 1 in nearly every case; the rare one that survives moves q by
// one unit, which the step phi + dphi, with dphi 1e-5 of phi, rounds away again. In a projection a
// last-bit difference moves a marker by about 1e-17 pixel, which changes a pixel only where the
// unrounded coordinate lies that close to a half. Measured over 10^6 steps at speed 25 on the
// post-impact orbit, the model's cosine differed from the x87's at about 28,000 steps, q at about
// 280, and no angle and no pixel differed. The committed results in tests/results/ (the run digest
// of 10^6 steps face-on at speed 25 and tilted at speed 100, made on x86) are the contract: every
// build's velkara_run_digest prints them byte for byte (the digest tests compare them).
//
// Call the functions below (extSqrt, extExp, ...) rather than those of <cmath>: they take both
// types.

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
// Each operation forms its exact result, or the 64 bits after the point plus a sticky bit, in a
// 128-bit integer and rounds that once: a sum aligns both significands with 63 guard bits, a
// product is the exact 128-bit product, a quotient the integer quotient and remainder, a square
// root the integer root and remainder.
class SoftExtended {
public:
    constexpr SoftExtended() = default;
    template <class T>
    requires std::integral<T>
    constexpr SoftExtended(T v) {
        if (v == 0)
            return;
        using U = std::make_unsigned_t<T>;
        const bool negative = v < 0;
        const std::uint64_t magnitude =
            negative ? static_cast<std::uint64_t>(-static_cast<U>(v)) : static_cast<U>(v);
        const int shift = std::countl_zero(magnitude);
        *this = make(negative, Bias + 63 - shift, magnitude << shift);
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
    explicit constexpr operator double() const {
        return bitCast<double>(toIeee<52, 11>(negative(), exponentField(), significand_));
    }
    explicit constexpr operator float() const {
        return bitCast<float>(
            static_cast<std::uint32_t>(toIeee<23, 8>(negative(), exponentField(), significand_)));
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

    friend constexpr SoftExtended operator-(SoftExtended a) {
        a.signExponent_ ^= 0x8000;
        return a;
    }
    friend constexpr SoftExtended operator+(SoftExtended a) { return a; }

    friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) {
        if (a.isSpecial() || b.isSpecial())
            return specialSum(a, b);
        if (a.isZero())
            return b.isZero() ? fromBits(0, a.negative() && b.negative() ? 0x8000 : 0) : b;
        if (b.isZero())
            return a;
        Unpacked x = a.unpacked();
        Unpacked y = b.unpacked();
        if (y.exponent > x.exponent ||
            (y.exponent == x.exponent && y.significand > x.significand)) {
            const Unpacked t = x;
            x = y;
            y = t;
        }
        // Both significands with 63 guard bits below and room for a carry above; the smaller one
        // shifted into place, the bits it loses kept as a sticky bit.
        const Wide wx = Wide{x.significand} << 63;
        Wide wy = Wide{y.significand} << 63;
        const int distance = x.exponent - y.exponent;
        if (distance >= 128)
            wy = 1;
        else if (distance > 0)
            wy = (wy >> distance) | Wide{(wy & ((Wide{1} << distance) - 1)) != 0};
        const Wide w = x.negative == y.negative ? wx + wy : wx - wy;
        if (w == 0)
            return SoftExtended(); // exact cancellation: +0 when rounding to nearest
        const int shift = countlZero(w);
        return pack(x.negative, x.exponent + 1 - shift, w << shift);
    }
    friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) { return a + -b; }

    friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) {
        const bool negative = a.negative() != b.negative();
        if (a.isSpecial() || b.isSpecial()) {
            if (a.isNaN() || b.isNaN() || a.isZero() || b.isZero())
                return nan();
            return infinity(negative);
        }
        if (a.isZero() || b.isZero())
            return fromBits(0, negative ? 0x8000 : 0);
        const Unpacked x = a.unpacked();
        const Unpacked y = b.unpacked();
        // Two significands of [2^63, 2^64): the product lies in [2^126, 2^128).
        const Wide p = Wide{x.significand} * y.significand;
        const int shift = (p >> 127) != 0 ? 0 : 1;
        return pack(negative, x.exponent + y.exponent - Bias + 1 - shift, p << shift);
    }

    friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) {
        const bool negative = a.negative() != b.negative();
        if (a.isSpecial() || b.isSpecial()) {
            if (a.isNaN() || b.isNaN() || (a.isSpecial() && b.isSpecial()))
                return nan();
            return a.isSpecial() ? infinity(negative) : fromBits(0, negative ? 0x8000 : 0);
        }
        if (b.isZero())
            return a.isZero() ? nan() : infinity(negative);
        if (a.isZero())
            return fromBits(0, negative ? 0x8000 : 0);
        const Unpacked x = a.unpacked();
        const Unpacked y = b.unpacked();
        // A quotient of 64 bits with its top bit set: the dividend shifted by 63 or 64.
        const bool smaller = x.significand < y.significand;
        const Wide dividend = Wide{x.significand} << (smaller ? 64 : 63);
        const std::uint64_t quotient = divide(dividend, y.significand);
        const std::uint64_t remainder =
            static_cast<std::uint64_t>(dividend - Wide{quotient} * y.significand);
        return pack(negative, x.exponent - y.exponent + Bias - (smaller ? 1 : 0),
                    (Wide{quotient} << 64) | roundingBits(remainder, y.significand - remainder));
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
        if (a.isNaN() || a.negative())
            return nan();
        if (a.isSpecial())
            return a;
        const Unpacked x = a.unpacked();
        // x = s * 2^(E - 63); with E even the root of s * 2^63, with E odd that of s * 2^64, is a
        // 64-bit integer root times 2^(floor(E/2) - 63).
        const int unbiased = x.exponent - Bias;
        const bool odd = (unbiased & 1) != 0;
        const Wide radicand = Wide{x.significand} << (odd ? 64 : 63);
        const std::uint64_t root = integerSqrt(radicand);
        // radicand - root^2 lies in [0, 2 * root]; the exact root is above root + 1/2 iff the
        // remainder exceeds root (it is never exactly halfway: (root + 1/2)^2 is no integer).
        const Wide remainder = radicand - Wide{root} * root;
        const std::uint64_t low = remainder > root ? Half + 1 : (remainder != 0 ? 1 : 0);
        return pack(false, (unbiased >> 1) + Bias, (Wide{root} << 64) | low);
    }
    friend constexpr SoftExtended extFabs(SoftExtended a) {
        a.signExponent_ &= 0x7fff;
        return a;
    }

    // Round to an integer in the given way: to nearest with ties to even, or up (ceil).
    constexpr long long roundedToInteger() const { return roundToInteger(false); }
    constexpr SoftExtended ceiling() const;

private:
    using Wide = unsigned __int128;
    static constexpr int Bias = 16383;
    static constexpr int MaxExponent = 0x7fff;
    static constexpr std::uint64_t Half = std::uint64_t{1} << 63;

    // A finite nonzero value taken apart: significand * 2^(exponent - Bias - 63), the significand
    // normalised (top bit set) also for subnormals, whose exponent is then below 1.
    struct Unpacked {
        bool negative;
        int exponent;
        std::uint64_t significand;
    };

    constexpr bool negative() const { return (signExponent_ & 0x8000) != 0; }
    constexpr int exponentField() const { return signExponent_ & 0x7fff; }
    constexpr bool isZero() const { return significand_ == 0 && exponentField() == 0; }
    constexpr bool isSpecial() const { return exponentField() == MaxExponent; }
    constexpr bool isNaN() const { return isSpecial() && (significand_ << 1) != 0; }

    static constexpr SoftExtended make(bool negative, int exponent, std::uint64_t significand) {
        return fromBits(significand,
                        static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (exponent & 0x7fff)));
    }
    static constexpr SoftExtended infinity(bool negative) {
        return make(negative, MaxExponent, Half);
    }
    // The x87's default NaN, the "real indefinite".
    static constexpr SoftExtended nan() { return make(true, MaxExponent, Half | (Half >> 1)); }

    constexpr Unpacked unpacked() const {
        if (exponentField() != 0)
            return {negative(), exponentField(), significand_};
        const int shift = std::countl_zero(significand_);
        return {negative(), 1 - shift, significand_ << shift};
    }

    static constexpr int countlZero(Wide w) {
        const auto high = static_cast<std::uint64_t>(w >> 64);
        return high != 0 ? std::countl_zero(high)
                         : 64 + std::countl_zero(static_cast<std::uint64_t>(w));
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

    // Rounds w * 2^(exponent - Bias - 127) (w with its top bit set) to the format: to nearest, ties
    // to even, on the subnormal grid below the smallest normal exponent, to infinity above range.
    static constexpr SoftExtended pack(bool negative, int exponent, Wide w) {
        if (exponent < 1) {
            const int shift = 1 - exponent;
            if (shift >= 128)
                w = 1;
            else
                w = (w >> shift) | Wide{(w & ((Wide{1} << shift) - 1)) != 0};
            exponent = 0;
        }
        std::uint64_t significand = static_cast<std::uint64_t>(w >> 64);
        const auto rest = static_cast<std::uint64_t>(w);
        if (rest > Half || (rest == Half && (significand & 1) != 0)) {
            ++significand;
            if (significand == 0) { // carried out of the top: 1.0 times the next power of two
                significand = Half;
                ++exponent;
            } else if (exponent == 0 && significand == Half) {
                exponent = 1; // rounded up from the subnormals to the smallest normal
            }
        }
        if (exponent >= MaxExponent)
            return infinity(negative);
        return make(negative, exponent, significand);
    }

    static constexpr SoftExtended specialSum(SoftExtended a, SoftExtended b) {
        if (a.isNaN() || b.isNaN())
            return nan();
        if (a.isSpecial() && b.isSpecial())
            return a.negative() == b.negative() ? a : nan();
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
        return negative() ? -magnitude : magnitude;
    }

    static constexpr SoftExtended fromDouble(double v) {
        const auto bits = bitCast<std::uint64_t>(v);
        const bool negative = (bits >> 63) != 0;
        const int exponent = static_cast<int>((bits >> 52) & 0x7ff);
        const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
        if (exponent == 0x7ff)
            return fraction == 0
                       ? infinity(negative)
                       : make(negative, MaxExponent, Half | (Half >> 1) | (fraction << 11));
        if (exponent == 0) {
            if (fraction == 0)
                return make(negative, 0, 0);
            const int shift = std::countl_zero(fraction);
            return make(negative, 1 - 1023 + Bias - (shift - 11), fraction << shift);
        }
        return make(negative, exponent - 1023 + Bias, Half | (fraction << 11));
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
        // integer.
        if (v != v)
            return nan();
        if (v == 0)
            return SoftExtended();
        const bool negative = v < 0;
        if (negative)
            v = -v;
        if (v > 0x1.fffffffffffffffep16383L)
            return infinity(negative);
        int exponent = Bias + 63;
        while (v >= 0x1p1000L) {
            v *= 0x1p-1000L;
            exponent += 1000;
        }
        while (v < 0x1p-1000L) {
            v *= 0x1p1000L;
            exponent -= 1000;
        }
        while (v >= 0x1p64L) {
            v *= 0.5L;
            ++exponent;
        }
        while (v < 0x1p63L) {
            v *= 2;
            --exponent;
        }
        return pack(negative, exponent, Wide{static_cast<std::uint64_t>(v)} << 64);
#elif __LDBL_MANT_DIG__ == 113
        const auto bits = bitCast<Wide>(v);
        const bool negative = (bits >> 127) != 0;
        const int exponent = static_cast<int>((bits >> 112) & 0x7fff);
        const Wide fraction = bits & ((Wide{1} << 112) - 1);
        if (exponent == MaxExponent)
            return fraction == 0 ? infinity(negative) : nan();
        if (exponent == 0 && fraction == 0)
            return make(negative, 0, 0);
        // Same exponent range: the value is m * 2^(exponent - Bias - 112), m of 113 bits, or a
        // subnormal with exponent 1 and no integer bit.
        const Wide m = exponent == 0 ? fraction : fraction | (Wide{1} << 112);
        const int shift = countlZero(m);
        return pack(negative, (exponent == 0 ? 1 : exponent) + 15 - shift, m << shift);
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
        return negative() ? -v : v;
#elif __LDBL_MANT_DIG__ == 113
        // Exact: 64 bits fit in 113, and the exponent ranges are the same.
        if (isNaN())
            return bitCast<long double>((Wide{0xffff8} << 108));
        Wide bits = Wide{negative() ? 1u : 0u} << 127;
        if (isSpecial())
            return bitCast<long double>(bits | (Wide{0x7fff} << 112));
        if (significand_ == 0)
            return bitCast<long double>(bits);
        const Unpacked x = unpacked();
        if (x.exponent >= 1)
            return bitCast<long double>(bits | (Wide{static_cast<unsigned>(x.exponent)} << 112) |
                                        ((Wide{x.significand} << 49) & ((Wide{1} << 112) - 1)));
        // Subnormal in both formats: the significand moved to the binary128's fraction bits.
        return bitCast<long double>(bits | (Wide{significand_} << 49));
#else
        return static_cast<long double>(static_cast<double>(*this));
#endif
    }

    // The IEEE binary format with `FractionBits` and `ExponentBits`, rounded once.
    template <int FractionBits, int ExponentBits>
    static constexpr std::uint64_t toIeee(bool negative, int exponentField,
                                          std::uint64_t significand) {
        constexpr int bias = (1 << (ExponentBits - 1)) - 1;
        constexpr int maxField = (1 << ExponentBits) - 1;
        const std::uint64_t sign = std::uint64_t{negative ? 1u : 0u}
                                   << (FractionBits + ExponentBits);
        if (exponentField == MaxExponent) {
            const std::uint64_t payload =
                (significand << 1) != 0 ? std::uint64_t{1} << (FractionBits - 1) : 0;
            return sign | (std::uint64_t{maxField} << FractionBits) | payload |
                   ((significand << 1) >> (64 - FractionBits));
        }
        if (significand == 0)
            return sign;
        const int shift = std::countl_zero(significand);
        const std::uint64_t m = significand << shift;
        int field = (exponentField == 0 ? 1 : exponentField) - shift - Bias + bias;
        // Keep FractionBits + 1 bits (fewer below the normal range), round the rest.
        int dropped = 63 - FractionBits;
        if (field < 1) {
            dropped += 1 - field;
            field = 0;
        }
        if (dropped > 64)
            return sign; // far below the smallest subnormal
        const std::uint64_t kept = dropped == 64 ? 0 : m >> dropped;
        const std::uint64_t rest = dropped == 64 ? m : m & ((std::uint64_t{1} << dropped) - 1);
        const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
        std::uint64_t result = kept;
        if (rest > half || (rest == half && (kept & 1) != 0))
            ++result;
        if (field >= maxField)
            return sign | (std::uint64_t{maxField} << FractionBits);
        // A carry into the next binade or out of the subnormals lands on the right exponent by
        // itself: the fields are added, not or-ed.
        std::uint64_t bits = result;
        if (field > 0)
            bits = (result - (std::uint64_t{1} << FractionBits)) +
                   (std::uint64_t(field) << FractionBits);
        if ((bits >> FractionBits) >= static_cast<std::uint64_t>(maxField))
            return sign | (std::uint64_t{maxField} << FractionBits);
        return sign | bits;
    }

    // Integer part, cut towards zero, as a C++ conversion (values beyond 64 bits not handled).
    constexpr long long truncated() const {
        if (isZero() || isSpecial())
            return 0;
        const Unpacked x = unpacked();
        const int unbiased = x.exponent - Bias;
        if (unbiased < 0)
            return 0;
        if (unbiased >= 63)
            return negative() ? static_cast<long long>(Half) : static_cast<long long>(~Half);
        const auto magnitude = static_cast<long long>(x.significand >> (63 - unbiased));
        return negative() ? -magnitude : magnitude;
    }

    // To nearest with ties to even, or up.
    constexpr long long roundToInteger(bool up) const {
        if (isZero() || isSpecial())
            return 0;
        const Unpacked x = unpacked();
        const int unbiased = x.exponent - Bias;
        if (unbiased >= 63)
            return static_cast<long long>(Half); // the x87's "integer indefinite"
        if (unbiased < -1)
            return up && !negative() ? 1 : 0;
        const int dropped = 63 - unbiased; // 1..64
        const Wide w = Wide{x.significand} << 64 >> dropped;
        auto magnitude = static_cast<std::uint64_t>(w >> 64);
        const auto rest = static_cast<std::uint64_t>(w);
        if (up ? (rest != 0 && !negative())
               : (rest > Half || (rest == Half && (magnitude & 1) != 0)))
            ++magnitude;
        return negative() ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    }

    std::uint64_t significand_ = 0;
    std::uint16_t signExponent_ = 0;
};

constexpr SoftExtended SoftExtended::ceiling() const {
    if (isZero() || isSpecial())
        return *this;
    const Unpacked x = unpacked();
    if (x.exponent - Bias >= 63)
        return *this; // an integer already
    const SoftExtended result(roundToInteger(true));
    return result.isZero() && negative() ? -result : result; // ceil(-0.5) = -0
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
// e^a and the natural logarithm, correctly rounded (see the top of this file). Defined in
// SoftExtended.cpp.
SoftExtended extExp(SoftExtended a);
SoftExtended extLog(SoftExtended a);

#if VELKARA_HAVE_X87
using Extended = long double;

inline Extended extSqrt(Extended a) {
    return std::sqrt(a);
}
inline Extended extFabs(Extended a) {
    return std::fabs(a);
}
inline Extended extCeil(Extended a) {
    return std::ceil(a);
}
inline long extLrint(Extended a) {
    return std::lrint(a);
}
inline long long extLlrint(Extended a) {
    return std::llrint(a);
}
inline Extended extLerp(Extended a, Extended b, Extended t) {
    return std::lerp(a, b, t);
}
// The same functions as on SoftExtended, not the C library's: the same bits on every processor.
inline Extended extExp(Extended a) {
    return static_cast<long double>(extExp(SoftExtended(a)));
}
inline Extended extLog(Extended a) {
    return static_cast<long double>(extLog(SoftExtended(a)));
}
#else
using Extended = SoftExtended;
#endif

// pi rounded to the 64-bit mantissa, the value the x87 `fldpi` instruction loads.
inline constexpr Extended Pi = 3.141592653589793238462643383279502884L;

struct SinCos {
    Extended sin;
    Extended cos;
};

// Sine and cosine of one angle [rad] with the x87 semantics: the `fsincos` instruction (about 25
// ns, where the C library's correctly reduced sinl+cosl pair costs about 200 ns), and 0 for both
// when the argument lies outside +-2^63, where the instruction refuses to reduce it.
SinCos sinCos(Extended x);

// The x87 `fsincos` modelled on SoftExtended: the argument reduced by multiples of pi/2 with the
// instruction's 66-bit pi, exactly (as the instruction does), then sine and cosine of the remainder
// from 128-bit fixed-point polynomials and rounded once to 64 bits. The instruction's own
// evaluation after the reduction is not correctly rounded, so the two differ in the last bit at a
// few arguments, never by more than one unit there (SoftExtendedTest).
struct SoftSinCos {
    SoftExtended sin;
    SoftExtended cos;
};
SoftSinCos softSinCos(SoftExtended x);

#if VELKARA_HAVE_X87
inline SinCos sinCos(Extended x) {
    if (!(std::fabs(x) < 0x1p63L)) // also catches NaN
        return {0.0L, 0.0L};
    Extended s;
    Extended c;
    asm("fsincos" : "=t"(c), "=u"(s) : "0"(x));
    return {s, c};
}
#else
inline SinCos sinCos(Extended x) {
    const SoftSinCos sc = softSinCos(x);
    return {sc.sin, sc.cos};
}
#endif
