#pragma once
// The cubic convolution kernel (a = -1) shared by the bicubic resamplers.
//
// For a fraction t (0 <= t < 1) between the samples p-1, p0, p1, p2 (p0 at the
// integer position) the value is w[0]*p-1 + w[1]*p0 + w[2]*p1 + w[3]*p2.
// Every product is written in the order the pictures were computed with, so
// that the results agree to the last bit: change nothing here without checking
// the resampler tests.

// Weights for fraction t at the precision of Real (float or double).
template <typename Real>
inline void CubicKernelWeights(Real t, Real (&w)[4])
{
    const Real one = 1;
    const Real two = 2;
    w[0] = (one - t) * (-t) * (one - t);
    w[1] = (one - two * t * t) + t * t * t;
    w[2] = ((one + t) - t * t) * t;
    w[3] = t * t * (t - one);
}

// The two pieces of the same kernel, as the point-sampling enlarger evaluates
// them: K1 for distances 0..1, K2 for distances 1..2.
inline float CubicK1(float d)
{
    return (1.0f - 2.0f * d * d) + d * d * d;
}

inline float CubicK2(float d)
{
    return ((4.0f - 8.0f * d) + 5.0f * d * d) - d * d * d;
}

// Weights of the point-sampling enlarger for fraction f, for the columns
// i - 1, i, i + 1, i + 2.
inline void EnlargeKernelWeights(float f, float (&c)[4])
{
    c[0] = CubicK2(1.0f + f);
    c[1] = CubicK1(f);
    c[2] = CubicK1(1.0f - f);
    c[3] = CubicK2(2.0f - f);
}
