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
// the published figures, so every processor computes the x87's numbers, bit for bit.
//
// On x86 `Extended` is `long double`, the x87 80-bit format, rounding every result to nearest
// (ties to even) at 64 significant bits. Elsewhere (64-bit Arm: `long double` is the 128-bit IEEE
// format with 113 significant bits, done in software) `Extended` is `SoftExtended`, a 128-bit float
// that holds only values of the 64-bit grid: each operation yields exactly the x87's result, see
// below. Same exponent range as the x87 format (15 bits), so over- and underflow agree too.
//
// Call the functions below (extSqrt, extExp, ...) rather than those of <cmath>: they take both
// types.

#include <bit>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define VELKARA_HAVE_X87 1
#else
#define VELKARA_HAVE_X87 0
#endif

// A 128-bit IEEE float (113 significant bits): `long double` where it has that format, otherwise
// GCC's __float128 (on x86, where only the tests use it, to hold SoftExtended against the x87).
#if defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 113
#define VELKARA_HAVE_SOFT_EXTENDED 1
using Binary128 = long double;
#elif defined(__SIZEOF_FLOAT128__)
#define VELKARA_HAVE_SOFT_EXTENDED 1
using Binary128 = __float128;
#else
#define VELKARA_HAVE_SOFT_EXTENDED 0
#endif

#if VELKARA_HAVE_SOFT_EXTENDED
// The library functions on Binary128, correctly rounded (fma, sqrt) or within an ulp of 113 bits
// (exp, log, sin, cos). Defined in SoftExtended.cpp.
namespace binary128 {
Binary128 fma(Binary128 a, Binary128 b, Binary128 c);
Binary128 sqrt(Binary128 a);
Binary128 exp(Binary128 a);
Binary128 log(Binary128 a);
Binary128 sin(Binary128 a);
Binary128 cos(Binary128 a);
Binary128 ceil(Binary128 a);
long long llrint(Binary128 a);
} // namespace binary128

// A float with the x87 extended format's values and arithmetic: 64 significant bits, exponent range
// +-16383, every operation rounded once to nearest, ties to even.
//
// How: the operation runs in Binary128 (113 bits), and the result is rounded on to 64 bits. Done
// naively, that rounds twice, and twice is wrong where the 113-bit result lands exactly on a
// midpoint of the 64-bit grid that the exact result had missed: the second rounding then breaks a
// tie that was none. (113 bits are too few for the known safe cases: a double rounding is harmless
// for + - * / from 2*64+1 bits on and for sqrt from 2*64+2.) So the exact result's side is taken
// from its error term, which is exact in Binary128:
//   a + b:   TwoSum           e = (a - (s - (s - a))) + (b - (s - a))  with s = a + b
//   a * b:   fma              e = fma(a, b, -p)                        with p = a * b
//   a / b:   the remainder    e = fma(-q, b, a), side sign(e) * sign(b)  with q = a / b
//   sqrt a:  the remainder    e = fma(-s, s, a)                        with s = sqrt(a)
// and a 113-bit result on a midpoint is rounded towards that side; any other rounds as it stands.
// Conversions from integers, float and double are exact; those to them round once, as on the x87.
// exp and log round a 113-bit result that is within an ulp of 113 bits: they equal the x87's where
// its library result is correctly rounded, as at the arguments this program uses.
class SoftExtended {
public:
    constexpr SoftExtended() = default;
    // From a 128-bit float or a decimal literal (the 0.1L of the sources, read to 113 bits, then
    // rounded to 64; a literal whose 113-bit value lies on a 64-bit midpoint would round twice, and
    // the tests hold the program's constants to their x87 bits).
    constexpr SoftExtended(Binary128 v) : value_(roundTo64(v)) {}
    template <class T>
    requires std::integral<T> || std::floating_point<T>
    constexpr SoftExtended(T v) : value_(roundTo64(static_cast<Binary128>(v))) {}

    template <class T>
    requires std::integral<T> || std::floating_point<T>
    explicit constexpr operator T() const { return static_cast<T>(value_); }
    // The 128-bit float holding exactly this value.
    constexpr Binary128 wide() const { return value_; }

    friend constexpr SoftExtended operator-(SoftExtended a) { return fromExact(-a.value_); }
    friend constexpr SoftExtended operator+(SoftExtended a) { return a; }

    friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) {
        const Binary128 s = a.value_ + b.value_;
        if (!onMidpoint(s))
            return fromExact(roundTo64(s));
        const Binary128 bb = s - a.value_;
        const Binary128 e = (a.value_ - (s - bb)) + (b.value_ - bb);
        return rounded(s, sideOf(e));
    }
    friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) { return a + -b; }
    friend SoftExtended operator*(SoftExtended a, SoftExtended b) {
        const Binary128 p = a.value_ * b.value_;
        if (!onMidpoint(p))
            return fromExact(roundTo64(p));
        return rounded(p, sideOf(binary128::fma(a.value_, b.value_, -p)));
    }
    friend SoftExtended operator/(SoftExtended a, SoftExtended b) {
        const Binary128 q = a.value_ / b.value_;
        if (!onMidpoint(q))
            return fromExact(roundTo64(q));
        const int side = sideOf(binary128::fma(-q, b.value_, a.value_));
        return rounded(q, b.value_ < 0 ? -side : side);
    }
    SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
    SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
    SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
    SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

    friend constexpr bool operator==(SoftExtended a, SoftExtended b) {
        return a.value_ == b.value_;
    }
    friend constexpr std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
        if (a.value_ < b.value_)
            return std::partial_ordering::less;
        if (a.value_ > b.value_)
            return std::partial_ordering::greater;
        if (a.value_ == b.value_)
            return std::partial_ordering::equivalent;
        return std::partial_ordering::unordered;
    }

    friend SoftExtended extSqrt(SoftExtended a) {
        const Binary128 s = binary128::sqrt(a.value_);
        if (!onMidpoint(s))
            return fromExact(roundTo64(s));
        return rounded(s, sideOf(binary128::fma(-s, s, a.value_)));
    }

    // Rounds a Binary128 to the 64-bit grid, to nearest, ties to even. Normal and subnormal values
    // alike: in both formats a value's significand ends 49 bits further up in the x87 format (the
    // exponent ranges are the same), and a carry out of the significand steps the exponent on, up
    // to infinity.
    static constexpr Binary128 roundTo64(Binary128 v) {
        Bits bits = std::bit_cast<Bits>(v);
        if (((bits >> 112) & 0x7fff) == 0x7fff) // infinity or NaN
            return v;
        const Bits rest = bits & DroppedMask;
        bits &= ~DroppedMask;
        if (rest > Half || (rest == Half && ((bits >> DroppedBits) & 1) != 0))
            bits += Bits{1} << DroppedBits;
        return std::bit_cast<Binary128>(bits);
    }

private:
    using Bits = unsigned __int128;
    static constexpr int DroppedBits = 113 - 64;
    static constexpr Bits DroppedMask = (Bits{1} << DroppedBits) - 1;
    static constexpr Bits Half = Bits{1} << (DroppedBits - 1);

    static constexpr SoftExtended fromExact(Binary128 v) {
        SoftExtended x;
        x.value_ = v;
        return x;
    }

    // True where a 113-bit result lies exactly halfway between two values of the 64-bit grid: only
    // there does the exact result's side matter (elsewhere the exact result and its 113-bit
    // rounding round to the same 64-bit value), so only there are the error terms formed.
    static constexpr bool onMidpoint(Binary128 r) {
        return (std::bit_cast<Bits>(r) & DroppedMask) == Half;
    }
    static constexpr int sideOf(Binary128 e) { return e > 0 ? 1 : (e < 0 ? -1 : 0); }

    // The 64-bit rounding of an exact result that lies on side `side` of its 113-bit rounding r
    // (+1 above, -1 below, 0 on it).
    static constexpr SoftExtended rounded(Binary128 r, int side) {
        Bits bits = std::bit_cast<Bits>(r);
        if (side == 0 || !onMidpoint(r) || ((bits >> 112) & 0x7fff) == 0x7fff)
            return fromExact(roundTo64(r));
        // Above a positive or below a negative midpoint: away from zero; else towards zero.
        const bool negative = (bits >> 127) != 0;
        bits &= ~DroppedMask;
        if ((side > 0) != negative)
            bits += Bits{1} << DroppedBits;
        return fromExact(std::bit_cast<Binary128>(bits));
    }

    Binary128 value_ = 0;
};

inline SoftExtended extFabs(SoftExtended a) {
    return a < 0 ? -a : a;
}
inline SoftExtended extCeil(SoftExtended a) {
    return SoftExtended(binary128::ceil(a.wide()));
}
// Round to an integer, to nearest, ties to even (exact: the value has at most 64 bits).
inline long extLrint(SoftExtended a) {
    return static_cast<long>(binary128::llrint(a.wide()));
}
inline long long extLlrint(SoftExtended a) {
    return binary128::llrint(a.wide());
}
// a + t * (b - a), the formula of std::lerp in GCC's library, step for step: exact at t = 0 and 1,
// monotonic in t.
inline SoftExtended extLerp(SoftExtended a, SoftExtended b, SoftExtended t) {
    if ((a <= 0 && b >= 0) || (a >= 0 && b <= 0))
        return t * b + (1 - t) * a;
    if (t == 1)
        return b;
    const SoftExtended x = a + t * (b - a);
    return (t > 1) == (b > a) ? (b < x ? x : b) : (b > x ? x : b);
}
inline SoftExtended extExp(SoftExtended a) {
    return SoftExtended(binary128::exp(a.wide()));
}
inline SoftExtended extLog(SoftExtended a) {
    return SoftExtended(binary128::log(a.wide()));
}
#endif

#if VELKARA_HAVE_X87 && !defined(VELKARA_SOFT_EXTENDED)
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
inline Extended extExp(Extended a) {
    return std::exp(a);
}
inline Extended extLog(Extended a) {
    return std::log(a);
}
#else
static_assert(VELKARA_HAVE_SOFT_EXTENDED, "no 128-bit float to carry the x87 arithmetic");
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

#if VELKARA_HAVE_SOFT_EXTENDED
// The x87 `fsincos` modelled on SoftExtended: the argument reduced by multiples of pi/2 with the
// instruction's 66-bit pi, exactly (as the instruction does), then sine and cosine of the remainder
// to 113 bits and rounded once to 64. The instruction's own evaluation after the reduction is not
// correctly rounded, so the two differ in the last bit at a few arguments (SoftExtendedTest
// measures where and by how much).
struct SoftSinCos {
    SoftExtended sin;
    SoftExtended cos;
};
SoftSinCos softSinCos(SoftExtended x);
#endif

#if VELKARA_HAVE_X87 && !defined(VELKARA_SOFT_EXTENDED)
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
