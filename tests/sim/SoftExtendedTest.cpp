// SoftExtended, the extended arithmetic of processors without an x87, held against the x87 itself:
// built on x86 only, where both run side by side (not where Extended itself is SoftExtended). Every
// operation the simulation uses must give the x87's bits; sinCos, whose instruction is not
// correctly rounded, is measured: how often and by how many units in the last place the model
// differs.

#include "Extended.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#if VELKARA_HAVE_X87 && VELKARA_HAVE_SOFT_EXTENDED && !defined(VELKARA_SOFT_EXTENDED)

namespace {

// The 80 bits of an x87 value: 64-bit significand and sign+exponent.
struct X87Bits {
    std::uint64_t significand;
    std::uint16_t signExponent;
    friend bool operator==(const X87Bits&, const X87Bits&) = default;
};
X87Bits bitsOf(long double x) {
    X87Bits b{};
    std::memcpy(&b.significand, &x, 8);
    std::memcpy(&b.signExponent, reinterpret_cast<const char*>(&x) + 8, 2);
    return b;
}
X87Bits bitsOf(SoftExtended x) {
    // The Binary128 holds a value of the 64-bit grid, so the conversion to the x87 format is exact.
    return bitsOf(static_cast<long double>(x));
}

// Distance of two finite x87 values of the same sign in units of the last place of the first.
long double ulpsApart(long double a, long double b) {
    int exponent = 0;
    std::frexp(a, &exponent);
    return std::fabs(a - b) / std::ldexp(1.0L, exponent - 64);
}

// Operands that probe the rounding: random significands over a span of exponents, plus values next
// to midpoints (a significand of 63 bits with 1 appended makes the 64-bit result of a sum or
// product land on a tie often).
class Operands {
public:
    long double next() {
        const std::uint64_t mantissa = generator_() | (std::uint64_t{1} << 63);
        const int exponent = static_cast<int>(generator_() % 80) - 40;
        long double x = std::ldexp(static_cast<long double>(mantissa), exponent - 63);
        switch (generator_() % 4) {
        case 0: // few significant bits: exact shortcuts and ties
            x = std::ldexp(static_cast<long double>(mantissa >> 40), exponent - 23);
            break;
        case 1:
            x = -x;
            break;
        default:
            break;
        }
        return x;
    }

private:
    std::mt19937_64 generator_{20220926};
};

TEST(SoftExtendedTest, ArithmeticIsTheX87sBitForBit) {
    Operands operands;
    long mismatches = 0;
    for (int i = 0; i < 400000; ++i) {
        const long double a = operands.next();
        const long double b = operands.next();
        const SoftExtended sa(a);
        const SoftExtended sb(b);
        mismatches += bitsOf(a + b) != bitsOf(sa + sb);
        mismatches += bitsOf(a - b) != bitsOf(sa - sb);
        mismatches += bitsOf(a * b) != bitsOf(sa * sb);
        mismatches += bitsOf(a / b) != bitsOf(sa / sb);
        mismatches += bitsOf(std::sqrt(std::fabs(a))) != bitsOf(extSqrt(extFabs(sa)));
        // Sums of terms far apart in size, and of terms that cancel.
        const long double c = std::ldexp(a, -60);
        mismatches += bitsOf(b + c) != bitsOf(sb + SoftExtended(c));
        const long double d = std::nextafter(a, 0.0L);
        mismatches += bitsOf(d - a) != bitsOf(SoftExtended(d) - sa);
        ASSERT_EQ(mismatches, 0) << "operands " << static_cast<double>(a) << ", "
                                 << static_cast<double>(b) << " (iteration " << i << ")";
    }
}

// Conversions to double round once, as the x87's store does; those from double are exact.
TEST(SoftExtendedTest, ConversionsAreTheX87s) {
    Operands operands;
    for (int i = 0; i < 100000; ++i) {
        const long double a = operands.next();
        ASSERT_EQ(static_cast<double>(a), static_cast<double>(SoftExtended(a)));
        const double d = static_cast<double>(a);
        ASSERT_EQ(bitsOf(static_cast<long double>(d)), bitsOf(SoftExtended(d)));
        ASSERT_EQ(std::llrint(a * 1e6L), extLlrint(SoftExtended(a) * SoftExtended(1e6L)));
    }
}

// The step sums of a run, the clock's hour and the orbit step, as the program forms them, over
// many steps of both speeds of the digest: equal bit for bit.
TEST(SoftExtendedTest, RunSumsAreTheX87s) {
    for (const long double step : {0.1L, 0.004L * 37}) {
        long double simTime = 0.0L;
        SoftExtended softTime = 0;
        long double phi = -Pi;
        SoftExtended softPhi = -SoftExtended(Pi);
        const SoftExtended softStep(step);
        for (long n = 0; n < 300000; ++n) {
            simTime += step;
            softTime += softStep;
            phi = phi + (step * 2.0L * Pi) / 40998.0L;
            softPhi = softPhi + (softStep * 2.0L * SoftExtended(Pi)) / SoftExtended(40998.0L);
            const long double hours = (simTime / 86400.0L + 0.96806L) * 24.0L;
            const SoftExtended softHours =
                (softTime / SoftExtended(86400.0L) + SoftExtended(0.96806L)) * SoftExtended(24.0L);
            ASSERT_EQ(bitsOf(simTime), bitsOf(softTime)) << "step " << n;
            ASSERT_EQ(bitsOf(phi), bitsOf(softPhi)) << "step " << n;
            ASSERT_EQ(bitsOf(hours), bitsOf(softHours)) << "step " << n;
        }
    }
}

// exp and log where the program uses them: the cube roots of the set-up.
TEST(SoftExtendedTest, CubeRootsOfTheSetUpAreTheX87s) {
    for (const long double radicand : {1679093271.5370941183L, 1603976558.7044546498L}) {
        const long double exponent = 1.0L / 3.0L;
        const long double x87 = std::exp(exponent * std::log(radicand));
        const SoftExtended soft = extExp(SoftExtended(exponent) * extLog(SoftExtended(radicand)));
        EXPECT_EQ(bitsOf(x87), bitsOf(soft)) << static_cast<double>(radicand);
    }
}

// fsincos against the model, over the angles a run visits (about -pi to 1e5 rad) and a few
// revolutions about zero: the model may miss the instruction by one unit in the last place where
// the instruction's own rounding is off; the test bounds how often and by how much, and prints it.
TEST(SoftExtendedTest, SinCosMissesTheInstructionByAtMostOneUlpRarely) {
    std::mt19937_64 generator(42);
    std::uniform_real_distribution<double> angle(-Pi, 1e5);
    long sinMisses = 0;
    long cosMisses = 0;
    long double worst = 0.0L;
    long double worstAt = 0.0L;
    const int samples = 200000;
    for (int i = 0; i < samples; ++i) {
        const long double x =
            (i % 2 == 0 ? static_cast<long double>(angle(generator))
                        : std::ldexp(static_cast<long double>(generator() >> 1), -60)) +
            std::ldexp(static_cast<long double>(generator() % 4096), -70);
        const SinCos hardware = sinCos(x);
        const SoftSinCos model = softSinCos(SoftExtended(x));
        const long double softSin = static_cast<long double>(model.sin);
        const long double softCos = static_cast<long double>(model.cos);
        if (hardware.sin != softSin) {
            ++sinMisses;
            const long double ulps = ulpsApart(hardware.sin, softSin);
            if (ulps > worst) {
                worst = ulps;
                worstAt = x;
            }
        }
        if (hardware.cos != softCos) {
            ++cosMisses;
            const long double ulps = ulpsApart(hardware.cos, softCos);
            if (ulps > worst) {
                worst = ulps;
                worstAt = x;
            }
        }
    }
    std::printf("fsincos vs model over %d angles: sin differs at %ld, cos at %ld; largest "
                "difference %.3Lf ulp at x = %.21Lg\n",
                samples, sinMisses, cosMisses, worst, worstAt);
    // Measured: about 1% of the angles per function, never more than 1 ulp (about 5e-20 near 1).
    EXPECT_LE(worst, 1.0L);
    EXPECT_LT(sinMisses, samples / 50);
    EXPECT_LT(cosMisses, samples / 50);
}

} // namespace

#endif
