// SoftExtended, the extended arithmetic of processors without an x87, held against the x87 itself:
// built on x86 only, where both run side by side. Every operation the simulation uses must give
// the x87's bits; exp and log must be correctly rounded; sinCos models an instruction whose last
// bit is not correctly rounded (and differs between x86 makers), so only the distance is held:
// at most one unit in the last place.

#include "Extended.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

// Cases whose exact results are known, on every processor (on arm64 and in the browser these are
// the only checks of SoftExtended on its own; the digest comparison checks the whole run): the
// constants the sources write as long double literals (read by the compiler to 113 bits there),
// results halfway between two neighbours, the ends of the range, and exp, log and sqrt at points
// whose values are known to any precision. The expected bits are the exact values rounded to 64
// bits by hand.
namespace {

struct Bits {
    std::uint64_t significand;
    std::uint16_t signExponent;
    friend bool operator==(const Bits&, const Bits&) = default;
};
Bits bitsOfSoft(SoftExtended x) {
    return {x.significand(), x.signExponent()};
}
std::ostream& operator<<(std::ostream& out, const Bits& b) {
    const auto flags = out.flags();
    out << std::hex << b.signExponent << ':' << b.significand;
    out.flags(flags);
    return out;
}

struct KnownCase {
    const char* what;
    SoftExtended value;
    Bits expected;
};

TEST(SoftExtendedKnownValues, AreExact) {
    const SoftExtended one = 1;
    const SoftExtended tiny = SoftExtended::fromBits(1, 0); // the smallest subnormal, 2^-16445
    const SoftExtended largest = SoftExtended::fromBits(~std::uint64_t{0}, 0x7ffe);
    const KnownCase cases[] = {
        {"0.1L", 0.1L, {0xcccccccccccccccd, 0x3ffb}},
        {"0.004L", 0.004L, {0x83126e978d4fdf3b, 0x3ff7}},
        {"0.21L", 0.21L, {0xd70a3d70a3d70a3d, 0x3ffc}},
        {"59848.96806L", 59848.96806L, {0xe9c8f7d2c7b890d6, 0x400e}},
        {"1679093271.5370941183L", 1679093271.5370941183L, {0xc829dc2f12fe0012, 0x401d}},
        {"1603976558.7044546498L", 1603976558.7044546498L, {0xbf357add68ae47a5, 0x401d}},
        {"1.0L / 3.0L", 1.0L / 3.0L, {0xaaaaaaaaaaaaaaab, 0x3ffd}},
        {"Pi", Pi, {0xc90fdaa22168c235, 0x4000}},
        {"1 / 3", one / 3, {0xaaaaaaaaaaaaaaab, 0x3ffd}},
        {"-2 / 3", SoftExtended(-2) / 3, {0xaaaaaaaaaaaaaaab, 0xbffe}},
        // halfway: to the even neighbour, down and up
        {"1 + 2^-64", one + SoftExtended(0x1p-64), {0x8000000000000000, 0x3fff}},
        {"(1 + 2^-63) + 2^-64",
         (one + SoftExtended(0x1p-63)) + SoftExtended(0x1p-64),
         {0x8000000000000002, 0x3fff}},
        {"1 - 2^-65", one - SoftExtended(0x1p-65), {0x8000000000000000, 0x3fff}},
        {"1 - 3 * 2^-65", one - SoftExtended(0x3p-65), {0xfffffffffffffffe, 0x3ffe}},
        {"(1 + 2^-32)^2",
         (one + SoftExtended(0x1p-32)) * (one + SoftExtended(0x1p-32)),
         {0x8000000100000000, 0x3fff}},
        {"(1 + 2^-32 + 2^-63) * (1 + 2^-32)",
         (one + SoftExtended(0x1p-32) + SoftExtended(0x1p-63)) * (one + SoftExtended(0x1p-32)),
         {0x8000000100000002, 0x3fff}},
        // the ends of the range
        {"tiny * 0.5", tiny * SoftExtended(0.5), {0, 0}},
        {"3 tiny * 0.5", tiny * 3 * SoftExtended(0.5), {2, 0}},
        {"-tiny * 0.25", -tiny * SoftExtended(0.25), {0, 0x8000}},
        {"largest * 2", largest * 2, {0x8000000000000000, 0x7fff}},
        {"largest + largest / 2^64",
         largest + largest * SoftExtended(0x1p-64),
         {0x8000000000000000, 0x7fff}},
        {"smallest normal - tiny",
         SoftExtended::fromBits(0x8000000000000000, 1) - tiny,
         {0x7fffffffffffffff, 0}},
        {"1 - 1", one - one, {0, 0}},
        // functions
        {"sqrt 2", extSqrt(SoftExtended(2)), {0xb504f333f9de6484, 0x3fff}},
        {"sqrt 1e-4000 * 1e-4000",
         extSqrt(SoftExtended(0x1p-8000L) * SoftExtended(0x1p-8000L)),
         {0x8000000000000000, 0x3fff - 8000}},
        {"log 2", extLog(SoftExtended(2)), {0xb17217f7d1cf79ac, 0x3ffe}},
        {"log 10", extLog(SoftExtended(10)), {0x935d8dddaaa8ac17, 0x4000}},
        {"log 1", extLog(one), {0, 0}},
        {"exp 1", extExp(one), {0xadf85458a2bb4a9b, 0x4000}},
        {"exp -1", extExp(-one), {0xbc5ab1b16779be35, 0x3ffd}},
        {"exp 0", extExp(SoftExtended(0)), {0x8000000000000000, 0x3fff}},
    };
    for (const KnownCase& c : cases)
        EXPECT_EQ(c.expected, bitsOfSoft(c.value)) << c.what;
}

// The conversions the program uses: to integers (round to even, up, cut), to double.
TEST(SoftExtendedKnownValues, ConvertExactly) {
    EXPECT_EQ(extLlrint(SoftExtended(2.5)), 2);
    EXPECT_EQ(extLlrint(SoftExtended(3.5)), 4);
    EXPECT_EQ(extLlrint(SoftExtended(-2.5)), -2);
    EXPECT_EQ(extLlrint(SoftExtended(0.5)), 0);
    EXPECT_EQ(extLlrint(SoftExtended(569.5998)), 570);
    EXPECT_EQ(static_cast<long long>(SoftExtended(-7.9)), -7);
    EXPECT_EQ(static_cast<int>(SoftExtended(1e9)), 1000000000);
    EXPECT_EQ(bitsOfSoft(extCeil(SoftExtended(-0.5))), (Bits{0, 0x8000}));
    EXPECT_EQ(bitsOfSoft(extCeil(SoftExtended(2.25))), bitsOfSoft(SoftExtended(3)));
    EXPECT_EQ(bitsOfSoft(extCeil(SoftExtended(-2.25))), bitsOfSoft(SoftExtended(-2)));
    // 1 + 2^-53 lies halfway between two doubles: to the even one, 1; a little above it, up.
    EXPECT_EQ(static_cast<double>(SoftExtended(1) + SoftExtended(0x1p-53)), 1.0);
    EXPECT_EQ(static_cast<double>(SoftExtended(1) + SoftExtended(0x1p-53) + SoftExtended(0x1p-63)),
              1.0 + 0x1p-52);
    EXPECT_EQ(static_cast<double>(SoftExtended(0x1p-1074) * SoftExtended(0.5)), 0.0);
    EXPECT_EQ(static_cast<double>(SoftExtended(0x1p-1074) * SoftExtended(0.75)), 0x1p-1074);
    EXPECT_EQ(static_cast<double>(SoftExtended(0x1p1023) * 2), HUGE_VAL);
}

// The bits of a value of the build's type, as SoftExtended.
Bits bitsOfExtended(Extended x) {
    return bitsOfSoft(SoftExtended(x));
}

// The cosine alone (cosOf, and softCos beneath it where there is no x87) is the cosine of the pair,
// bit for bit, on every processor: the orbit step takes it for the cosine a projection would have
// left it, and the committed results were made with the pair's. Angles of either sign with full
// 64-bit significands from 2^-40 to 2^62 (the run's angles, -pi to some 1e5 rad, among them; every
// quadrant and every entry of the model's table), and the edges: zero, the smallest angles, the end
// of the range.
TEST(CosineTest, AloneIsTheCosineOfThePair) {
    std::mt19937_64 random(2024);
    std::vector<SoftExtended> angles;
    for (int i = 0; i < 200'000; ++i) {
        const std::uint64_t significand = random() | (std::uint64_t{1} << 63);
        const auto exponent = static_cast<std::uint16_t>(16383 - 40 + random() % 103);
        const auto sign = static_cast<std::uint16_t>(random() % 2 == 0 ? 0 : 0x8000);
        angles.push_back(SoftExtended::fromBits(significand, sign | exponent));
    }
    for (const long double x : {0.0L, -0.0L, 0x1p-33L, 0x1p-32L, -0x1p-20L, 0x1p63L, -0x1p63L,
                                std::numeric_limits<long double>::infinity()})
        angles.emplace_back(x);
    for (const SoftExtended x : angles) {
        ASSERT_EQ(bitsOfSoft(softSinCos(x).cos), bitsOfSoft(softCos(x)))
            << static_cast<long double>(x);
        const Extended angle(x);
        ASSERT_EQ(bitsOfExtended(sinCos(angle).cos), bitsOfExtended(cosOf(angle)))
            << static_cast<long double>(x);
    }
}

} // namespace

#if VELKARA_HAVE_X87 && !defined(VELKARA_SOFT_EXTENDED)

extern "C" {
// From GCC's libquadmath: the 113-bit reference for exp, log, sin and cos.
__float128 expq(__float128);
__float128 logq(__float128);
__float128 sinq(__float128);
__float128 cosq(__float128);
__float128 fmaq(__float128, __float128, __float128);
}

namespace {

// The 80 bits of an x87 value.
Bits bitsOf(long double x) {
    Bits b{};
    std::memcpy(&b.significand, &x, 8);
    std::memcpy(&b.signExponent, reinterpret_cast<const char*>(&x) + 8, 2);
    return b;
}
Bits bitsOf(SoftExtended x) {
    return bitsOfSoft(x);
}
// What a failure prints: the operands' bits.
std::string describe(long double a, long double b) {
    std::ostringstream out;
    out << bitsOf(a) << " (" << static_cast<double>(a) << "), " << bitsOf(b) << " ("
        << static_cast<double>(b) << ")";
    return out.str();
}

// Distance of two finite x87 values in units of the last place of the first.
long double ulpsApart(long double a, long double b) {
    int exponent = 0;
    std::frexp(a, &exponent);
    return std::fabs(a - b) / std::ldexp(1.0L, exponent - 64);
}

std::uint64_t topBitSet(std::uint64_t bits) {
    return bits | (std::uint64_t{1} << 63);
}

// Random operands that probe the rounding: full 64-bit significands over a span of exponents, few
// significant bits (exact results and ties), values near the ends of the exponent range
// (subnormal results, overflow), and signs of both kinds.
class Operands {
public:
    explicit Operands(std::uint64_t seed) : generator_(seed) {}

    long double next() {
        const std::uint64_t significand = topBitSet(generator_());
        long double x = 0.0L;
        switch (generator_() % 8) {
        case 0: // few significant bits
            x = std::ldexp(static_cast<long double>(significand >> (40 + generator_() % 20)),
                           static_cast<int>(generator_() % 40) - 20);
            break;
        case 1: // near the bottom of the normal range: products and quotients turn subnormal
            x = std::ldexp(static_cast<long double>(significand),
                           -16382 - 63 + static_cast<int>(generator_() % 64) - 20);
            break;
        case 2: // near the top: products overflow
            x = std::ldexp(static_cast<long double>(significand),
                           16383 - 63 - static_cast<int>(generator_() % 64));
            break;
        default: // ordinary values around the run's sizes
            x = std::ldexp(static_cast<long double>(significand),
                           static_cast<int>(generator_() % 80) - 40 - 63);
            break;
        }
        return generator_() % 2 == 0 ? x : -x;
    }
    std::uint64_t bits() { return generator_(); }

private:
    std::mt19937_64 generator_;
};

// One binary operation on both types: (name, x87, soft).
struct BinaryOperation {
    const char* name;
    long double (*x87)(long double, long double);
    SoftExtended (*soft)(SoftExtended, SoftExtended);
};
const BinaryOperation BinaryOperations[] = {
    {"+", [](long double a, long double b) { return a + b; },
     [](SoftExtended a, SoftExtended b) { return a + b; }},
    {"-", [](long double a, long double b) { return a - b; },
     [](SoftExtended a, SoftExtended b) { return a - b; }},
    {"*", [](long double a, long double b) { return a * b; },
     [](SoftExtended a, SoftExtended b) { return a * b; }},
    {"/", [](long double a, long double b) { return a / b; },
     [](SoftExtended a, SoftExtended b) { return a / b; }},
};

TEST(SoftExtendedTest, ArithmeticIsTheX87sBitForBit) {
    for (const BinaryOperation& operation : BinaryOperations) {
        Operands operands(20220926);
        for (int i = 0; i < 2'000'000; ++i) {
            const long double a = operands.next();
            const long double b = operands.next();
            ASSERT_EQ(bitsOf(operation.x87(a, b)),
                      bitsOf(operation.soft(SoftExtended(a), SoftExtended(b))))
                << describe(a, b) << " with " << operation.name;
        }
    }
    Operands operands(1);
    for (int i = 0; i < 2'000'000; ++i) {
        const long double a = std::fabs(operands.next());
        ASSERT_EQ(bitsOf(std::sqrt(a)), bitsOf(extSqrt(SoftExtended(a)))) << describe(a, 0);
    }
}

// Exact results halfway between two neighbours of the 64-bit grid, built on purpose (random
// operands hit them rarely): a + b with b half a unit of a times an odd number, and products of
// two odd 33-bit integers of 65 bits. The nearest value on either side is wrong there.
TEST(SoftExtendedTest, TiesGoToEvenAsOnTheX87) {
    Operands operands(7);
    long ties = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        const std::uint64_t significand = topBitSet(operands.bits());
        const int exponent = static_cast<int>(operands.bits() % 200) - 100;
        const long double a = std::ldexp(static_cast<long double>(significand), exponent);
        const auto odd = static_cast<long double>(2 * (operands.bits() % 8) + 1);
        for (const long double b :
             {std::ldexp(odd, exponent - 1), -std::ldexp(odd, exponent - 1)}) {
            const long double sum = a + b;
            // Inexact here means halfway: the exact sum has one bit more than the grid.
            ties += static_cast<__float128>(a) + static_cast<__float128>(b) != sum;
            ASSERT_EQ(bitsOf(sum), bitsOf(SoftExtended(a) + SoftExtended(b))) << describe(a, b);
            ASSERT_EQ(bitsOf(b - a), bitsOf(SoftExtended(b) - SoftExtended(a))) << describe(b, a);
        }
        const std::uint64_t x = (operands.bits() >> 31) | (std::uint64_t{1} << 32) | 1;
        const std::uint64_t y = (operands.bits() >> 31) | (std::uint64_t{1} << 31) | 1;
        const long double p = std::ldexp(static_cast<long double>(x), exponent);
        const long double q = -std::ldexp(static_cast<long double>(y), -exponent);
        ASSERT_EQ(bitsOf(p * q), bitsOf(SoftExtended(p) * SoftExtended(q))) << describe(p, q);
    }
    // The construction is only worth its name if the sums are mostly not representable.
    EXPECT_GT(ties, 100'000);
}

// Zeros, infinities, the subnormal boundary and cancellation: the edges of each operation.
TEST(SoftExtendedTest, EdgeValuesAreTheX87s) {
    const long double smallest = std::numeric_limits<long double>::denorm_min();
    const long double smallestNormal = std::numeric_limits<long double>::min();
    const long double largest = std::numeric_limits<long double>::max();
    const long double infinity = std::numeric_limits<long double>::infinity();
    const long double values[] = {0.0L,
                                  -0.0L,
                                  1.0L,
                                  -1.0L,
                                  smallest,
                                  -smallest,
                                  smallestNormal,
                                  smallestNormal - smallest,
                                  std::nextafter(smallestNormal, 1.0L),
                                  0.5L * smallestNormal + smallest,
                                  largest,
                                  -largest,
                                  std::nextafter(1.0L, 2.0L),
                                  std::nextafter(1.0L, 0.0L),
                                  infinity,
                                  -infinity,
                                  3.0L,
                                  0x1p-8000L,
                                  0x1p8000L};
    for (const long double a : values)
        for (const long double b : values)
            for (const BinaryOperation& operation : BinaryOperations) {
                const long double x87 = operation.x87(a, b);
                const SoftExtended soft = operation.soft(SoftExtended(a), SoftExtended(b));
                if (std::isnan(x87))
                    EXPECT_NE(soft, soft) << describe(a, b) << " with " << operation.name;
                else
                    EXPECT_EQ(bitsOf(x87), bitsOf(soft))
                        << describe(a, b) << " with " << operation.name;
            }
    for (const long double a : values) {
        if (a < 0)
            EXPECT_NE(extSqrt(SoftExtended(a)), extSqrt(SoftExtended(a))) << describe(a, 0);
        else
            EXPECT_EQ(bitsOf(std::sqrt(a)), bitsOf(extSqrt(SoftExtended(a)))) << describe(a, 0);
        EXPECT_EQ(a < 0, SoftExtended(a) < 0);
        EXPECT_EQ(a == 0, SoftExtended(a) == 0);
    }
}

// Comparisons order as numbers, whatever the sign and exponent.
TEST(SoftExtendedTest, ComparisonsAreTheX87s) {
    Operands operands(3);
    for (int i = 0; i < 200'000; ++i) {
        const long double a = operands.next();
        const long double b = i % 3 == 0 ? -a : (i % 3 == 1 ? a : operands.next());
        const SoftExtended sa(a);
        const SoftExtended sb(b);
        ASSERT_EQ(a < b, sa < sb) << describe(a, b);
        ASSERT_EQ(a == b, sa == sb) << describe(a, b);
        ASSERT_EQ(a >= b, sa >= sb) << describe(a, b);
    }
}

// Conversions: to double and float rounded once, as the x87's store does; from double and
// integers exact; to integers cut towards zero, rounded to even (lrint) or up (ceil).
TEST(SoftExtendedTest, ConversionsAreTheX87s) {
    Operands operands(5);
    for (int i = 0; i < 500'000; ++i) {
        const long double a = operands.next();
        const SoftExtended sa(a);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(a)),
                  std::bit_cast<std::uint64_t>(static_cast<double>(sa)))
            << describe(a, 0);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(a)),
                  std::bit_cast<std::uint32_t>(static_cast<float>(sa)))
            << describe(a, 0);
        ASSERT_EQ(bitsOf(a), bitsOf(static_cast<long double>(sa)));
        const double d = static_cast<double>(a);
        ASSERT_EQ(bitsOf(static_cast<long double>(d)), bitsOf(SoftExtended(d))) << describe(a, 0);
        const auto n = static_cast<std::int64_t>(operands.bits()) >> (operands.bits() % 64);
        ASSERT_EQ(bitsOf(static_cast<long double>(n)), bitsOf(SoftExtended(n))) << n;
        // Integers from values of moderate size, with fractions and exact halves.
        const long double m = std::ldexp(a, -std::max(0, std::ilogb(a) - 40));
        ASSERT_EQ(std::llrint(m), extLlrint(SoftExtended(m))) << describe(m, 0);
        ASSERT_EQ(static_cast<long long>(m), static_cast<long long>(SoftExtended(m)))
            << describe(m, 0);
        ASSERT_EQ(bitsOf(std::ceil(m)), bitsOf(extCeil(SoftExtended(m)))) << describe(m, 0);
        const long double h = std::ldexp(static_cast<long double>(n >> 20), -1);
        ASSERT_EQ(std::llrint(h), extLlrint(SoftExtended(h))) << describe(h, 0);
    }
}

// The program's constants, written as long double literals, are the x87's values also where the
// compiler reads them to 113 bits first (checked on SoftExtended's constant-expression path).
TEST(SoftExtendedTest, ConstantsAreTheX87s) {
    constexpr SoftExtended pi = 3.141592653589793238462643383279502884L;
    constexpr SoftExtended third = 1.0L / 3.0L;
    constexpr SoftExtended step = 0.004L;
    constexpr SoftExtended epoch = 59848.96806L;
    constexpr SoftExtended radicand = 1679093271.5370941183L;
    EXPECT_EQ(bitsOf(Pi), bitsOf(pi));
    EXPECT_EQ(bitsOf(1.0L / 3.0L), bitsOf(third));
    EXPECT_EQ(bitsOf(0.004L), bitsOf(step));
    EXPECT_EQ(bitsOf(59848.96806L), bitsOf(epoch));
    EXPECT_EQ(bitsOf(1679093271.5370941183L), bitsOf(radicand));
    constexpr SoftExtended tiny = 0x1p-16440L;
    EXPECT_EQ(bitsOf(0x1p-16440L), bitsOf(tiny));
    EXPECT_EQ(bitsOf(static_cast<long double>(tiny)), bitsOf(0x1p-16440L));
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

// The 64-bit rounding of a 113-bit reference, or nothing where the reference lies too near a
// midpoint of the 64-bit grid to decide (within 2^-100 of its size).
std::optional<long double> roundedReference(__float128 reference) {
    const auto bits = std::bit_cast<unsigned __int128>(reference);
    const auto dropped =
        static_cast<std::uint64_t>(bits & ((static_cast<unsigned __int128>(1) << 49) - 1));
    const std::uint64_t half = std::uint64_t{1} << 48;
    if (dropped > half - 8192 && dropped < half + 8192)
        return std::nullopt;
    return static_cast<long double>(reference); // rounds to nearest once
}

// exp and log against the 113-bit library: equal wherever that decides the rounding, over the
// arguments exp and log can take (OrbitSetUpTest holds them to glibc's x87 expl and logl at the
// set-up's arguments).
TEST(SoftExtendedTest, ExpAndLogAreCorrectlyRounded) {
    Operands operands(11);
    long undecided = 0;
    for (int i = 0; i < 25'000; ++i) {
        const std::uint64_t significand = topBitSet(operands.bits());
        // log: positive values of any size, and values near 1, where log is small.
        const long double x = i % 4 == 0
                                  ? 1.0L + std::ldexp(static_cast<long double>(significand),
                                                      -63 - static_cast<int>(operands.bits() % 60))
                                  : std::ldexp(static_cast<long double>(significand),
                                               static_cast<int>(operands.bits() % 32000) - 16000);
        const std::optional<long double> log = roundedReference(logq(static_cast<__float128>(x)));
        if (log) {
            ASSERT_EQ(bitsOf(*log), bitsOf(extLog(SoftExtended(x)))) << describe(x, 0);
        }
        // exp: arguments up to the ends of the range (subnormal results included), and small ones.
        const long double y =
            std::ldexp(static_cast<long double>(significand) * (operands.bits() % 2 ? 1 : -1),
                       -63 + static_cast<int>(operands.bits() % 80) - 66) *
            (i % 2 == 0 ? 1.0L : 0x1p-50L);
        const long double big = std::ldexp(static_cast<long double>(significand), -63 + 13) *
                                (operands.bits() % 2 ? 1 : -1) * 0.69L;
        // and results below the normal range (e^-11355.1 is the smallest normal).
        const long double subnormal =
            -11355.0L - (std::ldexp(static_cast<long double>(significand), -63) - 1) * 45;
        for (const long double argument : {y, big, subnormal}) {
            const std::optional<long double> exp =
                roundedReference(expq(static_cast<__float128>(argument)));
            undecided += !exp;
            if (exp) {
                ASSERT_EQ(bitsOf(*exp), bitsOf(extExp(SoftExtended(argument))))
                    << describe(argument, 0);
            }
        }
        undecided += !log;
    }
    // Arguments just above 1 give logs that lie within 2^-120 of a midpoint (log(1 + d) = d - d^2/2
    // + ...), which the reference cannot decide; they must stay few for the check to mean much.
    EXPECT_LT(undecided, 250);
    EXPECT_EQ(bitsOf(1.0L), bitsOf(extExp(SoftExtended(0))));
    EXPECT_EQ(bitsOf(0.0L), bitsOf(extLog(SoftExtended(1))));
    EXPECT_EQ(bitsOf(std::log(2.0L)), bitsOf(extLog(SoftExtended(2))));
}

// The reference of the model: the remainder of x by the instruction's pi/2, formed exactly, its
// sine and cosine to 113 bits, and the quadrant.
struct ReferenceSinCos {
    std::optional<long double> sin;
    std::optional<long double> cos;
};
ReferenceSinCos referenceSinCos(long double x) {
    // 0x3.243F6A8885A308D3 / 2: 66 bits, more than a long double literal holds.
    const __float128 halfPi =
        static_cast<__float128>((static_cast<unsigned __int128>(3) << 64) | 0x243F6A8885A308D3u) /
        static_cast<__float128>(static_cast<unsigned __int128>(1) << 65);
    const __float128 w = x;
    // k to nearest from the 113-bit quotient: exact enough for any k below 2^63.
    const __float128 quotient = w / halfPi;
    const long long k = std::fabs(x) < 0.785398163397448309615660845819875721L
                            ? 0
                            : static_cast<long long>(quotient + (quotient < 0 ? -0.5 : 0.5));
    const __float128 r = fmaq(-static_cast<__float128>(k), halfPi, w);
    const std::optional<long double> s = roundedReference(sinq(r));
    const std::optional<long double> c = roundedReference(cosq(r));
    const auto negated = [](std::optional<long double> v) { return v ? std::optional(-*v) : v; };
    switch (k & 3) {
    case 0:
        return {s, c};
    case 1:
        return {c, negated(s)};
    case 2:
        return {negated(s), negated(c)};
    default:
        return {negated(c), s};
    }
}

// Angles a run visits (about -pi to 1e5 rad), small ones, and large ones up to the instruction's
// limit of 2^63.
long double angle(Operands& operands, int i) {
    const std::uint64_t significand = topBitSet(operands.bits());
    switch (i % 4) {
    case 0:
        return -Pi + std::ldexp(static_cast<long double>(significand), -63 + 17) * 0.76L;
    case 1:
        return std::ldexp(static_cast<long double>(significand),
                          -63 - static_cast<int>(operands.bits() % 40));
    case 2:
        return -std::ldexp(static_cast<long double>(significand),
                           -63 + static_cast<int>(operands.bits() % 63));
    default:
        return std::ldexp(static_cast<long double>(significand), -63 + 1);
    }
}

// The model computes what it models: sine and cosine of the exact remainder, rounded once.
TEST(SoftExtendedTest, SinCosModelIsTheRoundedSineAndCosineOfTheRemainder) {
    Operands operands(42);
    for (int i = 0; i < 100'000; ++i) {
        const long double x = angle(operands, i);
        const ReferenceSinCos reference = referenceSinCos(x);
        const SoftSinCos model = softSinCos(SoftExtended(x));
        if (reference.sin) {
            ASSERT_EQ(bitsOf(*reference.sin), bitsOf(model.sin)) << describe(x, 0);
        }
        if (reference.cos) {
            ASSERT_EQ(bitsOf(*reference.cos), bitsOf(model.cos)) << describe(x, 0);
        }
    }
    for (const long double x : {0.0L, -0.0L, 0x1p-40L, -0x1p-33L, 0x1p-32L, 0x1.ffffffffp62L}) {
        const ReferenceSinCos reference = referenceSinCos(x);
        const SoftSinCos model = softSinCos(SoftExtended(x));
        EXPECT_EQ(bitsOf(*reference.sin), bitsOf(model.sin)) << describe(x, 0);
        EXPECT_EQ(bitsOf(*reference.cos), bitsOf(model.cos)) << describe(x, 0);
    }
    for (const long double x : {0x1p63L, -0x1p63L, std::numeric_limits<long double>::infinity()}) {
        const SoftSinCos model = softSinCos(SoftExtended(x));
        EXPECT_EQ(model.sin, 0);
        EXPECT_EQ(model.cos, 0);
    }
}

// fsincos against the model: never more than one unit in the last place apart. How often they
// differ depends on the processor (the instruction's last bit differs between x86 makers), so only
// the distance is held; the count is printed.
TEST(SoftExtendedTest, SinCosIsWithinOneUlpOfTheInstruction) {
    Operands operands(4242);
    long misses = 0;
    const int samples = 400'000;
    for (int i = 0; i < samples; ++i) {
        const long double x = angle(operands, i);
        const SinCos hardware = sinCos(x);
        const SoftSinCos model = softSinCos(SoftExtended(x));
        const auto softSin = static_cast<long double>(model.sin);
        const auto softCos = static_cast<long double>(model.cos);
        misses += (hardware.sin != softSin) + (hardware.cos != softCos);
        ASSERT_LE(ulpsApart(hardware.sin, softSin), 1.0L) << describe(x, 0);
        ASSERT_LE(ulpsApart(hardware.cos, softCos), 1.0L) << describe(x, 0);
    }
    std::printf("fsincos and the model differ in %ld of %d values\n", misses, 2 * samples);
}

} // namespace

#endif
