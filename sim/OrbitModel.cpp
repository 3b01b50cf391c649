#include "OrbitModel.h"

#include <cmath>

OrbitState PreImpactOrbit{};
OrbitState PostImpactOrbit{};
Extended SimTime = 0.0L;
Extended TimeStep = 0.0L;
std::int32_t Tilt = 0;

namespace {

// The general power function base^exponent = exp(exponent * ln(base)), on extended floats.
Extended power(Extended base, Extended exponent) {
    return std::exp(exponent * std::log(base));
}

// Radius and the factor q = 1 + e*cos(phi) for the current angle.
Extended radiusAndQ(OrbitState& orbit) {
    const Extended q = sinCos(orbit.phi).cos * orbit.e + 1.0L;
    orbit.r = (1.0L - orbit.e * orbit.e) * orbit.a / q;
    return q;
}

} // namespace

void SetUpOrbits() {
    PreImpactOrbit.a = power(PreImpactRadicand, CubeRootExponent);
    PostImpactOrbit.a = power(PostImpactRadicand, CubeRootExponent);
    PreImpactOrbit.e = 0.0L;
    PostImpactOrbit.e = (PreImpactOrbit.a - PostImpactOrbit.a) / PostImpactOrbit.a;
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
    const Extended q = radiusAndQ(orbit);
    const Extended root = std::sqrt(1.0L - orbit.e * orbit.e);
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

ScreenPoint ProjectToScreen(Extended r, Extended phi, std::int32_t tilt) {
    const SinCos sc = sinCos(phi);
    const Extended X = TiltFactor(tilt) * (sc.cos * r);
    const Extended Y = sc.sin * r;
    // lrintl rounds in the current rounding mode: to nearest, halves to even.
    return {static_cast<int>(std::lrint(PictureCentre - MarkerScale * X)),
            static_cast<int>(std::lrint(MarkerScale * Y + PictureCentre))};
}
