#pragma once
// The curve of a curve selection: a closed, smooth outline through the
// shape's control points.
#include <QPoint>

// Writes at most outCapacity points of a closed polygon that follows the
// closed Catmull-Rom spline through in[0..inCount-1] (each segment sampled
// about once a pixel, fewer when the room runs short) and their number to
// *outCount. Fewer than three points give the points themselves; a count
// below 1, a capacity below 1 or a missing array give 0 points.
void GetCurvePoints(const QPoint* in, int inCount, QPoint* out, int outCapacity, int* outCount);
