#pragma once
// Pictures and music for the movie writer's tests: bmpex streams of solid
// colours, made the way the wizard's streams are laid out, and MP3 files
// made by ffmpeg.
#include "platform/Bitmap.h"
#include "platform/BmpStream.h"
#include "tests/TestSupport.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// A sheet of frames of w × h in `columns` columns, frame i filled with colors[i]
// (alpha from alphas[i] when given: then a premultiplied 32-bit sheet).
inline QByteArray SolidBmpEx(int w, int h, const std::vector<TColor>& colors, const std::vector<int>& delays,
                             int columns = 0, const std::vector<int>& alphas = {})
{
    const int n = int(colors.size());
    if (columns <= 0)
        columns = n;
    const int rows = (n + columns - 1) / columns;
    const bool alpha = !alphas.empty();
    Bitmap sheet(w * columns, h * rows, alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
    for (int i = 0; i < n; ++i) {
        const int a = alpha ? alphas[std::size_t(i)] : 255;
        const TColor c = colors[std::size_t(i)];
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = sheet.ScanLine((i / columns) * h + y) + (i % columns) * w * (alpha ? 4 : 3);
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = row + x * (alpha ? 4 : 3);
                p[0] = std::uint8_t((ColorBlue(c) * a + 127) / 255);
                p[1] = std::uint8_t((ColorGreen(c) * a + 127) / 255);
                p[2] = std::uint8_t((ColorRed(c) * a + 127) / 255);
                if (alpha)
                    p[3] = std::uint8_t(a);
            }
        }
    }
    QByteArray out;
    auto i32 = [&](std::int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    i32(w);
    i32(h);
    i32(n);
    for (int d : delays) {
        const auto v = std::uint16_t(d);
        out.append(reinterpret_cast<const char*>(&v), 2);
    }
    out += WriteBmpStream(sheet);
    return out;
}

inline const std::uint8_t* Bytes(const QByteArray& b) { return reinterpret_cast<const std::uint8_t*>(b.constData()); }
inline std::uint32_t Size(const QByteArray& b) { return std::uint32_t(b.size()); }

// A sine tone as MP3 (libmp3lame through ffmpeg); empty when ffmpeg fails.
inline QString MakeTestMp3(const QString& dir, const QString& name, int rate, int channels, double seconds)
{
    const QString file = dir + QLatin1Char('/') + name;
    const int rc = RunProgram(QStringLiteral("ffmpeg"),
                              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                               QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds),
                               QStringLiteral("-ac"), QString::number(channels), QStringLiteral("-c:a"),
                               QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("64k"), file});
    return rc == 0 ? file : QString();
}
