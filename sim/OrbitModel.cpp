#include "OrbitModel.h"

namespace {

// The general power function base^exponent = exp(exponent * ln(base)), on extended floats.
Extended power(Extended base, Extended exponent) {
    return extExp(exponent * extLog(base));
}

// The factor q = 1 + e*cos(phi) of the conic equation and the equation of motion.
Extended qOf(Extended e, Extended cosPhi) {
    return cosPhi * e + 1.0L;
}

// The conic's radius for the factor q of its angle: r = (1 - e^2) * a / q.
Extended radiusOf(Extended a, Extended e, Extended q) {
    return (1.0L - e * e) * a / q;
}

// cos(phi) of the orbit's current angle: the one its last projection kept, or a fresh one.
Extended cosOfAngle(const OrbitState& orbit) {
    return orbit.trigAngle == orbit.phi ? orbit.trig.cos : sinCos(orbit.phi).cos;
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
    orbit.r = conicRadius(orbit.a, orbit.e, cosOfAngle(orbit));
}

void StepOrbit(OrbitState& orbit, Extended timeStep) {
    // On the circle q = 1 and sqrt(1 - e^2) = 1 exactly, so the rule below reduces, bit for bit, to
    // r = a and phi += (timeStep * 2 * pi) / T: no cosine, root or division by q.
    if (orbit.e == 0.0L) {
        orbit.r = orbit.a;
        orbit.phi += (timeStep * 2.0L * Pi) / orbit.T;
        return;
    }
    const Extended q = qOf(orbit.e, cosOfAngle(orbit));
    orbit.r = radiusOf(orbit.a, orbit.e, q);
    const Extended root = extSqrt(1.0L - orbit.e * orbit.e);
    orbit.phi += q * q * (timeStep * 2.0L * Pi) / (root * root * root * orbit.T);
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

ScreenPoint projectOrbit(OrbitState& orbit, Extended tiltFactor) {
    orbit.trig = sinCos(orbit.phi);
    orbit.trigAngle = orbit.phi;
    return pixelOf(projectUnrounded(orbit.r, orbit.trig, tiltFactor, MarkerScale));
}
