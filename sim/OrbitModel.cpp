#include "OrbitModel.h"

namespace {

// The general power function base^exponent = exp(exponent * ln(base)), on extended floats.
Extended power(Extended base, Extended exponent) {
    return extExp(exponent * extLog(base));
}

// The conic's radius for the factor q of its angle: r = (1 - e^2) * a / q.
Extended radiusOf(Extended a, Extended e, Extended q) {
    return (1.0L - e * e) * a / q;
}

} // namespace

OrbitElements setUpElements() {
    const Extended a1 = power(PreImpactRadicand, CubeRootExponent);
    const Extended a2 = power(PostImpactRadicand, CubeRootExponent);
    return {a1, a2, (a1 - a2) / a2};
}

void SetUpOrbits(OrbitState& preImpact, OrbitState& postImpact, Extended& simTime) {
    const OrbitElements elements = setUpElements();
    preImpact.a = elements.a1;
    postImpact.a = elements.a2;
    preImpact.e = 0.0L;
    postImpact.e = elements.e2;
    preImpact.T = PreImpactPeriod;
    postImpact.T = PostImpactPeriod;
    preImpact.phi = StartAngle;
    postImpact.phi = StartAngle;
    simTime = 0.0L;
}

Extended conicRadius(Extended a, Extended e, Extended cosPhi) {
    return radiusOf(a, e, qOf(e, cosPhi));
}

void OrbitRadius(OrbitState& orbit) {
    orbit.r = conicRadius(orbit.a, orbit.e, cosOf(orbit.phi));
}

StepFactors stepFactorsOf(const OrbitState& orbit, Extended timeStep) {
    const Extended root = extSqrt(1.0L - orbit.e * orbit.e);
    const Extended advance = timeStep * 2.0L * Pi;
    const Extended divisor = root * root * root * orbit.T;
    return {(1.0L - orbit.e * orbit.e) * orbit.a, advance, divisor, advance / divisor};
}

void StepOrbit(OrbitState& orbit, Extended timeStep) {
    stepOrbitWith(orbit, stepFactorsOf(orbit, timeStep));
}

Extended tiltFactorOf(std::int32_t tilt) {
    return sinCos(tilt * Pi / 180.0L).sin;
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

ScreenPoint ProjectToScreen(Extended r, Extended phi, std::int32_t tilt, Extended scale) {
    return pixelOf(projectUnrounded(r, sinCos(phi), tiltFactorOf(tilt), scale));
}

ScreenPoint projectOrbit(const OrbitState& orbit, Extended tiltFactor) {
    return pixelOf(projectUnrounded(orbit.r, sinCos(orbit.phi), tiltFactor, MarkerScale));
}
