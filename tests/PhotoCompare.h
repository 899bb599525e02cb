#pragma once
// Two ways of drawing one photo compared: a photo any good scaler brings to a
// smaller size alike, and the signal-to-noise ratio between two drawings.
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"

#include <QByteArray>
#include <QImage>

#include <cmath>

// A photo without sharp edges (smooth colour ramps and broad waves), width x
// height, stored as a JPEG at quality 95: one that any good scaler brings to
// a smaller size alike, so that two ways of drawing it can be compared by
// their signal-to-noise ratio.
inline QByteArray SmoothPhotoJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            line[x] = qRgb(static_cast<int>(40 + 180 * u), static_cast<int>(60 + 150 * v),
                           static_cast<int>(128 + 90 * std::sin(6.2832 * (u + v))));
        }
    }
    JpegImage jpeg;
    return jpeg.Encode(Bitmap::FromQImage(image, PixelFormat::pf24bit), 95) ? jpeg.Bytes() : QByteArray();
}

// The peak signal-to-noise ratio of b against a in dB over their red, green
// and blue (99 when they are equal, 0 when their sizes differ).
inline double PsnrDb(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            const int d[3] = {qRed(p[column]) - qRed(q[column]), qGreen(p[column]) - qGreen(q[column]),
                              qBlue(p[column]) - qBlue(q[column])};
            sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse <= 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The signal-to-noise ratio of drawn against the photo's whole upright decode
// scaled smoothly to drawn's size (0 when the photo does not decode).
inline double PsnrAgainstWholeDecode(const QByteArray& photo, const QImage& drawn)
{
    JpegImage jpeg;
    Bitmap whole;
    if (!jpeg.LoadFromBytes(photo) || !jpeg.DecodeUpright(whole))
        return 0;
    return PsnrDb(whole.ToQImage().scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation), drawn);
}
