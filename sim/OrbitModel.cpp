#include "OrbitModel.h"

#include <cmath>
#include <limits>

OrbitState PreImpactOrbit{};
OrbitState PostImpactOrbit{};
Extended SimTime = 0.0L;
Extended TimeStep = 0.0L;
std::int32_t Tilt = 0;

namespace {

// The general power function base^exponent = exp(exponent * ln(base)), on extended floats.
Extended power(Extended base, Extended exponent) {
    return extExp(exponent * extLog(base));
}

// Sine and cosine through a memo of the last two angles. A step needs cos(phi) of the angle that
// the previous step's projection of the same orbit has just used; the two orbits alternate, so two
// entries catch every repeat. The values are those sinCos gives: only the work is saved.
SinCos memoSinCos(Extended x) {
    struct Entry {
        Extended x;
        SinCos value;
    };
    // NaN never compares equal, so the empty entries never match.
    constexpr Extended empty = std::numeric_limits<double>::quiet_NaN();
    static Entry entries[2] = {{empty, {0.0L, 0.0L}}, {empty, {0.0L, 0.0L}}};
    static int next = 0;
    for (const Entry& entry : entries)
        if (entry.x == x)
            return entry.value;
    entries[next] = {x, sinCos(x)};
    const SinCos value = entries[next].value;
    next ^= 1;
    return value;
}

// The factor q = 1 + e*cos(phi). cos(phi) * 0 + 1 is exactly 1 for every value sinCos yields, so
// the circle needs no cosine.
Extended qOf(Extended e, Extended cosPhi) {
    return cosPhi * e + 1.0L;
}

// The conic's radius for the factor q of its angle: r = (1 - e^2) * a / q.
Extended radiusOf(Extended a, Extended e, Extended q) {
    return (1.0L - e * e) * a / q;
}

// Radius and the factor q for the current angle.
Extended radiusAndQ(OrbitState& orbit) {
    const Extended q = orbit.e == 0.0L ? 1.0L : qOf(orbit.e, memoSinCos(orbit.phi).cos);
    orbit.r = radiusOf(orbit.a, orbit.e, q);
    return q;
}

// The angle after one step of the ellipse, for q of the angle before it.
Extended angleAfterStep(const OrbitState& orbit, Extended q, Extended timeStep) {
    const Extended root = extSqrt(1.0L - orbit.e * orbit.e);
    return orbit.phi + q * q * (timeStep * 2.0L * Pi) / (root * root * root * orbit.T);
}

// On the circle q = 1 and sqrt(1 - e^2) = 1 exactly, so the general rule reduces, bit for bit, to
// phi += (timeStep * 2 * pi) / T: no cosine, root or radius division.
Extended angleAfterStepOnCircle(const OrbitState& orbit, Extended timeStep) {
    return orbit.phi + (timeStep * 2.0L * Pi) / orbit.T;
}

// The cosine a pair step leaves for the next step of the same orbit: the angle it ended at and
// cos(angle), from the projection's sinCos. Keyed by the angle, so that a state changed in between
// (a set-up, another caller) only costs a fresh sinCos.
struct CarriedCos {
    Extended phi = std::numeric_limits<double>::quiet_NaN(); // never equal: nothing carried
    Extended cos = 0.0L;
};
CarriedCos carriedCos[2]; // first and second orbit of stepAndProjectPair

// One orbit's radius and angle after a step, formed in locals: nothing is stored until both
// orbits have their results, so that neither chain waits on the other's stores.
struct StepResult {
    Extended r;
    Extended phi;
};
StepResult stepResult(const OrbitState& orbit, Extended timeStep, const CarriedCos& carried) {
    if (orbit.e == 0.0L)
        return {orbit.a, angleAfterStepOnCircle(orbit, timeStep)};
    const Extended cosPhi = carried.phi == orbit.phi ? carried.cos : sinCos(orbit.phi).cos;
    const Extended q = qOf(orbit.e, cosPhi);
    return {radiusOf(orbit.a, orbit.e, q), angleAfterStep(orbit, q, timeStep)};
}

} // namespace

OrbitElements setUpElements() {
    const Extended a1 = power(PreImpactRadicand, CubeRootExponent);
    const Extended a2 = power(PostImpactRadicand, CubeRootExponent);
    return {a1, a2, (a1 - a2) / a2};
}

void SetUpOrbits() {
    const OrbitElements elements = setUpElements();
    PreImpactOrbit.a = elements.a1;
    PostImpactOrbit.a = elements.a2;
    PreImpactOrbit.e = 0.0L;
    PostImpactOrbit.e = elements.e2;
    PreImpactOrbit.T = PreImpactPeriod;
    PostImpactOrbit.T = PostImpactPeriod;
    PreImpactOrbit.phi = StartAngle;
    PostImpactOrbit.phi = StartAngle;
    SimTime = 0.0L;
}

void OrbitRadius(OrbitState& orbit) {
    radiusAndQ(orbit);
}

void StepOrbit(OrbitState& orbit, Extended timeStep) {
    if (orbit.e == 0.0L) {
        orbit.r = orbit.a;
        orbit.phi = angleAfterStepOnCircle(orbit, timeStep);
        return;
    }
    const Extended q = radiusAndQ(orbit);
    orbit.phi = angleAfterStep(orbit, q, timeStep);
}

Extended tiltFactorOf(std::int32_t tilt) {
    return sinCos(tilt * Pi / 180.0L).sin;
}

Extended keptTiltFactor(std::int32_t tilt) {
    // The tilt changes only when the user picks the other view, so the last sine is kept:
    // it saves one sine per projection, two per step.
    static std::int32_t lastTilt = 0;
    static Extended lastFactor = 0.0L;
    if (tilt != lastTilt) {
        lastFactor = tiltFactorOf(tilt);
        lastTilt = tilt;
    }
    return lastFactor;
}

Extended conicRadius(Extended a, Extended e, Extended cosPhi) {
    return radiusOf(a, e, e == 0.0L ? 1.0L : qOf(e, cosPhi));
}

ScreenPosition projectUnrounded(Extended r, SinCos phi, Extended tiltFactor, Extended scale) {
    const Extended X = tiltFactor * (phi.cos * r);
    const Extended Y = phi.sin * r;
    return {PictureCentre - scale * X, scale * Y + PictureCentre};
}

ScreenPoint pixelOf(ScreenPosition position) {
    // extLrint rounds in the current rounding mode: to nearest, halves to even.
    return {static_cast<int>(extLrint(position.x)), static_cast<int>(extLrint(position.y))};
}

ScreenPoint projectPoint(Extended r, SinCos phi, Extended tiltFactor, Extended scale) {
    return pixelOf(projectUnrounded(r, phi, tiltFactor, scale));
}

ScreenPoint ProjectToScreen(Extended r, Extended phi, std::int32_t tilt, Extended scale) {
    return projectPoint(r, memoSinCos(phi), keptTiltFactor(tilt), scale);
}

ScreenPointPair stepAndProjectPair(OrbitState& first, OrbitState& second, Extended timeStep,
                                   std::int32_t tilt) {
    // Both steps, then both sines and cosines of the new angles, then the stores: each stage
    // holds two independent operations that overlap in the processor.
    const StepResult a = stepResult(first, timeStep, carriedCos[0]);
    const StepResult b = stepResult(second, timeStep, carriedCos[1]);
    const SinCos scA = sinCos(a.phi);
    const SinCos scB = sinCos(b.phi);
    const Extended factor = keptTiltFactor(tilt);
    // Only an ellipse needs the cosine again at its next step.
    if (first.e != 0.0L)
        carriedCos[0] = {a.phi, scA.cos};
    if (second.e != 0.0L)
        carriedCos[1] = {b.phi, scB.cos};
    first.r = a.r;
    first.phi = a.phi;
    second.r = b.r;
    second.phi = b.phi;
    return {projectPoint(a.r, scA, factor, MarkerScale),
            projectPoint(b.r, scB, factor, MarkerScale)};
}
