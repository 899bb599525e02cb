#include "imaging/RowBands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(RowBands, EveryRowRunsOnceInOneBand)
{
    struct Case {
        int count, bands, calls;
    };
    for (const Case c : {Case{0, 4, 0}, {1, 4, 1}, {5, 1, 1}, {7, 3, 3}, {3, 40, 3}, {1080, 8, 8}}) {
        std::vector<std::atomic<int>> seen(static_cast<std::size_t>(c.count));
        std::atomic<int> calls{0};
        RunRowBands(c.count, c.bands, [&](int band, int begin, int end) {
            ++calls;
            EXPECT_LE(0, band);
            EXPECT_LT(band, c.bands);
            for (int y = begin; y < end; ++y)
                ++seen[static_cast<std::size_t>(y)];
        });
        EXPECT_EQ(calls.load(), c.calls) << c.count << "/" << c.bands;
        for (const auto& s : seen)
            EXPECT_EQ(s.load(), 1) << c.count << "/" << c.bands;
    }
}

TEST(RowBands, NestedAndConcurrentCallsFinishAndABandsExceptionReachesTheCaller)
{
    // Bands that cut their own rows into bands, from several threads at once:
    // every caller takes bands itself, so nothing waits for a busy worker.
    std::atomic<long> sum{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int k = 0; k < 50; ++k)
                RunRowBands(8, 8, [&](int, int begin, int end) {
                    RunRowBands(8, 4, [&](int, int b, int e) { sum += static_cast<long>(end - begin) * (e - b); });
                });
        });
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(sum.load(), 4L * 50 * 8 * 8);

    // The other bands still run; the caller hears of the fault once they ended.
    std::atomic<int> ended{0};
    EXPECT_THROW(RunRowBands(16, 8,
                             [&](int band, int, int) {
                                 if (band == 3)
                                     throw std::runtime_error("band 3");
                                 ++ended;
                             }),
                 std::runtime_error);
    EXPECT_EQ(ended.load(), 7);
}

} // namespace
