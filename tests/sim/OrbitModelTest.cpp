// Orbit model: set-up values, projections and positions after n steps.
//
// Expected values come from the orbit model's definition: a = X^(1/3) for the two radicands,
// e2 = (a1 - a2) / a2, the start at phi = -pi, and the reference positions of the moons after n
// steps at a time step of 0.1 s (speed bar at 25).

#include "OrbitModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

namespace {

constexpr Extended DefaultTimeStep = 0.1L; // [s], speed bar position 25

void stepBoth(long steps, Extended timeStep) {
    for (long i = 0; i < steps; ++i) {
        StepOrbit(PreImpactOrbit, timeStep);
        StepOrbit(PostImpactOrbit, timeStep);
    }
}

std::string str(ScreenPoint p) {
    std::ostringstream out;
    out << '(' << p.x << ", " << p.y << ')';
    return out.str();
}

TEST(OrbitSetUp, ElementsAndStartState) {
    SimTime = 123.0L;
    SetUpOrbits();
    EXPECT_NEAR(static_cast<double>(PreImpactOrbit.a), 1188.5704820956, 5e-11);
    EXPECT_NEAR(static_cast<double>(PostImpactOrbit.a), 1170.5752543389, 5e-11);
    EXPECT_EQ(PreImpactOrbit.e, 0.0L);
    EXPECT_NEAR(static_cast<double>(PostImpactOrbit.e), 0.0153729781063, 5e-14);
    EXPECT_EQ(PreImpactOrbit.T, 42918.0L);
    EXPECT_EQ(PostImpactOrbit.T, 40998.0L);
    EXPECT_EQ(PreImpactOrbit.phi, -Pi);
    EXPECT_EQ(PostImpactOrbit.phi, -Pi);
    EXPECT_EQ(SimTime, 0.0L);
}

TEST(OrbitSetUp, BothStartAtThePostImpactApoapsis) {
    SetUpOrbits();
    OrbitRadius(PreImpactOrbit);
    OrbitRadius(PostImpactOrbit);
    // The apoapsis a2 * (1 + e2) of the post-impact ellipse is the old circle's radius a1.
    EXPECT_NEAR(static_cast<double>(PreImpactOrbit.r), static_cast<double>(PreImpactOrbit.a),
                1e-12);
    EXPECT_NEAR(static_cast<double>(PostImpactOrbit.r), static_cast<double>(PreImpactOrbit.a),
                1e-9);
}

// Start projections: x = round(320 - 0.21 * sin(tilt) * cos(-pi) * a1).
TEST(OrbitSetUp, StartProjectionAtBothTilts) {
    struct Row {
        std::int32_t tilt;
        ScreenPoint expected;
    };
    for (const Row row : {Row{FaceOnTilt, {570, 320}}, Row{TiltedTilt, {372, 320}}}) {
        SCOPED_TRACE("tilt " + std::to_string(row.tilt));
        SetUpOrbits();
        OrbitRadius(PreImpactOrbit);
        OrbitRadius(PostImpactOrbit);
        EXPECT_EQ(ProjectToScreen(PreImpactOrbit.r, PreImpactOrbit.phi, row.tilt), row.expected);
        EXPECT_EQ(ProjectToScreen(PostImpactOrbit.r, PostImpactOrbit.phi, row.tilt), row.expected);
    }
}

TEST(Projection, RoundsHalvesToEven) {
    // r chosen so that 0.21 * r is an exact half: x = 320 - 0.21 * X lands on .5.
    // With phi = 0 and tilt 90, X = r; 0.21 * r = 10.5 -> 309.5 -> 310 (even);
    // 0.21 * r = 11.5 -> 308.5 -> 308 (even).
    EXPECT_EQ(ProjectToScreen(10.5L / 0.21L, 0.0L, FaceOnTilt).x, 310);
    EXPECT_EQ(ProjectToScreen(11.5L / 0.21L, 0.0L, FaceOnTilt).x, 308);
}

struct StepRow {
    const char* name;
    long steps;
    ScreenPoint preFaceOn, postFaceOn;
    ScreenPoint preTilted, postTilted;
};

// Reference positions after n steps at 0.1 s: face-on as published with the model; tilted
// x = 320 - (320 - x_face-on_unrounded) * sin 12 deg, y the same as face-on.
const StepRow stepRows[] = {
    {"n500", 500, {570, 318}, {570, 318}, {372, 318}, {372, 318}},
    {"n1000", 1000, {570, 316}, {570, 316}, {372, 316}, {372, 316}},
    {"n1500", 1500, {570, 315}, {570, 314}, {372, 315}, {372, 314}},
    {"oneHour", 36000, {536, 194}, {534, 193}, {365, 194}, {365, 193}},
    {"sixHours", 216000, {70, 325}, {82, 362}, {268, 325}, {270, 362}},
    {"oneDay", 864000, {569, 299}, {517, 168}, {372, 299}, {361, 168}},
};

class PositionsAfterSteps : public testing::TestWithParam<StepRow> {};

TEST_P(PositionsAfterSteps, MatchReference) {
    const StepRow& row = GetParam();
    SetUpOrbits();
    stepBoth(row.steps, DefaultTimeStep);
    const auto pre = [&](std::int32_t tilt) {
        return ProjectToScreen(PreImpactOrbit.r, PreImpactOrbit.phi, tilt);
    };
    const auto post = [&](std::int32_t tilt) {
        return ProjectToScreen(PostImpactOrbit.r, PostImpactOrbit.phi, tilt);
    };
    EXPECT_EQ(pre(FaceOnTilt), row.preFaceOn) << "got " << str(pre(FaceOnTilt));
    EXPECT_EQ(post(FaceOnTilt), row.postFaceOn) << "got " << str(post(FaceOnTilt));
    EXPECT_EQ(pre(TiltedTilt), row.preTilted) << "got " << str(pre(TiltedTilt));
    EXPECT_EQ(post(TiltedTilt), row.postTilted) << "got " << str(post(TiltedTilt));
}

INSTANTIATE_TEST_SUITE_P(Reference, PositionsAfterSteps, testing::ValuesIn(stepRows),
                         [](const testing::TestParamInfo<StepRow>& info) {
                             return std::string(info.param.name);
                         });

// Invariants of the circular orbit: r stays a1 exactly, and the angle grows by the same amount
// TimeStep * 2 * pi / T1 at every step, without being wrapped into (-pi, pi].
TEST(PreImpactOrbit, CircleWithConstantRateAndUnwrappedAngle) {
    SetUpOrbits();
    const Extended a1 = PreImpactOrbit.a;
    const Extended rate = DefaultTimeStep * 2.0L * Pi / 42918.0L; // [rad/step]
    EXPECT_NEAR(static_cast<double>(rate), 1.46399769e-5, 1e-13);
    Extended previous = PreImpactOrbit.phi;
    for (long n = 1; n <= 500000; ++n) {
        StepOrbit(PreImpactOrbit, DefaultTimeStep);
        ASSERT_EQ(PreImpactOrbit.r, a1) << "step " << n;
        ASSERT_NEAR(static_cast<double>(PreImpactOrbit.phi - previous), static_cast<double>(rate),
                    1e-16)
            << "step " << n;
        previous = PreImpactOrbit.phi;
    }
    // 500000 steps are 50000 s, more than one revolution: the angle is past +pi, not wrapped.
    EXPECT_NEAR(static_cast<double>(PreImpactOrbit.phi), static_cast<double>(-Pi + 500000 * rate),
                1e-9);
    EXPECT_GT(PreImpactOrbit.phi, Pi);
}

// One revolution takes T of simulated time: after T / TimeStep steps the angle has grown by 2*pi.
TEST(Orbits, OneRevolutionPerPeriod) {
    struct Row {
        const char* name;
        OrbitState* orbit;
        long steps; // T / 0.1 s
    };
    for (const Row row : {Row{"pre-impact", &PreImpactOrbit, 429180},
                          Row{"post-impact", &PostImpactOrbit, 409980}}) {
        SCOPED_TRACE(row.name);
        SetUpOrbits();
        for (long n = 0; n < row.steps; ++n)
            StepOrbit(*row.orbit, DefaultTimeStep);
        // The explicit rule leaves a small phase error on the ellipse; it stays far below a pixel
        // (1e-4 rad is 0.025 pixel at the orbit's radius).
        EXPECT_NEAR(static_cast<double>(row.orbit->phi), static_cast<double>(Pi), 1e-4);
    }
}

// The post-impact moon gains on average about 33.9 degrees a day on the pre-impact one,
// 360 deg * 86400 s * (1/40998 s - 1/42918 s), and laps it after about 10.6 days. Stepped at the
// speed bar's maximum (0.4 s) to keep the test short.
TEST(Orbits, PostImpactMoonLapsPreImpactMoon) {
    SetUpOrbits();
    const Extended timeStep = 0.4L;
    long steps = 0;
    while (PostImpactOrbit.phi - PreImpactOrbit.phi < 2.0L * Pi && steps < 10'000'000) {
        StepOrbit(PreImpactOrbit, timeStep);
        StepOrbit(PostImpactOrbit, timeStep);
        ++steps;
    }
    const Extended days = steps * timeStep / 86400.0L;
    EXPECT_NEAR(static_cast<double>(days), 10.6, 0.1);
    EXPECT_NEAR(static_cast<double>(360.0L / days), 33.9, 0.3);
}

TEST(Projection, TiltChangesOnlyTheProjection) {
    SetUpOrbits();
    stepBoth(36000, DefaultTimeStep);
    const OrbitState before = PostImpactOrbit;
    const ScreenPoint faceOn = ProjectToScreen(before.r, before.phi, FaceOnTilt);
    const ScreenPoint tilted = ProjectToScreen(before.r, before.phi, TiltedTilt);
    EXPECT_EQ(PostImpactOrbit.phi, before.phi);
    EXPECT_EQ(PostImpactOrbit.r, before.r);
    EXPECT_EQ(faceOn.y, tilted.y);
    // The tilted view is the face-on view compressed by sin 12 deg about x = 320.
    const double expectedX = 320.0 - (320.0 - faceOn.x) * std::sin(12.0 * std::numbers::pi / 180.0);
    EXPECT_NEAR(tilted.x, expectedX, 1.0);
}

// sinCos follows the x87 semantics: exact-enough values in range, 0 outside +-2^63.
TEST(Trigonometry, SinCosInAndOutOfRange) {
    struct Row {
        const char* name;
        Extended x, sin, cos;
    };
    const Row rows[] = {
        {"zero", 0.0L, 0.0L, 1.0L},
        {"minus pi", -Pi, 0.0L, -1.0L},
        {"half pi", Pi / 2, 1.0L, 0.0L},
        {"large angle", 5855.0L, static_cast<double>(std::sin(5855.0L)),
         static_cast<double>(std::cos(5855.0L))},
        {"beyond 2^63", 0x1p64L, 0.0L, 0.0L},
        {"below -2^63", -0x1p64L, 0.0L, 0.0L},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SinCos sc = sinCos(row.x);
        EXPECT_NEAR(static_cast<double>(sc.sin), static_cast<double>(row.sin), 1e-15);
        EXPECT_NEAR(static_cast<double>(sc.cos), static_cast<double>(row.cos), 1e-15);
    }
}

} // namespace
