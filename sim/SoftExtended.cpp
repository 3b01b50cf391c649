#include "Extended.h"

#if VELKARA_HAVE_SOFT_EXTENDED

#if defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 113
namespace binary128 {
Binary128 fma(Binary128 a, Binary128 b, Binary128 c) {
    return std::fma(a, b, c);
}
Binary128 sqrt(Binary128 a) {
    return std::sqrt(a);
}
Binary128 exp(Binary128 a) {
    return std::exp(a);
}
Binary128 log(Binary128 a) {
    return std::log(a);
}
Binary128 sin(Binary128 a) {
    return std::sin(a);
}
Binary128 cos(Binary128 a) {
    return std::cos(a);
}
Binary128 ceil(Binary128 a) {
    return std::ceil(a);
}
long long llrint(Binary128 a) {
    return std::llrint(a);
}
} // namespace binary128
#else
#include <quadmath.h>
namespace binary128 {
Binary128 fma(Binary128 a, Binary128 b, Binary128 c) {
    return fmaq(a, b, c);
}
Binary128 sqrt(Binary128 a) {
    return sqrtq(a);
}
Binary128 exp(Binary128 a) {
    return expq(a);
}
Binary128 log(Binary128 a) {
    return logq(a);
}
Binary128 sin(Binary128 a) {
    return sinq(a);
}
Binary128 cos(Binary128 a) {
    return cosq(a);
}
Binary128 ceil(Binary128 a) {
    return ceilq(a);
}
long long llrint(Binary128 a) {
    return llrintq(a);
}
} // namespace binary128
#endif

namespace {

// The x87's pi for argument reduction: pi truncated to 66 significant bits (the 67th bit is 0, so
// it is also pi rounded), 0x3.243F6A8885A308D3 = 3.14159265358979323851...
const Binary128 ReductionPi =
    static_cast<Binary128>((static_cast<unsigned __int128>(0x3) << 64) | 0x243F6A8885A308D3u) /
    static_cast<Binary128>(static_cast<unsigned __int128>(1) << 64);
const Binary128 ReductionHalfPi = ReductionPi / 2; // exact

} // namespace

SoftSinCos softSinCos(SoftExtended x) {
    if (!(extFabs(x) < SoftExtended(0x1p63))) // also catches NaN
        return {0, 0};
    const Binary128 w = x.wide();
    // x = k * P/2 + r, |r| <= P/4. r is a multiple of 2^-65 (of the reduction pi's last bit, or of
    // x's when that is coarser) below 1 in size: 66 bits at most, so the fma yields it exactly.
    const long long k = std::llrint(static_cast<double>(w / ReductionHalfPi));
    const Binary128 r = binary128::fma(-static_cast<Binary128>(k), ReductionHalfPi, w);
    const SoftExtended s(binary128::sin(r));
    const SoftExtended c(binary128::cos(r));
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

#endif
