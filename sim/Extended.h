#pragma once
// The floating type of every simulation quantity, and the trigonometry on it.
//
// Why extended precision: the angle of each orbit is integrated over millions of steps and is never
// reduced modulo 2*pi, so it keeps growing. An 80-bit float carries 64 mantissa bits, enough that
// the accumulated rounding of the step sums stays far below one pixel over years of simulated time.

#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#define VELKARA_HAVE_X87 1
#else
#define VELKARA_HAVE_X87 0
#endif

// On x86 Linux `long double` is the x87 80-bit format. Elsewhere it is either a plain double or a
// 128-bit software float; the formulas stay the same, only the last bits of the results move.
using Extended = long double;

// pi rounded to the 64-bit mantissa, the value the x87 `fldpi` instruction loads.
inline constexpr Extended Pi = 3.141592653589793238462643383279502884L;

struct SinCos {
    Extended sin;
    Extended cos;
};

// Sine and cosine of one angle [rad] with the x87 semantics: the `fsincos` instruction (about 25
// ns, where the C library's correctly reduced sinl+cosl pair costs about 200 ns), and 0 for both
// when the argument lies outside +-2^63, where the instruction refuses to reduce it.
//
// Portable fallback (no x87): std::sin/std::cos on long double. The C library reduces the argument
// with an exact pi, whereas the x87 uses a 66-bit pi; at the angles reached here (below 1e5 rad)
// the two differ by less than 1e-14 rad, far below a pixel.
inline SinCos sinCos(Extended x) {
    if (!(std::fabs(x) < 0x1p63L)) // also catches NaN
        return {0.0L, 0.0L};
#if VELKARA_HAVE_X87
    Extended s;
    Extended c;
    asm("fsincos" : "=t"(c), "=u"(s) : "0"(x));
    return {s, c};
#else
    return {std::sin(x), std::cos(x)};
#endif
}
