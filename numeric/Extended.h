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

#include "ExpLog.h"
#include "SoftExtended.h"
#include "SoftSinCos.h"

#include <cmath>
#include <cstdint>
#include <cstring>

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
// The same functions as on SoftExtended, not the C library's: the same bits on every processor.
inline Extended extExp(Extended a) {
    return static_cast<long double>(extExp(SoftExtended(a)));
}
inline Extended extLog(Extended a) {
    return static_cast<long double>(extLog(SoftExtended(a)));
}
// Whether two values are the same 80 bits (not merely equal: +0 and -0 differ, a NaN is itself),
// read as integers.
inline bool sameBits(Extended a, Extended b) {
    std::uint64_t significands[2];
    std::uint16_t signExponents[2];
    std::memcpy(&significands[0], &a, 8);
    std::memcpy(&significands[1], &b, 8);
    std::memcpy(&signExponents[0], reinterpret_cast<const char*>(&a) + 8, 2);
    std::memcpy(&signExponents[1], reinterpret_cast<const char*>(&b) + 8, 2);
    return significands[0] == significands[1] && signExponents[0] == signExponents[1];
}
#else
using Extended = SoftExtended;

inline bool sameBits(Extended a, Extended b) {
    return a.significand() == b.significand() && a.signExponent() == b.signExponent();
}
#endif

// pi rounded to the 64-bit mantissa, the value the x87 `fldpi` instruction loads.
inline constexpr Extended Pi = 3.141592653589793238462643383279502884L;

struct SinCos {
    Extended sin;
    Extended cos;
};

// Sine and cosine of one angle [rad] with the x87 semantics: the `fsincos` instruction (about 25
// ns, where the C library's correctly reduced sinl+cosl pair costs about 200 ns), or its model
// softSinCos (SoftSinCos.h); 0 for both when the argument lies outside +-2^63, where the
// instruction refuses to reduce it.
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

// The cosine alone, for a caller that needs no sine: always the bits of sinCos(x).cos. On the x87
// that is the cosine of `fsincos` itself: the `fcos` instruction took as long in the benchmarks
// (BM_SinCos, BM_CosOf), and nothing promises that its last bit equals fsincos's on every maker's
// processor. The model computes only the half it needs (softCos).
#if VELKARA_HAVE_X87 && !defined(VELKARA_SOFT_EXTENDED)
inline Extended cosOf(Extended x) {
    return sinCos(x).cos;
}
#else
inline Extended cosOf(Extended x) {
    return softCos(x);
}
#endif
