// Times the karaoke tools where a user waits on them:
//  - the easy karaoke wizard building and drawing the lines of a 60-line song
//    (UpdateKLOKBmp), against drawing the same 60 lines alone;
//  - one timing key in the wizard, from the key to the redrawn line (the
//    budget is 5 ms, well inside the time between two sung characters),
//    against the bare drawing of one line;
//  - the grid editor loading a 2,000-line karaoke file into its grids (the
//    budget is 200 ms), against reading the file alone.
//
//   bench_lyrictools [repeats=5]
//
// Runs headless (the offscreen platform unless QT_QPA_PLATFORM says otherwise).
#include "media/KaraokeDrawing.h"
#include "media/KaraokeLyrics.h"
#include "media/KaraokeTiming.h"
#include "media/LyricForms.h"
#include "media/TForm57.h"
#include "media/TForm64.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Median and worst milliseconds of repeats runs of work.
std::pair<double, double> Time(int repeats, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(Ms(start));
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

class BenchMusic : public TKaraokeTransport {
public:
    int Pos = 0;
    int Position() override { return Pos; }
    int Length() override { return 240000; }
    bool Playing() override { return true; }
    bool Play() override { return true; }
    void Pause() override {}
    void Seek(int ms) override { Pos = ms; }
    bool StreamMode() override { return false; }
    void SetFrequency(int) override {}
};

QString SongLine(int n)
{
    return QStringLiteral("第%1句 我们一起唱 sing along tonight").arg(n + 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    // The wizard's line building for a 60-line song.
    QStringList song;
    for (int n = 0; n < 60; ++n)
        song.append(SongLine(n));
    TForm64 wizard;
    auto music = std::make_unique<BenchMusic>();
    BenchMusic* clock = music.get();
    wizard.SetMusic(std::move(music));
    wizard.Memo1->setPlainText(song.join(QLatin1Char('\n')));
    const auto build = Time(repeats, [&] { wizard.UpdateKLOKBmp(); });
    const TKLOKDrawStyle style = RedYellowKaraokeStyle();
    const auto drawOnly = Time(repeats, [&] {
        Bitmap bmp;
        for (const TqzKLOKLineRcd& line : wizard.Timing.Doc.Lines)
            DrawKLOKLine(line, -1000, style, bmp);
    });
    std::printf("UpdateKLOKBmp, 60 lines: median %.1f ms, worst %.1f ms (drawing the lines alone: %.1f ms)\n",
                build.first, build.second, drawOnly.first);

    // Timing keys: every character of the first lines ended by its own key.
    wizard.setProperty("Tag", 1);
    wizard.Timing.Active = true;
    std::uint32_t tick = 1000;
    wizard.Ticks = [&] { return tick; };
    clock->Pos = 1000;
    wizard.TimingKey(TKaraokeKey::Right);  // the timing base
    // The key returns once the timing is updated; the lines it changed are
    // drawn on the next display refresh, timed apart.
    std::vector<double> keys, refreshes;
    for (int i = 0; i < 400; ++i) {
        clock->Pos += 180;
        tick += 180;
        wizard.Timing.KeyUp();
        auto start = Clock::now();
        wizard.TimingKey(TKaraokeKey::Right);
        keys.push_back(Ms(start));
        start = Clock::now();
        wizard.UpdateKLOKBmpEx();
        refreshes.push_back(Ms(start));
    }
    std::sort(keys.begin(), keys.end());
    std::sort(refreshes.begin(), refreshes.end());
    const auto oneLine = Time(101, [&] {
        Bitmap bmp;
        DrawKLOKLine(wizard.Timing.Doc.Lines[static_cast<size_t>(wizard.Timing.CurLine)], clock->Pos - wizard.Timing.Doc.Offset,
                     style, bmp);
    });
    std::printf("timing key (%zu keys, now on line %d): median %.2f ms, 99th %.2f ms, worst %.2f ms (budget 5 ms; "
                "one line drawn alone: %.2f ms)\n",
                keys.size(), wizard.Timing.CurLine + 1, keys[keys.size() / 2], keys[keys.size() * 99 / 100],
                keys.back(), oneLine.first);
    std::printf("display refresh after a key (every 100 ms while timing): median %.2f ms, 99th %.2f ms, worst %.2f ms\n",
                refreshes[refreshes.size() / 2], refreshes[refreshes.size() * 99 / 100], refreshes.back());

    // The grid editor with a 2,000-line file.
    QTemporaryDir dir;
    TqzKLOKRcd rcd;
    for (int n = 0; n < 2000; ++n) {
        TqzKLOKLineRcd line;
        line.BeginTime = n * 3000;
        line.EndTime = n * 3000 + 2500;
        SplitKLOKWords(SongLine(n), line);
        for (TqzKLOKWordRcd& word : line.Words)
            word.Duration = 80;
        rcd.Lines.push_back(line);
    }
    rcd.LineCount = 2000;
    const QString file = dir.filePath(QStringLiteral("long.qzklok"));
    if (!SaveKLOKFile(rcd, file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    const auto read = Time(repeats, [&] {
        TqzKLOKRcd back;
        LoadKLOKFile(back, file);
    });
    const auto load = Time(repeats, [&] {
        TForm57 editor;
        editor.LoadFile(file);
    });
    std::printf("grid editor loading 2,000 lines: median %.1f ms, worst %.1f ms (budget 200 ms; reading the file "
                "alone: %.1f ms)\n",
                load.first, load.second, read.first);
    return 0;
}
