#pragma once
// The movie both the unit tests and the browser check write: 320 × 240 at a
// frame rate the caller gives, a photo area of 75 %, three solid photos with
// a fade, a move-in and a plain start, a solid background, a title, an
// embellishment shown during photo 2 only and, when music is given, one piece
// with a lyric line from 5 s to 9 s of the photo phase.
#include "flash/FlashSprinkleRcd.h"
#include "flash/SwfFlashWriter.h"
#include "tests/flash/FlashFixtures.h"

#include <QString>

struct FlashTestPhoto {
    TColor Color;
    int ShowEffect, ShowMs, DisplayMs;
};

struct FlashTestMovie {
    int Width = 320, Height = 240;
    int AreaW = 240, AreaH = 180;          // 75 %
    TColor Back = RgbColor(200, 200, 40);
    TColor Title = RgbColor(255, 0, 255);
    int TitleW = 60, TitleH = 20, TitleLeft = 130, TitleTop = 8;
    TColor Sprinkle = RgbColor(0, 255, 255);
    int SprinkleSide = 40;                  // at the top left corner
    TColor Glow = RgbColor(0, 40, 100);     // added to what lies below it, at the top right corner, always
    TColor Lyric = RgbColor(255, 128, 0);
    int LyricFromMs = 5000, LyricToMs = 9000;
    FlashTestPhoto Photos[3] = {{RgbColor(220, 40, 40), 1, 2000, 2000},   // fade in
                                {RgbColor(40, 200, 60), 3, 2000, 2000},   // move in from the left
                                {RgbColor(50, 60, 210), 1, 0, 3000}};
    int PhotoMs() const
    {
        int total = 0;
        for (const auto& p : Photos)
            total += p.ShowMs + p.DisplayMs;
        return total;
    }
};

// Drives the eleven calls; music empty: no sound. False with the writer's ErrorText.
inline bool WriteFlashTestMovie(TSwfFlashWriter& writer, const FlashTestMovie& t, const QString& file,
                                const QString& music = QString(), const QString& lyrics = QString())
{
    if (!writer.CreateFlash(t.Width, t.Height, t.AreaW, t.AreaH, false, nullptr))
        return false;
    const QByteArray title = SolidBmpEx(t.TitleW, t.TitleH, {t.Title}, {1});
    if (!writer.CreateTitle(Bytes(title), Size(title), t.TitleLeft, t.TitleTop))
        return false;
    if (!writer.CreateBackGround(t.Back, t.Back, 0, nullptr, 0, 0))
        return false;
    if (!music.isEmpty()) {
        if (!writer.AddSound(music, lyrics, QStringLiteral("WenQuanYi Micro Hei"), 28, t.Lyric, true, false, false,
                             false, false, 1, 0))
            return false;
        if (!writer.CreateSound(1))
            return false;
    }
    TFlashSprinkleRcd rcd{};
    rcd.PosX = 1;
    rcd.ShowTime = 4;  // photo 2 appears
    rcd.HideTime = 5;  // photo 2 disappears
    rcd.Alpha = 100;
    const QByteArray sprinkle = SolidBmpEx(t.SprinkleSide, t.SprinkleSide, {t.Sprinkle}, {1});
    if (!writer.AddSprinkle(Bytes(sprinkle), Size(sprinkle), rcd.PosX,
                            reinterpret_cast<const std::uint8_t*>(&rcd) + FlashSprinkleWriterOffset, false, false,
                            false, rcd.ShowTime, 0, rcd.HideTime, 0, 0, 0, 0, 0, false, 0, 1.0f, 1.0f))
        return false;
    TFlashSprinkleRcd glow{};
    glow.PosX = 7;
    glow.SrcMode = 770;
    glow.DstMode = 1;
    glow.Alpha = 100;
    const QByteArray glowPicture = SolidBmpEx(t.SprinkleSide, t.SprinkleSide, {t.Glow}, {1});
    if (!writer.AddSprinkle(Bytes(glowPicture), Size(glowPicture), glow.PosX,
                            reinterpret_cast<const std::uint8_t*>(&glow) + FlashSprinkleWriterOffset, false, false,
                            false, 0, 0, 0, 0, 0, 0, 0, 0, false, 1, 1.0f, 1.0f))
        return false;
    for (const FlashTestPhoto& p : t.Photos) {
        const QByteArray photo = SolidBmpEx(160, 120, {p.Color}, {1});
        if (!writer.AddPhoto(Bytes(photo), Size(photo), p.DisplayMs, p.ShowEffect, p.ShowMs, 1, 0, true, false,
                             QString(), QString(), 12, 0, false, false, false, false, false, 1, 0))
            return false;
    }
    if (!writer.FlashToFile(file))
        return false;
    writer.FreeFlashObj();
    return true;
}

inline QString WriteFlashTestLyrics(const QString& dir, const FlashTestMovie& t)
{
    const QString file = dir + QStringLiteral("/song.lrc");
    const auto stamp = [](int ms) {
        return QStringLiteral("[%1:%2.%3]").arg(ms / 60000, 2, 10, QLatin1Char('0')).arg(ms / 1000 % 60, 2, 10, QLatin1Char('0')).arg(ms % 1000, 3, 10, QLatin1Char('0'));
    };
    const QByteArray text = (QStringLiteral("[ti:test]\n") + stamp(t.LyricFromMs) + QStringLiteral("■■■■ 歌词 ■■■■\n")
                             + stamp(t.LyricToMs) + QStringLiteral("\n"))
                                .toUtf8();
    return WriteTestFile(file, text) ? file : QString();
}
