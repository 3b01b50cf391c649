#pragma once
// The x87 `fsincos` modelled on SoftExtended: the argument reduced by multiples of pi/2 with the
// instruction's 66-bit pi, exactly (as the instruction does), then sine and cosine of the remainder
// from 128-bit fixed-point polynomials and rounded once to 64 bits. The instruction's own
// evaluation after the reduction is not correctly rounded, so the two differ in the last bit at a
// few arguments, never by more than one unit there (SoftExtendedTest). 0 for both outside +-2^63,
// where the instruction refuses to reduce.

#include "SoftExtended.h"

struct SoftSinCos {
    SoftExtended sin;
    SoftExtended cos;
};
SoftSinCos softSinCos(SoftExtended x);

// The cosine alone: softSinCos(x).cos, the same bits, without the sine's share of the work.
SoftExtended softCos(SoftExtended x);
