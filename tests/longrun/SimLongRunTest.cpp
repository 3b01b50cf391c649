// The core over a long run: 1.2 * 10^8 steps (VELKARA_LONG_RUN_STEPS for another count) at the
// fastest speed, the speed bar at 100 (TimeStep 0.4 s: 556 simulated days, past 29 February 2024);
// each step exactly as the run loop takes it: readouts for the time at the start of the step, both
// orbits stepped and projected, the time advanced.
//
// Invariants checked at every step:
//   - the pre-impact moon stays on its circle, r == a1 bit for bit, and its angle is the closed
//   form
//     phi_n = -pi + n * dphi within the rounding that n additions can accumulate;
//   - the post-impact moon stays on its ellipse, r = (1 - e^2) * a / (1 + e * cos(phi)) for the
//     angle before the step, within [a(1 - e), a(1 + e)], and its angle grows by
//     dphi = q^2 * (2 * pi * dt) / (T * sqrt(1 - e^2)^3), q = 1 + e * cos(phi), every step;
//   - each revolution of either moon takes its period T within one step;
//   - both markers land where the radius puts them, within the half pixel of rounding per axis;
//   - date and hour readouts are those of an independent calendar (std::chrono's civil calendar
//     on whole milliseconds: n steps after the impact at 23:14:00.384 it is 23:14:00.384 + 400 n
//     ms).
// And the memory of the process (its resident set) stays flat.

#include "MissionClock.h"
#include "OrbitModel.h"
#include "RunStep.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>

namespace {

using namespace std::chrono;

constexpr int FastestSpeed = 100;                         // the speed bar's maximum
constexpr std::int64_t StepMilliseconds = 400;            // the same step in whole [ms]
constexpr std::int64_t ImpactMillisecondOfDay = 83640384; // 23:14:00.384 [ms]
constexpr std::int64_t DefaultSteps = 120'000'000;

// Radius tolerance [m]: far below a pixel (1 / 0.21 m = 4.8 m) and far above what the checks' own
// cosine can differ by (below 2e-11 m, see there).
constexpr Extended RadiusTolerance = 1e-9L;
// Largest distance [pixel] between a marker's pixel and the point the radius puts it at: half a
// pixel of rounding in each axis.
constexpr double ProjectionTolerance = 0.7072;

// Memory the run may gain after warm-up [KiB]: a step allocates nothing, so anything beyond a few
// pages of noise would be a leak (10^8 steps would turn one byte a step into 95 MiB).
constexpr long RssToleranceKiB = 1024;

std::int64_t stepsToRun() {
    const char* text = std::getenv("VELKARA_LONG_RUN_STEPS");
    return text != nullptr && *text != '\0' ? std::atoll(text) : DefaultSteps;
}

// Read with plain system calls into a buffer on the stack: a stream would allocate, and under
// AddressSanitizer its freed buffers would stay resident in the quarantine and show as growth.
long residentKiB() {
    char text[128] = {};
    const int fd = open("/proc/self/statm", O_RDONLY);
    if (fd < 0)
        return -1;
    const ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    long size = 0, resident = 0;
    if (length <= 0 || std::sscanf(text, "%ld %ld", &size, &resident) != 2)
        return -1;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The readouts for a time n steps after the impact, from the civil calendar.
struct ExpectedReadouts {
    std::int64_t dayIndex = -1; // whole days since 26 September 2022
    std::int64_t hourIndex = -1;
    std::string day, month, year, hour;

    void update(std::int64_t step) {
        const std::int64_t ms = ImpactMillisecondOfDay + step * StepMilliseconds;
        const std::int64_t days = ms / 86'400'000;
        if (days != dayIndex) {
            dayIndex = days;
            const year_month_day date{sys_days{2022y / September / 26} + std::chrono::days{days}};
            day = std::to_string(static_cast<unsigned>(date.day()));
            month = std::to_string(static_cast<unsigned>(date.month()));
            year = std::to_string(static_cast<int>(date.year()));
        }
        const std::int64_t hours = ms / 3'600'000;
        if (hours != hourIndex) {
            hourIndex = hours;
            hour = " Stunden:  " + std::to_string(hours % 24);
        }
    }
};

// Steps from one crossing of -pi (mod 2 pi) to the next, for either moon.
struct Revolutions {
    Extended nextCrossing = -Pi + 2 * Pi;
    std::int64_t lastStep = 0;
    std::int64_t count = 0;
    std::int64_t shortest = std::numeric_limits<std::int64_t>::max();
    std::int64_t longest = 0;

    void note(Extended phi, std::int64_t step) {
        if (phi < nextCrossing)
            return;
        const std::int64_t steps = step - lastStep;
        shortest = std::min(shortest, steps);
        longest = std::max(longest, steps);
        ++count;
        lastStep = step;
        nextCrossing += 2 * Pi;
    }
};

TEST(SimLongRunTest, FastestSpeedKeepsOrbitsDateAndMemory) {
    const std::int64_t steps = stepsToRun();
    ASSERT_GT(steps, 0);
    // The run's state, as the window holds it.
    OrbitState preOrbit{};
    OrbitState postOrbit{};
    Extended simTime = 0.0L;
    SetUpOrbits(preOrbit, postOrbit, simTime);
    const Extended timeStep = timeStepAt(FastestSpeed);
    const std::int32_t tilt = FaceOnTilt;

    const OrbitElements elements = setUpElements();
    const Extended a1 = elements.a1;
    const Extended a2 = elements.a2;
    const Extended e2 = elements.e2;
    const Extended preStep = (timeStep * 2.0L * Pi) / PreImpactPeriod;
    const Extended postRate =
        (timeStep * 2.0L * Pi) / (std::pow(std::sqrt(1.0L - e2 * e2), 3.0L) * PostImpactPeriod);
    const Extended epsilon = std::numeric_limits<Extended>::epsilon();

    ExpectedReadouts expected;
    Revolutions preRevolutions;
    Revolutions postRevolutions;
    long rssAfterWarmUp = 0;
    long rssHighest = 0;
    const std::int64_t warmUp = std::min<std::int64_t>(1'000'000, steps / 2);
    std::int64_t failures = 0;
    // Stops the test at the first broken invariant, with the step it broke at.
    const auto check = [&](bool ok, std::int64_t n, const char* what) {
        if (!ok && failures++ == 0)
            ADD_FAILURE() << "step " << n << ": " << what << " (pre phi " << preOrbit.phi
                          << ", post phi " << postOrbit.phi << ", simTime " << simTime << " s)";
        return ok;
    };

    ReadoutClock readouts;
    OrbitPairStepper orbits;
    for (std::int64_t n = 1; n <= steps; ++n) {
        // The readouts of step n show the time at its start, (n - 1) steps after the impact.
        readouts.moveTo(simTime);
        const DateTexts& date = readouts.date();
        const std::string& hour = readouts.hour();
        expected.update(n - 1);
        if (!check(date.day == expected.day && date.month == expected.month &&
                       date.year == expected.year,
                   n, "the date readout differs from the civil calendar") ||
            !check(hour == expected.hour, n, "the hour readout differs from the civil calendar"))
            break;

        const Extended prePhi = preOrbit.phi;
        const Extended postPhi = postOrbit.phi;
        const auto [pre, post] = orbits.step(preOrbit, postOrbit, timeStep, tilt, true);
        simTime += timeStep;

        // Circle: exact radius, the angle the closed form gives within n roundings of an addition
        // (each at most half an ulp of the largest angle so far, which is pi or the angle now).
        if (!check(preOrbit.r == a1, n, "the pre-impact radius is not a1") ||
            !check(preOrbit.phi > prePhi, n, "the pre-impact angle did not grow") ||
            !check(std::fabs(preOrbit.phi - (-Pi + n * preStep)) <=
                       n * epsilon * (std::max(Pi, std::fabs(preOrbit.phi)) + preStep),
                   n, "the pre-impact angle left its closed form"))
            break;

        // Ellipse: the radius of the angle before the step, between periapsis and apoapsis, and a
        // growth of the angle between those at periapsis and apoapsis.
        // The C library's double cosine: another implementation than the model's x87 one, and
        // fast. The angle rounded to a double is off by at most 1e-12 rad at the 6000 rad reached,
        // which moves r by less than 2e-11 m.
        const Extended q = 1.0L + e2 * std::cos(static_cast<double>(postPhi));
        const Extended r = (1.0L - e2 * e2) * a2 / q;
        const Extended grown = postOrbit.phi - postPhi;
        if (!check(std::fabs(postOrbit.r - r) <= RadiusTolerance, n,
                   "the post-impact radius is off the ellipse") ||
            !check(postOrbit.r >= a2 * (1 - e2) - RadiusTolerance &&
                       postOrbit.r <= a2 * (1 + e2) + RadiusTolerance,
                   n, "the post-impact radius left [a(1 - e), a(1 + e)]") ||
            !check(std::fabs(grown - q * q * postRate) <=
                       1e-12L * grown + 2 * epsilon * std::fabs(postOrbit.phi),
                   n, "the post-impact angle did not grow by its rate"))
            break;

        // Markers: the pixel is where the radius puts it, in the face-on view.
        const auto offCentre = [](ScreenPoint p, Extended radius) {
            const double dx = p.x - PictureCentre;
            const double dy = p.y - PictureCentre;
            return std::fabs(std::sqrt(dx * dx + dy * dy) -
                             static_cast<double>(MarkerScale * radius));
        };
        if (!check(offCentre(pre, preOrbit.r) <= ProjectionTolerance, n,
                   "the pre-impact marker is not where its radius puts it") ||
            !check(offCentre(post, postOrbit.r) <= ProjectionTolerance, n,
                   "the post-impact marker is not where its radius puts it"))
            break;

        preRevolutions.note(preOrbit.phi, n);
        postRevolutions.note(postOrbit.phi, n);

        if (n == warmUp)
            rssAfterWarmUp = rssHighest = residentKiB();
        else if (n > warmUp && n % 1'000'000 == 0)
            rssHighest = std::max(rssHighest, residentKiB());
    }
    ASSERT_EQ(failures, 0);
    ASSERT_GT(rssAfterWarmUp, 0) << "cannot read /proc/self/statm";
    const long rssEnd = residentKiB();
    rssHighest = std::max(rssHighest, rssEnd);

    // Every revolution lasts its period within one step either way (the run starts at -pi, so the
    // first crossing ends a whole revolution as well).
    const auto period = [&](const Revolutions& revolutions, Extended T, const char* moon) {
        const std::int64_t stepsPerRevolution = std::llround(T / timeStep);
        EXPECT_GE(revolutions.count, steps / stepsPerRevolution - 1) << moon;
        EXPECT_GE(revolutions.shortest, stepsPerRevolution - 1) << moon;
        EXPECT_LE(revolutions.longest, stepsPerRevolution + 1) << moon;
        std::cout << moon << ": " << revolutions.count << " revolutions of " << revolutions.shortest
                  << " to " << revolutions.longest << " steps (T / dt = " << stepsPerRevolution
                  << ")\n";
    };
    period(preRevolutions, PreImpactPeriod, "pre-impact moon");
    period(postRevolutions, PostImpactPeriod, "post-impact moon");

    // The run ends where the calendar says: the readouts of the next step.
    expected.update(steps);
    const DateTexts& date = dateTextsOf(mjdAt(simTime));
    std::cout << steps << " steps, " << static_cast<double>(simTime / SecondsPerDay)
              << " simulated days, readouts " << date.day << '.' << date.month << '.' << date.year
              << " '" << hourText(simTime) << "'; resident " << rssAfterWarmUp
              << " KiB after warm-up, " << rssHighest << " KiB at most, " << rssEnd
              << " KiB at the end\n";
    EXPECT_EQ(date.day + '.' + date.month + '.' + date.year,
              expected.day + '.' + expected.month + '.' + expected.year);
    EXPECT_LE(rssHighest - rssAfterWarmUp, RssToleranceKiB);
}

} // namespace
