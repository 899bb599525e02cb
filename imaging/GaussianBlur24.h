#pragma once
// Gaussian blur of 24-bit bitmaps, as the web album's framed zoom pictures
// use it: single-precision weights over -100..100 cut where the tails hold
// less than 1/510, rows then columns, edge pixels repeated beyond the
// border, sums truncated toward zero and limited to 0..255.
#include <vector>

class Bitmap;

// The kept weights, offsets -(size - 1) / 2 .. (size - 1) / 2, summing to 1.
std::vector<float> GaussianKernel24(double radius);

// Blurs a 24-bit bitmap in place. False, with the bitmap unchanged, for an
// empty bitmap, one of another depth, or a radius that is not positive and finite.
bool GaussianBlur24(Bitmap& bitmap, double radius);
