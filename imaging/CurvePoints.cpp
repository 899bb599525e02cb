// The closed Catmull-Rom spline of curve selections.
#include "imaging/CurvePoints.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

int ToInt(double v)
{
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    if (!(v >= lo))
        return std::numeric_limits<int>::min();
    if (v > hi)
        return std::numeric_limits<int>::max();
    return static_cast<int>(std::lround(v));
}

// Point t (0..1) of the uniform Catmull-Rom segment from p1 to p2.
double Spline(double p0, double p1, double p2, double p3, double t)
{
    const double t2 = t * t, t3 = t2 * t;
    return 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 + (3 * p1 - p0 - 3 * p2 + p3) * t3);
}

} // namespace

void GetCurvePoints(const QPoint* in, int inCount, QPoint* out, int outCapacity, int* outCount)
{
    if (!outCount)
        return;
    *outCount = 0;
    if (!in || !out || inCount < 1 || outCapacity < 1)
        return;
    if (inCount < 3) {
        const int n = std::min(inCount, outCapacity);
        std::copy(in, in + n, out);
        *outCount = n;
        return;
    }
    if (inCount >= outCapacity) {
        // No room to bend: every k-th control point.
        const std::int64_t step = (static_cast<std::int64_t>(inCount) + outCapacity - 1) / outCapacity;
        int n = 0;
        for (std::int64_t i = 0; i < inCount && n < outCapacity; i += step)
            out[n++] = in[i];
        *outCount = n;
        return;
    }
    // Each segment gets samples for about one a pixel of its chord, within
    // its share of the room.
    const std::int64_t share = outCapacity / inCount;
    int n = 0;
    for (int i = 0; i < inCount; ++i) {
        const QPoint& p0 = in[(i + inCount - 1) % inCount];
        const QPoint& p1 = in[i];
        const QPoint& p2 = in[(i + 1) % inCount];
        const QPoint& p3 = in[(i + 2) % inCount];
        const double chord = std::hypot(double(p2.x()) - p1.x(), double(p2.y()) - p1.y());
        const std::int64_t samples = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(chord)), 1, share);
        for (std::int64_t s = 0; s < samples && n < outCapacity; ++s) {
            const double t = static_cast<double>(s) / static_cast<double>(samples);
            out[n++] = QPoint(ToInt(Spline(p0.x(), p1.x(), p2.x(), p3.x(), t)),
                              ToInt(Spline(p0.y(), p1.y(), p2.y(), p3.y(), t)));
        }
    }
    *outCount = n;
}
