// Times the drawing of one karaoke line as a video export draws it, once a
// frame: DrawKLOKLineEx of a 40-character line of Latin and Chinese about
// 1280 pixels wide, while it is being sung (the sung and unsung pictures are
// made and joined on every call): for the same line frame after frame, and
// for a new line on every call (the text drawn afresh). Measured against
// ComposeKLOKLine, which only joins two pictures the caller kept.
//
//   bench_karaoke [calls=200]
//
// Runs headless (the offscreen platform unless QT_QPA_PLATFORM says otherwise).
#include "media/KaraokeDrawing.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int TargetWidth = 1280;

// Median milliseconds of calls runs of work.
double MedianMs(int calls, const std::function<bool()>& work)
{
    std::vector<double> times;
    times.reserve(static_cast<size_t>(calls));
    for (int i = 0; i < calls; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!work()) {
            std::fprintf(stderr, "drawing failed\n");
            std::exit(1);
        }
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    // 40 characters in 11 words of 400 ms from 0. The last but one word
    // varies by call where a line must be drawn afresh.
    auto makeLine = [](int variant) {
        const QStringList words = {"Sing ", "我们的", "歌 ", "under ", "the ", "星空 ", "tonight ", "一起", "唱",
                                   QString(QChar(0x4E00 + variant)) + ", ", "my "};
        TqzKLOKLineRcd line;
        for (const QString& w : words) {
            line.Words.push_back(TqzKLOKWordRcd{w, 400});
            line.Text += w;
        }
        line.WordCount = static_cast<int>(line.Words.size());
        line.BeginTime = 0;
        line.EndTime = 400 * line.WordCount;
        return line;
    };
    TqzKLOKRcd rcd;
    rcd.Lines = {makeLine(0)};
    rcd.LineCount = 1;
    const TqzKLOKLineRcd& line = rcd.Lines[0];

    TKLOKDrawStyle style{};
    style.FontName.Set("Tahoma");
    style.TextColor = RgbColor(255, 0, 0);
    style.SungColor = RgbColor(255, 255, 0);
    style.TextBorder = TKLOKBorder{true, 1, {}, RgbColor(255, 255, 0)};
    style.SungBorder = TKLOKBorder{true, 1, {}, RgbColor(255, 0, 0)};

    // The largest font whose line fits the width.
    Bitmap bmp;
    for (int height = -8; height > -200; --height) {
        style.FontHeight = height;
        if (!DrawKLOKLineEx(rcd, 0, line.EndTime, style, bmp) || bmp.Width() > TargetWidth) {
            style.FontHeight = height + 1;
            break;
        }
    }
    DrawKLOKLineEx(rcd, 0, line.EndTime, style, bmp);
    std::printf("line of %d characters, font height %d: %dx%d pixels, median of %d calls\n",
                static_cast<int>(line.Text.size()), style.FontHeight, bmp.Width(), bmp.Height(), calls);

    // A player draws the same line frame after frame while it is sung; the
    // first frame of a line draws its text afresh.
    const int middle = line.EndTime / 2 + 150;
    const double sameLine = MedianMs(calls, [&] { return DrawKLOKLineEx(rcd, 0, middle, style, bmp); });
    std::vector<TqzKLOKRcd> fresh(static_cast<size_t>(calls), rcd);
    for (int i = 0; i < calls; ++i)
        fresh[static_cast<size_t>(i)].Lines[0] = makeLine(1 + i);
    int next = 0;
    const double newLine = MedianMs(calls, [&] { return DrawKLOKLineEx(fresh[static_cast<size_t>(next++)], 0, middle, style, bmp); });
    Bitmap unsung, sung;
    DrawKLOKLineEx(rcd, 0, -1, style, unsung);
    DrawKLOKLineEx(rcd, 0, line.EndTime, style, sung);
    const double composed =
        MedianMs(calls, [&] { return ComposeKLOKLine(rcd, 0, middle, style, unsung, sung, bmp); });

    std::printf("%-52s %8.2f ms\n", "DrawKLOKLineEx while sung, same line each frame", sameLine);
    std::printf("%-52s %8.2f ms\n", "DrawKLOKLineEx while sung, a new line each call", newLine);
    std::printf("%-52s %8.2f ms\n", "ComposeKLOKLine from two cached pictures", composed);
    std::printf("frame budget at 30 fps: 33.3 ms\n");
    return 0;
}
