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

// Radius and the factor q = 1 + e*cos(phi) for the current angle.
Extended radiusAndQ(OrbitState& orbit) {
    // cos(phi) * 0 + 1 is exactly 1 for every value sinCos yields, so the circle needs no cosine.
    const Extended q = orbit.e == 0.0L ? 1.0L : memoSinCos(orbit.phi).cos * orbit.e + 1.0L;
    orbit.r = (1.0L - orbit.e * orbit.e) * orbit.a / q;
    return q;
}

} // namespace

OrbitElements SetUpElements() {
    const Extended a1 = power(PreImpactRadicand, CubeRootExponent);
    const Extended a2 = power(PostImpactRadicand, CubeRootExponent);
    return {a1, a2, (a1 - a2) / a2};
}

void SetUpOrbits() {
    const OrbitElements elements = SetUpElements();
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
        // On the circle q = 1 and sqrt(1 - e^2) = 1 exactly, so the general rule reduces, bit for
        // bit, to r = a and phi += (timeStep * 2 * pi) / T: no cosine, root or radius division.
        orbit.r = orbit.a;
        orbit.phi = orbit.phi + (timeStep * 2.0L * Pi) / orbit.T;
        return;
    }
    const Extended q = radiusAndQ(orbit);
    const Extended root = extSqrt(1.0L - orbit.e * orbit.e);
    orbit.phi = orbit.phi + q * q * (timeStep * 2.0L * Pi) / (root * root * root * orbit.T);
}

Extended TiltFactor(std::int32_t tilt) {
    // The tilt changes only when the user picks the other view, so the last sine is kept:
    // it saves one sine per projection, two per step.
    static std::int32_t lastTilt = 0;
    static Extended lastFactor = 0.0L;
    if (tilt != lastTilt) {
        lastFactor = sinCos(tilt * Pi / 180.0L).sin;
        lastTilt = tilt;
    }
    return lastFactor;
}

ScreenPoint ProjectToScreen(Extended r, Extended phi, std::int32_t tilt, Extended scale) {
    const SinCos sc = memoSinCos(phi);
    const Extended X = TiltFactor(tilt) * (sc.cos * r);
    const Extended Y = sc.sin * r;
    // extLrint rounds in the current rounding mode: to nearest, halves to even.
    return {static_cast<int>(extLrint(PictureCentre - scale * X)),
            static_cast<int>(extLrint(scale * Y + PictureCentre))};
}
