// Cost of the photo show effects: the presentation engine renders 1280 x 720
// frames on the offscreen target with a frozen play clock and reads each one
// back (as video export does), for
//   the plain frame   a 1920 x 1080 photo at rest on display slot 0, in its
//                     holding phase (no effect running);
//   every effect id   the frame half way through its show (clock frozen
//                     half way between ShowStart and ShowEnd; see percent).
// Each id's time per frame (median of its frames) is reported as a ratio to
// the plain frame. Plain frames are timed in a batch between every two ids,
// and an id is compared with the batches on both sides of it; the sweep over
// all ids is made in several rounds, each taking a share of every id's frames,
// so that a change of load on the machine touches both sides of each ratio
// alike and a passing burst touches only a few frames of any id.
// Target: median ratio <= 1.5 and no id above 4.0.
//
// A frame that shows nothing but the photo at rest, or nothing but the clear
// colour even three quarters of the way through the show, is reported as a
// warning: the effect may not have drawn. A plane turned edge-on half way
// (a half turn about X or Y) or still out of view rightly shows nothing at
// that moment; those ids are listed, and the median is also given without
// them.
//
// Usage: bench_effects [frames] [percent]
//   frames   frames timed per effect id (default 20)
//   percent  how far through the show the effect frame is taken (default 50)
#include "bench/BenchFrames.h"
#include "platform/Bitmap.h"
#include "gl/EffectTable.h"
#include "gl/EglOffscreenTarget.h"
#include "platform/JpegImage.h"
#include "gl/qzSlideClass.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int OutW = 1280;
constexpr int OutH = 720;
constexpr int WarmUp = 10;
constexpr int MaxRounds = 4;

// The photo's phases, play ms: the effect frame is taken during the show, the
// photo at rest at HoldMs, long before its hide.
constexpr std::int32_t ShowStartMs = 0;
constexpr std::int32_t ShowEndMs = 1000;
// The frame that checks an id blank at the timed moment really draws.
constexpr std::int32_t CheckMs = ShowStartMs + (ShowEndMs - ShowStartMs) * 3 / 4;
constexpr std::int32_t HoldMs = 50000;
constexpr std::int32_t HideStartMs = 100000;
constexpr std::int32_t HideEndMs = 101000;

// A frame "shows something" when more than this share of its pixels differs
// from the reference by more than PixelTolerance in a channel.
constexpr double DrawnShare = 0.002;
constexpr int PixelTolerance = 8;

constexpr double TargetMedianRatio = 1.5;
constexpr double TargetMaxRatio = 4.0;
constexpr int SlowestShown = 10;

// The test photo as JPEG.
QByteArray MakePhotoJpeg()
{
    JpegImage jpeg;
    if (!jpeg.Encode(MakeBenchPhoto(), 90))
        return {};
    return jpeg.Bytes();
}

// Nearest-rank percentile of sorted values.
double Percentile(const std::vector<double>& sorted, double fraction)
{
    const std::size_t rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// Share of the pixels of a that differ from b (a frame of the same size).
double ShareDiffering(const Bitmap& a, const Bitmap& b)
{
    long differing = 0;
    for (int y = 0; y < a.Height(); ++y) {
        const std::uint8_t* pa = a.ScanLine(y);
        const std::uint8_t* pb = b.ScanLine(y);
        for (int x = 0; x < a.Width() * 3; x += 3) {
            if (std::abs(pa[x] - pb[x]) > PixelTolerance || std::abs(pa[x + 1] - pb[x + 1]) > PixelTolerance
                || std::abs(pa[x + 2] - pb[x + 2]) > PixelTolerance)
                ++differing;
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(a.Width()) * a.Height());
}

// The same for a frame against one colour.
double ShareNotColor(const Bitmap& frame, int b, int g, int r)
{
    long differing = 0;
    for (int y = 0; y < frame.Height(); ++y) {
        const std::uint8_t* p = frame.ScanLine(y);
        for (int x = 0; x < frame.Width() * 3; x += 3) {
            if (std::abs(p[x] - b) > PixelTolerance || std::abs(p[x + 1] - g) > PixelTolerance
                || std::abs(p[x + 2] - r) > PixelTolerance)
                ++differing;
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(frame.Width()) * frame.Height());
}

// The routine's name with the id's turns and fading, e.g. "EffectHorzMerge XY fade".
std::string EffectLabel(int id)
{
    TPicEffectEntry entry;
    if (!PicEffectEntry(id, entry))
        return "?";
    std::string label = PicEffectRoutineName(entry.Routine);
    std::string turns;
    if (entry.RotateX)
        turns += 'X';
    if (entry.RotateY)
        turns += 'Y';
    if (entry.RotateZ)
        turns += 'Z';
    if (!turns.empty())
        label += " " + turns;
    if (entry.Fade)
        label += " fade";
    return label;
}

// The effect families by their routines.
const char* FamilyOf(int id)
{
    TPicEffectEntry entry;
    PicEffectEntry(id, entry);
    using R = TPicEffectRoutine;
    if (entry.Routine <= R::EffectSpinMoveBottomRightFar)
        return "motion";
    if (entry.Routine <= R::EffectWipeFromBottom)
        return "shape";
    if (entry.Routine <= R::EffectLeftRightMerge)
        return "halves";
    return "merging";
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int percent = argc > 2 ? std::clamp(std::atoi(argv[2]), 0, 99) : 50;
    const std::int32_t effectMs = ShowStartMs + (ShowEndMs - ShowStartMs) * percent / 100;
    const int rounds = std::min(MaxRounds, frames);
    // Plain frames in each batch: an id is compared with two batches a round.
    const int plainPerBatch = std::max(2, (frames / rounds + 1) / 2);

    EglOffscreenTarget target(OutW, OutH);
    TqzPlayClock clock;
    clock.Freeze(ShowStartMs);
    TqzSlideClass engine(&clock);
    if (!StartBenchEngine(target, engine))
        return 1;
    const int clearB = static_cast<int>(std::lround(engine.ClearColor[2] * 255));
    const int clearG = static_cast<int>(std::lround(engine.ClearColor[1] * 255));
    const int clearR = static_cast<int>(std::lround(engine.ClearColor[0] * 255));

    // The photo goes through the engine's own pipeline onto display slot 0.
    const QByteArray jpeg = MakePhotoJpeg();
    if (jpeg.isEmpty() || !engine.PreparePic(jpeg) || !engine.UploadPic()
        || !engine.ShowNextPic(0, 0, ShowStartMs, ShowEndMs, HideStartMs, HideEndMs, 1, 0, 0, 1)) {
        std::fprintf(stderr, "the photo could not be shown: %s\n", qPrintable(engine.ErrorText));
        return 1;
    }
    Tqz3DRect* plane = engine.PhotoSlots[0];
    if (engine.TargetPlane != plane) {
        std::fprintf(stderr, "the photo did not go to display slot 0\n");
        return 1;
    }
    std::printf("renderer: %s, %d x %d\n", qPrintable(engine.RendererName), OutW, OutH);
    std::printf("%d frames per effect id at %d%% of its show, in %d rounds; %d plain frames between ids\n", frames,
                percent, rounds, plainPerBatch);
    std::printf("photo 1920 x 1080 JPEG, shown %d x %d px\n", engine.PreparedPhoto.DisplayWidth,
                engine.PreparedPhoto.DisplayHeight);

    Bitmap frame;
    bool read = false;
    auto renderFrame = [&]() {
        read = false;
        engine.RenderFrame([&] { read = target.ReadFrameBGR(frame); });
        if (!read) {
            std::fprintf(stderr, "a frame could not be read back: %s\n", qPrintable(target.ErrorText));
            std::exit(1);
        }
    };
    // Seconds of each of count frames.
    auto timeFrames = [&](int count, std::vector<double>& seconds) {
        for (int i = 0; i < count; ++i) {
            const auto start = std::chrono::steady_clock::now();
            renderFrame();
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            seconds.push_back(elapsed.count());
        }
    };
    // The holding phase runs the show routine at its end, which also puts
    // away any pieces the effect left.
    auto plainBatch = [&](std::vector<double>& seconds) {
        clock.Freeze(HoldMs);
        renderFrame();
        timeFrames(plainPerBatch, seconds);
    };

    clock.Freeze(HoldMs);
    for (int i = 0; i < WarmUp; ++i)
        renderFrame();
    const Bitmap restFrame = frame;
    const double restShare = ShareNotColor(restFrame, clearB, clearG, clearR);
    std::printf("photo at rest covers %.1f%% of the frame\n", restShare * 100);
    if (restShare < DrawnShare) {
        std::fprintf(stderr, "the photo at rest is not drawn: nothing to compare with\n");
        return 1;
    }

    // plains[round][k] is the batch timed before id k (and after id k - 1).
    std::vector<std::vector<std::vector<double>>> plains(
        static_cast<std::size_t>(rounds), std::vector<std::vector<double>>(PicEffectCount + 1));
    std::vector<std::vector<double>> effectSeconds(PicEffectCount);
    std::vector<int> blankIds, restIds, unbuiltIds, unseenNowIds;
    const auto runStart = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::vector<double>>& batches = plains[static_cast<std::size_t>(round)];
        // The frames left over by an even split go to the first rounds.
        const int chunk = frames / rounds + (round < frames % rounds ? 1 : 0);
        plainBatch(batches[0]);
        for (int id = 0; id < PicEffectCount; ++id) {
            plane->ShowEffect = id;
            clock.Freeze(effectMs);
            // The first frame of an effect lays its pieces out: not timed.
            renderFrame();
            timeFrames(chunk, effectSeconds[static_cast<std::size_t>(id)]);
            if (round == rounds - 1) {
                TPicEffectEntry entry;
                PicEffectEntry(id, entry);
                if (!engine.PicEffects.IsBuilt(entry.Routine)) {
                    unbuiltIds.push_back(id);
                } else if (ShareNotColor(frame, clearB, clearG, clearR) < DrawnShare) {
                    // A plane turned edge-on or still out of view shows
                    // nothing at this moment: the photo must show later on.
                    clock.Freeze(CheckMs);
                    renderFrame();
                    if (ShareNotColor(frame, clearB, clearG, clearR) < DrawnShare)
                        blankIds.push_back(id);
                    else
                        unseenNowIds.push_back(id);
                } else if (ShareDiffering(frame, restFrame) < DrawnShare) {
                    restIds.push_back(id);
                }
            }
            plainBatch(batches[static_cast<std::size_t>(id) + 1]);
        }
    }
    const std::chrono::duration<double> runTime = std::chrono::steady_clock::now() - runStart;

    // Each id against the plain batches on both sides of it in every round.
    std::vector<double> effectFrameMs(PicEffectCount);
    std::vector<double> ratios(PicEffectCount);
    for (int id = 0; id < PicEffectCount; ++id) {
        std::vector<double> around;
        for (const std::vector<std::vector<double>>& batches : plains) {
            for (std::size_t k : {static_cast<std::size_t>(id), static_cast<std::size_t>(id) + 1})
                around.insert(around.end(), batches[k].begin(), batches[k].end());
        }
        const std::size_t i = static_cast<std::size_t>(id);
        effectFrameMs[i] = Median(effectSeconds[i]) * 1000;
        ratios[i] = effectFrameMs[i] / (Median(around) * 1000);
    }

    std::vector<double> allPlain;
    for (const std::vector<std::vector<double>>& batches : plains) {
        for (const std::vector<double>& batch : batches)
            allPlain.insert(allPlain.end(), batch.begin(), batch.end());
    }
    const double plainMs = Median(allPlain) * 1000;

    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const double medianRatio = Median(ratios);
    std::printf("run: %.0f s\n", runTime.count());
    std::printf("plain photo frame: %.2f ms (%.1f fps), median of %zu frames\n", plainMs, 1000 / plainMs,
                allPlain.size());
    std::printf("effect frame at %d%% of its show, ratio to the plain frame over %d ids:\n", percent,
                PicEffectCount);
    std::printf("  min %.2fx  median %.2fx  90th percentile %.2fx  max %.2fx\n", sorted.front(), medianRatio,
                Percentile(sorted, 0.9), sorted.back());
    if (!unseenNowIds.empty() && unseenNowIds.size() < ratios.size()) {
        std::vector<double> shown;
        for (int id = 0; id < PicEffectCount; ++id) {
            if (std::find(unseenNowIds.begin(), unseenNowIds.end(), id) == unseenNowIds.end())
                shown.push_back(ratios[static_cast<std::size_t>(id)]);
        }
        std::printf("  %zu ids show nothing at that moment (edge-on or out of view); the other %zu: median %.2fx\n",
                    unseenNowIds.size(), shown.size(), Median(shown));
    }

    // Each family's share of the figures.
    for (const char* family : {"motion", "shape", "halves", "merging"}) {
        std::vector<double> own;
        int first = -1, last = -1, worst = -1;
        for (int id = 0; id < PicEffectCount; ++id) {
            if (std::string(FamilyOf(id)) != family)
                continue;
            own.push_back(ratios[static_cast<std::size_t>(id)]);
            if (first < 0)
                first = id;
            last = id;
            if (worst < 0 || ratios[static_cast<std::size_t>(id)] > ratios[static_cast<std::size_t>(worst)])
                worst = id;
        }
        if (own.empty())
            continue;
        std::printf("  %-8s ids %3d-%3d: median %.2fx, max %.2fx (id %d)\n", family, first, last, Median(own),
                    ratios[static_cast<std::size_t>(worst)], worst);
    }

    std::vector<int> order(PicEffectCount);
    for (int id = 0; id < PicEffectCount; ++id)
        order[static_cast<std::size_t>(id)] = id;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return ratios[static_cast<std::size_t>(a)] > ratios[static_cast<std::size_t>(b)];
    });
    std::printf("the %d slowest ids:\n", SlowestShown);
    for (int i = 0; i < SlowestShown && i < PicEffectCount; ++i) {
        const int id = order[static_cast<std::size_t>(i)];
        std::printf("  id %3d  %5.2fx  %6.2f ms  %s\n", id, ratios[static_cast<std::size_t>(id)],
                    effectFrameMs[static_cast<std::size_t>(id)], EffectLabel(id).c_str());
    }

    auto printIds = [](const char* what, const std::vector<int>& ids) {
        if (ids.empty())
            return;
        std::printf("%zu ids %s:", ids.size(), what);
        for (int id : ids)
            std::printf(" %d", id);
        std::printf("\n");
    };
    printIds("showed nothing at the timed moment, edge-on or out of view (drawn at 75%)", unseenNowIds);
    printIds("WARNING: have no routine (shown at rest)", unbuiltIds);
    printIds("WARNING: drew nothing but the clear colour", blankIds);
    printIds("WARNING: drew nothing but the photo at rest", restIds);

    const int overMax = static_cast<int>(
        std::count_if(ratios.begin(), ratios.end(), [](double r) { return r > TargetMaxRatio; }));
    const bool pass = medianRatio <= TargetMedianRatio && overMax == 0;
    std::printf("target: median <= %.1fx and no id > %.1fx: %s (median %.2fx, %d ids above %.1fx)\n",
                TargetMedianRatio, TargetMaxRatio, pass ? "MET" : "MISSED", medianRatio, overMax, TargetMaxRatio);

    engine.FreeRender();
    return 0;
}
