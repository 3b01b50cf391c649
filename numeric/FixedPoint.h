#pragma once
// Fixed-point numbers of 256 bits for the functions of SoftExtended that must be exact to 64 bits
// (ExpLog.cpp, SoftSinCos.cpp): their series are summed here and the result rounded once. Used by
// this library alone.

#include "SoftExtended.h"

#include <array>
#include <cstdint>

namespace fixed_point {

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

// magnitude * 2^(scale - 192) rounded once to SoftExtended: its top 128 bits, and a sticky bit for
// any below them.
constexpr SoftExtended rounded(bool negative, const Fixed& magnitude, int scale) {
    int top = 3;
    while (top > 0 && magnitude.limb[top] == 0)
        --top;
    if (top == 0)
        return SoftExtended::fromScaled(negative, magnitude.limb[0], scale - 192);
    bool sticky = false;
    for (int i = 0; i < top - 1; ++i)
        sticky = sticky || magnitude.limb[i] != 0;
    // The two limbs top and top - 1 as one 128-bit number, whose lowest bit weighs 2^(64 (top -
    // 1)).
    return SoftExtended::fromScaled(negative,
                                    (Wide{magnitude.limb[top]} << 64) | magnitude.limb[top - 1],
                                    scale - 192 + 64 * (top - 1), sticky);
}

} // namespace fixed_point
