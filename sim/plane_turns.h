// The constants and the two plane turns shared by the attractor's and the
// emitters' closed-form paths.
#pragma once

/// The paths' base rate: the single-precision number nearest 3*pi/2048.
constexpr float kPathRate = 0.0046019424f;
constexpr double kTwoPi = 6.283185307179586;

/// Turns an unrotated point (already held in single precision) about
/// (0, 0, 2000): three plane turns by g x 0.501 + phase x 5.01 / 1800, the
/// depth offset, then an x-y turn by g x 2.501 + phase x 85.01 / 1800.
/// Every intermediate is double; the result is rounded once per axis.
void turnPathPoint(float position[3], double pathAngle, double phase);
