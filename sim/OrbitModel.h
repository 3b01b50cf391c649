#pragma once
// Two Kepler orbits of the moon Velkara around the primary, advanced in lock-step.
//
// The pre-impact orbit is the circle the moon followed before the impact, the post-impact orbit the
// shorter, slightly eccentric ellipse after it. Both start at simulated time zero at the same
// point, the apoapsis of the post-impact orbit (phi = -pi, measured from the periapsis direction).
//
// Symbols (all Extended):
//   a    semi-major axis            [m]
//   e    eccentricity               [1]
//   T    orbital period             [s]   fixed inputs, not derived from a by Kepler's third law
//   phi  polar angle from periapsis [rad] never reduced modulo 2*pi
//   r    distance from the primary  [m]
//
// Every function here is pure or works only on the state it is handed: the program's one instance
// of each piece of state is the window's (Unit1), and the start-up thread that draws the orbit
// curves may call these functions while the window steps the orbits.

#include "Extended.h"

#include <cstdint>

struct OrbitState {
    Extended a;   // semi-major axis [m]
    Extended e;   // eccentricity [1]
    Extended T;   // period [s]
    Extended phi; // polar angle from the periapsis direction [rad]
    Extended r;   // distance from the primary's centre [m], recomputed at every step
};

// Integer pixel coordinates in the 640x640 picture: origin top-left, x right, y down.
struct ScreenPoint {
    int x;
    int y;
    friend bool operator==(ScreenPoint, ScreenPoint) = default;
};

// a^3 = G*M*T^2 / (4*pi^2), the radicand whose cube root is the semi-major axis.
// Pre-impact: G = 6.6743e-11 m^3 kg^-1 s^-2, M = 5.392e11 kg, T1 = 42918 s.
inline constexpr Extended PreImpactRadicand = 1679093271.5370941183L; // [m^3]
// Post-impact: a constant in its own right, not derived from T2.
inline constexpr Extended PostImpactRadicand = 1603976558.7044546498L; // [m^3]
inline constexpr Extended CubeRootExponent = 1.0L / 3.0L;
inline constexpr Extended PreImpactPeriod = 42918.0L;  // T1 [s]
inline constexpr Extended PostImpactPeriod = 40998.0L; // T2 [s]
inline constexpr Extended StartAngle = -Pi;            // [rad], apoapsis of the post-impact orbit
inline constexpr Extended MarkerScale = 0.21L;         // [pixel/m]
inline constexpr int PictureCentre = 320;              // [pixel], both axes

// View tilt of the orbital plane [degrees]: 90 face-on, 12 tilted.
inline constexpr std::int32_t FaceOnTilt = 90;
inline constexpr std::int32_t TiltedTilt = 12;

// The elements that the set-up gives the two orbits:
//   a1 = X1^(1/3),  a2 = X2^(1/3),  e2 = (a1 - a2) / a2
// The background pictures draw the orbit curves from them, before any set-up has run.
struct OrbitElements {
    Extended a1; // pre-impact semi-major axis [m]
    Extended a2; // post-impact semi-major axis [m]
    Extended e2; // post-impact eccentricity [1]
};
OrbitElements setUpElements();

// Puts both orbits back to the impact instant: a = X^(1/3) for each radicand X, e2 = (a1 - a2) /
// a2, phi = -pi for both, and the simulated time to 0. Recomputed at every set-up.
void SetUpOrbits(OrbitState& preImpact, OrbitState& postImpact, Extended& simTime);

// The conic's radius for the cosine of its angle:  r = (1 - e^2) * a / (1 + e * cos(phi)).
Extended conicRadius(Extended a, Extended e, Extended cosPhi);

// The radius for the current angle (conicRadius), left in r; the angle stays.
void OrbitRadius(OrbitState& orbit);

// One explicit step of
//   dphi/dt = (2*pi / T) * (1 + e*cos(phi))^2 / (sqrt(1 - e^2))^3
// Leaves in r the radius for the angle before the step.
void StepOrbit(OrbitState& orbit, Extended timeStep);

// The parts of a step that depend on the orbit's elements and the time step but not on its angle,
// each rounded in the order StepOrbit's rule rounds it, so a step with them is StepOrbit's, bit for
// bit:
//   radiusFactor = (1 - e^2) * a          [m]     r = radiusFactor / q
//   advance      = timeStep * 2 * pi      [s rad]
//   divisor      = sqrt(1 - e^2)^3 * T    [s]     dphi = q^2 * advance / divisor
//   circleRate   = advance / divisor      [rad]   dphi on the circle, where q = 1
// with q = 1 + e * cos(phi).
struct StepFactors {
    Extended radiusFactor;
    Extended advance;
    Extended divisor;
    Extended circleRate;
};
StepFactors stepFactorsOf(const OrbitState& orbit, Extended timeStep);

// The factor q = 1 + e*cos(phi) of the conic equation and the equation of motion.
inline Extended qOf(Extended e, Extended cosPhi) {
    return cosPhi * e + 1.0L;
}

// StepOrbit with its factors given: StepOrbit(orbit, timeStep) is
// stepOrbitWith(orbit, stepFactorsOf(orbit, timeStep)). Inline, to be one piece with the run's
// step.
inline void stepOrbitWith(OrbitState& orbit, const StepFactors& factors) {
    // On the circle q = 1, sqrt(1 - e^2) = 1 and the divisor T, exactly, so the rule reduces, bit
    // for bit, to r = a and phi += advance / T: no cosine and no division at the step.
    if (orbit.e == 0.0L) {
        orbit.r = factors.radiusFactor;
        orbit.phi += factors.circleRate;
        return;
    }
    const Extended q = qOf(orbit.e, cosOf(orbit.phi));
    orbit.r = factors.radiusFactor / q;
    orbit.phi += q * q * factors.advance / factors.divisor;
}

// sin(tilt * pi / 180) for a view tilt in degrees: the factor that shortens the horizontal axis.
Extended tiltFactorOf(std::int32_t tilt);

// The point a projection rounds, before rounding [pixel], for sin and cos of the angle and the
// tilt's factor:
//   X = tiltFactor * (cos(phi) * r),  Y = sin(phi) * r
//   x = 320 - scale * X,              y = scale * Y + 320
struct ScreenPosition {
    Extended x;
    Extended y;
};
ScreenPosition projectUnrounded(Extended r, SinCos phi, Extended tiltFactor, Extended scale);

// The pixel of a position: each axis rounded to nearest, halves to even.
ScreenPoint pixelOf(ScreenPosition position);

// Projects (r, phi) with the view tilt onto the picture at `scale` pixel/m: pixelOf of
// projectUnrounded. The markers' scale is 0.21; the background pictures draw the orbit curves at a
// scale of their own.
ScreenPoint ProjectToScreen(Extended r, Extended phi, std::int32_t tilt,
                            Extended scale = MarkerScale);

// ProjectToScreen of an orbit's radius and angle at the markers' scale, with the tilt's factor
// given (tiltFactorOf).
ScreenPoint projectOrbit(const OrbitState& orbit, Extended tiltFactor);
