// Orbit model: set-up values, projections and positions after n steps.
//
// Expected values come from the orbit model's definition: a = X^(1/3) for the two radicands,
// e2 = (a1 - a2) / a2, the start at phi = -pi, and the reference positions of the moons after n
// steps at the speed bar's start position 25 (TimeStep 25 * 0.004 s, formed in extended precision
// as the run forms it: close to 0.1 s, not the same bits).

#include "OrbitModel.h"
#include "RunStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const Extended DefaultTimeStep = timeStepAt(25); // [s], speed bar position 25

// The state of a run, as the window holds it: both orbits and the simulated time.
struct RunState {
    OrbitState pre{};
    OrbitState post{};
    Extended simTime = 0.0L;
    void setUp() { SetUpOrbits(pre, post, simTime); }
};

// Steps as the run loop steps: both orbits, projected on every StepsPerFrame-th step.
void stepBoth(RunState& run, long steps, Extended timeStep) {
    OrbitPairStepper orbits;
    for (long n = 1; n <= steps; ++n)
        orbits.step(run.pre, run.post, timeStep, FaceOnTilt, n % StepsPerFrame == 0);
}

Extended cube(Extended x) {
    return x * x * x;
}

// |actual - expected| <= tolerance, in the model's own precision on every processor.
::testing::AssertionResult near(Extended actual, Extended expected, Extended tolerance) {
    if (extFabs(actual - expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << std::setprecision(21) << static_cast<long double>(actual) << " is not within "
           << static_cast<long double>(tolerance) << " of " << static_cast<long double>(expected);
}

std::string str(ScreenPoint p) {
    std::ostringstream out;
    out << '(' << p.x << ", " << p.y << ')';
    return out.str();
}

TEST(OrbitSetUpTest, ElementsAndStartState) {
    RunState run;
    run.simTime = 123.0L;
    run.setUp();
    // The cube roots to 20 significant digits (decimal arithmetic at 40 digits); the model's
    // exp(log(X) / 3) comes within a few units of 1e-16 m. A radicand short of its last digits
    // (1679093271.537 for ...2.5370941183) moves a1 by 2e-11 m.
    EXPECT_TRUE(near(run.pre.a, 1188.5704820956164915L, 5e-15L));
    EXPECT_TRUE(near(run.post.a, 1170.5752543388796229L, 5e-15L));
    EXPECT_EQ(run.pre.e, 0.0L);
    EXPECT_TRUE(near(run.post.e, 0.015372978106307447708L, 1e-18L));
    EXPECT_EQ(run.pre.T, 42918.0L);
    EXPECT_EQ(run.post.T, 40998.0L);
    EXPECT_EQ(run.pre.phi, -Pi);
    EXPECT_EQ(run.post.phi, -Pi);
    EXPECT_EQ(run.simTime, 0.0L);
}

TEST(OrbitSetUpTest, BothStartAtThePostImpactApoapsis) {
    RunState run;
    run.setUp();
    OrbitRadius(run.pre);
    OrbitRadius(run.post);
    // The apoapsis a2 * (1 + e2) of the post-impact ellipse is the old circle's radius a1.
    EXPECT_NEAR(static_cast<double>(run.pre.r), static_cast<double>(run.pre.a), 1e-12);
    EXPECT_NEAR(static_cast<double>(run.post.r), static_cast<double>(run.pre.a), 1e-9);
}

// Start projections: x = round(320 - 0.21 * sin(tilt) * cos(-pi) * a1).
TEST(OrbitSetUpTest, StartProjectionAtBothTilts) {
    RunState run;
    struct Row {
        std::int32_t tilt;
        ScreenPoint expected;
    };
    for (const Row row : {Row{FaceOnTilt, {570, 320}}, Row{TiltedTilt, {372, 320}}}) {
        SCOPED_TRACE("tilt " + std::to_string(row.tilt));
        run.setUp();
        OrbitRadius(run.pre);
        OrbitRadius(run.post);
        EXPECT_EQ(ProjectToScreen(run.pre.r, run.pre.phi, row.tilt), row.expected);
        EXPECT_EQ(ProjectToScreen(run.post.r, run.post.phi, row.tilt), row.expected);
    }
}

// r chosen so that 0.21 * r is an exact half, at angles where one axis takes all of it: face-on,
// phi = 0 gives X = r, Y = 0; phi = +-pi/2 gives Y = +-r, X below 1e-17 m. Each axis rounds its
// halves to even, where rounding away from zero would land one pixel off in half of the rows.
TEST(ProjectionTest, RoundsHalvesToEvenOnBothAxes) {
    struct Row {
        const char* name;
        Extended pixels; // 0.21 * r
        Extended phi;
        ScreenPoint expected;
    };
    const Row rows[] = {
        {"x 309.5", 10.5L, 0.0L, {310, 320}},
        {"x 308.5", 11.5L, 0.0L, {308, 320}},
        {"y 330.5", 10.5L, Pi / 2, {320, 330}},
        {"y 308.5", 11.5L, -Pi / 2, {320, 308}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ScreenPoint p = ProjectToScreen(row.pixels / MarkerScale, row.phi, FaceOnTilt);
        EXPECT_EQ(p, row.expected) << "got " << str(p);
    }
}

struct StepRow {
    const char* name;
    long steps;
    ScreenPoint preFaceOn, postFaceOn;
    ScreenPoint preTilted, postTilted;
};

// Reference positions after n steps at speed 25: face-on as published with the model; tilted
// x = 320 - (320 - x_face-on_unrounded) * sin 12 deg, y the same as face-on.
const StepRow stepRows[] = {
    {"n500", 500, {570, 318}, {570, 318}, {372, 318}, {372, 318}},
    {"n1000", 1000, {570, 316}, {570, 316}, {372, 316}, {372, 316}},
    {"n1500", 1500, {570, 315}, {570, 314}, {372, 315}, {372, 314}},
    {"oneHour", 36000, {536, 194}, {534, 193}, {365, 194}, {365, 193}},
    {"sixHours", 216000, {70, 325}, {82, 362}, {268, 325}, {270, 362}},
    {"oneDay", 864000, {569, 299}, {517, 168}, {372, 299}, {361, 168}},
};

class PositionsAfterStepsTest : public testing::TestWithParam<StepRow> {};

TEST_P(PositionsAfterStepsTest, MatchReference) {
    RunState run;
    const StepRow& row = GetParam();
    run.setUp();
    stepBoth(run, row.steps, DefaultTimeStep);
    const auto pre = [&](std::int32_t tilt) {
        return ProjectToScreen(run.pre.r, run.pre.phi, tilt);
    };
    const auto post = [&](std::int32_t tilt) {
        return ProjectToScreen(run.post.r, run.post.phi, tilt);
    };
    EXPECT_EQ(pre(FaceOnTilt), row.preFaceOn) << "got " << str(pre(FaceOnTilt));
    EXPECT_EQ(post(FaceOnTilt), row.postFaceOn) << "got " << str(post(FaceOnTilt));
    EXPECT_EQ(pre(TiltedTilt), row.preTilted) << "got " << str(pre(TiltedTilt));
    EXPECT_EQ(post(TiltedTilt), row.postTilted) << "got " << str(post(TiltedTilt));
}

INSTANTIATE_TEST_SUITE_P(Reference, PositionsAfterStepsTest, testing::ValuesIn(stepRows),
                         [](const testing::TestParamInfo<StepRow>& info) {
                             return std::string(info.param.name);
                         });

// Invariants of the circular orbit: r stays a1 exactly, and the angle grows by the same amount
// TimeStep * 2 * pi / T1 at every step, without being wrapped into (-pi, pi].
TEST(PreImpactOrbitTest, CircleWithConstantRateAndUnwrappedAngle) {
    RunState run;
    run.setUp();
    const Extended a1 = run.pre.a;
    const Extended rate = DefaultTimeStep * 2.0L * Pi / 42918.0L; // [rad/step]
    EXPECT_NEAR(static_cast<double>(rate), 1.46399769e-5, 1e-13);
    Extended previous = run.pre.phi;
    for (long n = 1; n <= 500000; ++n) {
        StepOrbit(run.pre, DefaultTimeStep);
        ASSERT_EQ(run.pre.r, a1) << "step " << n;
        ASSERT_NEAR(static_cast<double>(run.pre.phi - previous), static_cast<double>(rate), 1e-16)
            << "step " << n;
        previous = run.pre.phi;
    }
    // 500000 steps are 50000 s, more than one revolution: the angle is past +pi, not wrapped.
    EXPECT_NEAR(static_cast<double>(run.pre.phi), static_cast<double>(-Pi + 500000 * rate), 1e-9);
    EXPECT_GT(run.pre.phi, Pi);
}

// One revolution takes T of simulated time: after T / TimeStep steps the angle has grown by 2*pi.
TEST(OrbitsTest, OneRevolutionPerPeriod) {
    RunState run;
    struct Row {
        const char* name;
        OrbitState* orbit;
        long steps; // T / TimeStep
    };
    for (const Row row :
         {Row{"pre-impact", &run.pre, 429180}, Row{"post-impact", &run.post, 409980}}) {
        SCOPED_TRACE(row.name);
        run.setUp();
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
TEST(OrbitsTest, PostImpactMoonLapsPreImpactMoon) {
    RunState run;
    run.setUp();
    const Extended timeStep = timeStepAt(100);
    long steps = 0;
    OrbitPairStepper orbits;
    while (run.post.phi - run.pre.phi < 2.0L * Pi && steps < 10'000'000) {
        orbits.step(run.pre, run.post, timeStep, FaceOnTilt, false);
        ++steps;
    }
    const Extended days = steps * timeStep / 86400.0L;
    EXPECT_NEAR(static_cast<double>(days), 10.6, 0.1);
    EXPECT_NEAR(static_cast<double>(360.0L / days), 33.9, 0.3);
}

// Two runs in lock-step from the same set-up, one face-on throughout, one switching the view at
// every tenth step (and back): the orbits advance bit for bit alike, and each step's markers differ
// only in x, the tilted one the face-on one compressed by sin 12 deg about the centre. The tilt may
// change the projection and nothing else.
TEST(ProjectionTest, TiltChangesOnlyTheProjection) {
    RunState run;
    const long steps = 40'000; // a sixth of a revolution at speed 25, in every quadrant's reach
    std::vector<OrbitState> faceOnStates;
    std::vector<StepMarkers> faceOnMarkers;
    run.setUp();
    OrbitPairStepper faceOnOrbits;
    for (long n = 0; n < steps; ++n) {
        faceOnMarkers.push_back(
            faceOnOrbits.step(run.pre, run.post, DefaultTimeStep, FaceOnTilt, true));
        faceOnStates.push_back(run.post);
    }
    const OrbitState preAfterFaceOn = run.pre;

    const Extended squeeze = sinCos(12.0L * Pi / 180.0L).sin;
    run.setUp();
    OrbitPairStepper switchingOrbits;
    for (long n = 0; n < steps; ++n) {
        const bool tilted = n / 10 % 2 == 1;
        const StepMarkers markers = switchingOrbits.step(run.pre, run.post, DefaultTimeStep,
                                                         tilted ? TiltedTilt : FaceOnTilt, true);
        const OrbitState& expected = faceOnStates[n];
        ASSERT_EQ(run.post.phi, expected.phi) << "step " << n;
        ASSERT_EQ(run.post.r, expected.r) << "step " << n;
        const StepMarkers& faceOn = faceOnMarkers[n];
        if (!tilted) {
            ASSERT_EQ(markers.pre, faceOn.pre) << "step " << n;
            ASSERT_EQ(markers.post, faceOn.post) << "step " << n;
            continue;
        }
        ASSERT_EQ(markers.pre.y, faceOn.pre.y) << "step " << n;
        ASSERT_EQ(markers.post.y, faceOn.post.y) << "step " << n;
        // Both x are rounded: half a pixel each, the face-on one scaled down by the squeeze.
        for (const auto& [tiltedX, faceOnX] :
             {std::pair{markers.pre.x, faceOn.pre.x}, std::pair{markers.post.x, faceOn.post.x}})
            ASSERT_TRUE(near(tiltedX, PictureCentre - (PictureCentre - faceOnX) * squeeze,
                             0.5L + 0.5L * squeeze))
                << "step " << n;
    }
    EXPECT_EQ(run.pre.phi, preAfterFaceOn.phi);
    EXPECT_EQ(run.pre.r, preAfterFaceOn.r);
}

// Each step adds its rate to the angle of either orbit within the rounding of one addition in
// extended precision (half an ulp of the sum, and of the difference that measures it). An angle or
// a rate kept in double precision is off by some 1e-15 rad a step, which the positions show only
// after a very long run; here it shows at once. Speed 100, 10^6 steps: about 4.6 days, the angles
// grow to about 55 rad.
TEST(OrbitsTest, EveryStepAddsItsRateInExtendedPrecision) {
    RunState run;
    run.setUp();
    const Extended timeStep = timeStepAt(100);
    const Extended e2 = run.post.e;
    const Extended preRate = (timeStep * 2.0L * Pi) / PreImpactPeriod; // [rad/step]
    const Extended postRate =
        (timeStep * 2.0L * Pi) / (cube(extSqrt(1.0L - e2 * e2)) * PostImpactPeriod);
    const Extended epsilon = 0x1p-63L; // one ulp of 1 in a 64-bit significand
    OrbitPairStepper orbits;
    for (long n = 1; n <= 1'000'000; ++n) {
        const Extended prePhi = run.pre.phi;
        const Extended postPhi = run.post.phi;
        orbits.step(run.pre, run.post, timeStep, FaceOnTilt, false);
        ASSERT_LE(extFabs(run.pre.phi - prePhi - preRate),
                  epsilon * (extFabs(run.pre.phi) + preRate))
            << "step " << n;
        // The library's double cosine of the angle rounded to a double: q is off by at most 1e-16
        // of itself, the growth by 1e-15 of itself.
        const Extended q = 1.0L + e2 * Extended(std::cos(static_cast<double>(postPhi)));
        const Extended grown = run.post.phi - postPhi;
        ASSERT_LE(extFabs(grown - q * q * postRate),
                  1e-15L * grown + epsilon * extFabs(run.post.phi))
            << "step " << n;
    }
    EXPECT_GT(run.pre.phi, 50.0L);
}

// The run's step projects only where it composes; projecting or not must change nothing but the
// markers it returns, and those it returns must be what StepOrbit and ProjectToScreen give one
// after the other, bit for bit: also when the state changes between steps (a Reset puts the angle
// back, another caller moves it), when the view changes, and when either orbit is the ellipse.
// Three copies of the state advance in lock-step: projected at every step, projected as the run
// projects, and by the two routines in turn.
TEST(OrbitsTest, RunStepGivesTheBitsOfTheStepsInTurn) {
    RunState run;
    struct Row {
        const char* name;
        int speed;
        std::int32_t tilt;
        bool swapEccentricities; // the ellipse first, the circle second
    };
    const Row rows[] = {
        {"speed 25 face-on", 25, FaceOnTilt, false},
        {"speed 100 tilted", 100, TiltedTilt, false},
        {"speed 1, ellipse first", 1, TiltedTilt, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Extended timeStep = timeStepAt(row.speed);
        run.setUp();
        if (row.swapEccentricities)
            std::swap(run.pre.e, run.post.e);
        RunState everyStep = run;
        RunState asTheRun = run;
        OrbitPairStepper everyStepOrbits;
        OrbitPairStepper runOrbits;
        for (long n = 1; n <= 200'000; ++n) {
            if (n % 50'000 == 0) {
                // A change of state between steps: every copy starts over elsewhere.
                for (RunState* state : {&run, &everyStep, &asTheRun})
                    for (OrbitState* orbit : {&state->pre, &state->post})
                        orbit->phi = -Pi + static_cast<Extended>(n) * 1e-5L;
            }
            // The other view for a stretch, across composing steps.
            const std::int32_t tilt =
                n % 70'000 < 1'000 ? FaceOnTilt + TiltedTilt - row.tilt : row.tilt;
            const bool composing = n % StepsPerFrame == 0;
            const StepMarkers every =
                everyStepOrbits.step(everyStep.pre, everyStep.post, timeStep, tilt, true);
            const StepMarkers asRun =
                runOrbits.step(asTheRun.pre, asTheRun.post, timeStep, tilt, composing);
            StepOrbit(run.pre, timeStep);
            const ScreenPoint pre = ProjectToScreen(run.pre.r, run.pre.phi, tilt);
            StepOrbit(run.post, timeStep);
            const ScreenPoint post = ProjectToScreen(run.post.r, run.post.phi, tilt);
            for (const RunState* state : {&everyStep, &asTheRun}) {
                ASSERT_EQ(state->pre.phi, run.pre.phi) << "step " << n;
                ASSERT_EQ(state->pre.r, run.pre.r) << "step " << n;
                ASSERT_EQ(state->post.phi, run.post.phi) << "step " << n;
                ASSERT_EQ(state->post.r, run.post.r) << "step " << n;
            }
            ASSERT_EQ(every.pre, pre) << "step " << n;
            ASSERT_EQ(every.post, post) << "step " << n;
            ASSERT_EQ(asRun.pre, composing ? pre : ScreenPoint{}) << "step " << n;
            ASSERT_EQ(asRun.post, composing ? post : ScreenPoint{}) << "step " << n;
        }
        // The angles moved, the elements and the time step stayed: each orbit's factors were
        // formed once, not at every step.
        EXPECT_EQ(runOrbits.factorsFormed(), 2);
        runOrbits.step(asTheRun.pre, asTheRun.post, timeStepAt(row.speed % 100 + 1), row.tilt,
                       false);
        EXPECT_EQ(runOrbits.factorsFormed(), 4) << "formed again for another speed";
    }
}

// On the circle the step neither divides nor takes a cosine: with the divisor poisoned it still
// gives r = a and phi + rate, while the ellipse's step, which divides, turns to NaN.
TEST(OrbitsTest, CircleStepsWithoutDivision) {
    RunState run;
    run.setUp();
    const Extended timeStep = timeStepAt(25);
    for (OrbitState* orbit : {&run.pre, &run.post}) {
        StepFactors factors = stepFactorsOf(*orbit, timeStep);
        factors.divisor = std::numeric_limits<double>::quiet_NaN(); // a NaN in every build
        const Extended phi = orbit->phi;
        stepOrbitWith(*orbit, factors);
        if (orbit->e == 0.0L) {
            EXPECT_EQ(orbit->r, factors.radiusFactor);
            EXPECT_EQ(orbit->phi, phi + factors.circleRate);
        } else {
            EXPECT_TRUE(std::isnan(static_cast<double>(orbit->phi))) << "the ellipse divides";
        }
    }
}

#if VELKARA_HAVE_X87 && !defined(VELKARA_SOFT_EXTENDED)
// The set-up's cube roots, exp(log(X) / 3), take the library's exp and log, which equal glibc's x87
// expl and logl at the set-up's arguments: the committed results were made with those.
TEST(OrbitSetUpTest, CubeRootsAreThoseOfTheX87Library) {
    for (const long double radicand : {PreImpactRadicand, PostImpactRadicand}) {
        SCOPED_TRACE(static_cast<double>(radicand));
        const long double log = std::log(radicand); // glibc's x87 logl
        EXPECT_EQ(log, static_cast<long double>(extLog(SoftExtended(radicand))));
        EXPECT_EQ(log, extLog(radicand));
        const long double product = CubeRootExponent * log;
        const long double exp = std::exp(product); // glibc's x87 expl
        EXPECT_EQ(exp, static_cast<long double>(extExp(SoftExtended(product))));
        EXPECT_EQ(exp, extExp(product));
    }
}
#endif

// sinCos follows the x87 semantics: exact-enough values in range, 0 outside +-2^63.
TEST(TrigonometryTest, SinCosInAndOutOfRange) {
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
