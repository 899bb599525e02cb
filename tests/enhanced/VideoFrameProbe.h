#pragma once
// Reading a finished video's picture back through ffmpeg, and finding where
// something of a colour stands in it.
#include "platform/Bitmap.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QRect>
#include <QString>

#include <cstring>
#include <functional>

// Picture `index` of the video at width x height, 24 bits, top row first; an
// empty bitmap when ffmpeg cannot give it.
inline Bitmap DecodeVideoFrame(const QString& file, int width, int height, const QString& workDir, int index = 0)
{
    const QString raw = workDir + QStringLiteral("/frame.bgr");
    QFile::remove(raw);
    const QString select = QStringLiteral("select=eq(n\\,%1)").arg(index);
    if (RunProgram("ffmpeg", {"-v", "error", "-y", "-i", file, "-vf", select, "-frames:v", "1", "-f", "rawvideo",
                              "-pix_fmt", "bgr24", raw})
        != 0)
        return Bitmap();
    const QByteArray bytes = ReadTestFile(raw);
    if (bytes.size() != qsizetype(width) * height * 3)
        return Bitmap();
    Bitmap frame(width, height, PixelFormat::pf24bit);
    for (int y = 0; y < height; ++y)
        std::memcpy(frame.ScanLine(y), bytes.constData() + qsizetype(y) * width * 3, std::size_t(width) * 3);
    return frame;
}

// The smallest box holding every pixel for which wanted(blue, green, red)
// holds; an empty rectangle when none does.
inline QRect BoxOfPixels(const Bitmap& frame, const std::function<bool(int b, int g, int r)>& wanted)
{
    QRect box;
    for (int y = 0; y < frame.Height(); ++y) {
        const std::uint8_t* p = frame.ScanLine(y);
        for (int x = 0; x < frame.Width(); ++x, p += 3)
            if (wanted(p[0], p[1], p[2]))
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

// The shipped "Gold" caption effect: light gold over the letters. Plain red
// text, its smoothed edges on white (green and blue alike), the photos and the
// background have none of it.
inline int GoldenPixels(const Bitmap& frame)
{
    int n = 0;
    for (int y = 0; y < frame.Height(); ++y) {
        const std::uint8_t* p = frame.ScanLine(y);
        for (int x = 0; x < frame.Width(); ++x, p += 3)
            n += p[2] > 200 && p[1] > 130 && p[0] < 160 && p[1] - p[0] > 40 ? 1 : 0;
    }
    return n;
}
