// The play clock on a counter the test moves by hand.
#include "gl/PlayClock.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The value sits behind a shared pointer, so a clock built from Source() sees each later move of
// the counter.
struct FakeCounter {
    std::shared_ptr<std::int64_t> ns = std::make_shared<std::int64_t>(0);
    // The returned function holds its own reference to the value, so it can be called even after
    // this FakeCounter is gone.
    TqzPlayClock::CounterNs Source() const
    {
        auto value = ns;
        return [value] { return *value; };
    }
    // Sets an absolute time and may also move the counter backwards, while AddMs moves it relative
    // to where it stands. Both turn milliseconds into nanoseconds.
    void SetMs(double ms) { *ns = static_cast<std::int64_t>(ms * 1000000.0); }
    void AddMs(std::int64_t ms) { *ns += ms * 1000000; }
};

} // namespace

TEST(PlayClock, TickRoundsToNearestMillisecondTiesToEven)
{
    FakeCounter counter;
    TqzPlayClock clock(counter.Source());
    struct TickCase {
        std::int64_t ns;
        std::int32_t ms;
    };
    // The cases sit on both sides of the half: 500000 ns is 0.5 ms and goes to the even 0, 1500000
    // goes up to 2, 2500000 goes down to 2, and one nanosecond more gives 3.
    for (auto c : {TickCase{0, 0}, {499999, 0}, {500000, 0}, {500001, 1}, {1500000, 2}, {2500000, 2},
                   {2500001, 3}, {1234567890, 1235}}) {
        *counter.ns = c.ns;
        EXPECT_EQ(clock.GetTickMs(), c.ms) << c.ns;
    }
    // The low 32 bits of the millisecond count.
    *counter.ns = (std::int64_t(1) << 32) * 1000000 + 7000000;
    // The counter stands at 2^32 + 7 ms. Cutting it to 32 bits drops the 2^32 and leaves 7.
    EXPECT_EQ(clock.GetTickMs(), 7);
}

TEST(PlayClock, PlayTimeCountsFromConstruction)
{
    FakeCounter counter;
    counter.SetMs(5000);
    TqzPlayClock clock(counter.Source());
    // The constructor takes the current tick as the start, so play time begins at 5000 - 5000 = 0
    // whatever the counter reads.
    EXPECT_EQ(clock.PlayStartMs, 5000);
    EXPECT_EQ(clock.GetPlayMs(0), 0);
    counter.AddMs(40);
    EXPECT_EQ(clock.GetPlayMs(0), 40);
    // With PlayStartMs 0 the play time is the tick.
    clock.PlayStartMs = 0;
    EXPECT_EQ(clock.GetPlayMs(0), clock.GetTickMs());
}

TEST(PlayClock, FrameKeysCacheOneTime)
{
    FakeCounter counter;
    TqzPlayClock clock(counter.Source());

    // Keys 0 and below are never cached.
    counter.SetMs(10);
    EXPECT_EQ(clock.GetPlayMs(0), 10);
    counter.SetMs(11);
    EXPECT_EQ(clock.GetPlayMs(-5), 11);
    counter.SetMs(12);
    // The same negative key is asked twice. Had it been cached, this would still be 11.
    EXPECT_EQ(clock.GetPlayMs(-5), 12);

    // The same key gives the same time however long ago it was measured.
    counter.SetMs(100);
    EXPECT_EQ(clock.GetPlayMs(7), 100);
    counter.SetMs(150);
    EXPECT_EQ(clock.GetPlayMs(7), 100);
    // A new key measures anew, and the cache holds one key only.
    EXPECT_EQ(clock.GetPlayMs(8), 150);
    counter.SetMs(170);
    // Key 8 displaced key 7, so key 7 is measured again and does not give its old 100.
    EXPECT_EQ(clock.GetPlayMs(7), 170);
    EXPECT_EQ(clock.FrameTimeKey, 7);

    // A cached 0 counts as not measured.
    counter.SetMs(0);
    EXPECT_EQ(clock.GetPlayMs(9), 0);
    counter.SetMs(25);
    // The stored 0 is taken for an empty entry, so the second call with key 9 measures 25. That
    // value is kept, and the counter's move to 30 no longer shows.
    EXPECT_EQ(clock.GetPlayMs(9), 25);
    counter.SetMs(30);
    EXPECT_EQ(clock.GetPlayMs(9), 25);
}

TEST(PlayClock, FrozenClockReturnsFrozenTimeAndLeavesTheCache)
{
    FakeCounter counter;
    counter.SetMs(1000);
    TqzPlayClock clock(counter.Source());
    counter.SetMs(1200);
    // Puts 1200 - 1000 = 200 into the cache under key 3, for the checks on the frozen clock below.
    EXPECT_EQ(clock.GetPlayMs(3), 200);

    // The frozen time is returned as it stands, by tick and play time alike: PlayStartMs is not
    // subtracted, or the play time would be 3321.
    clock.Freeze(4321);
    counter.SetMs(9999);
    EXPECT_EQ(clock.GetTickMs(), 4321);
    // Key 3 is in the cache with 200 and still gives 4321, so freezing takes precedence over the
    // cache. Keys 4 and 1000 must not be stored either.
    for (int key : {-1, 0, 3, 4, 1000})
        EXPECT_EQ(clock.GetPlayMs(key), 4321) << key;
    EXPECT_EQ(clock.FrameTimeKey, 3);
    EXPECT_EQ(clock.FrameTimeMs, 200);
    EXPECT_TRUE(clock.SceneClockFrozen);
    EXPECT_EQ(clock.SceneFrozenMs, 4321);

    clock.Step(40);
    EXPECT_EQ(clock.GetPlayMs(0), 4361);
    EXPECT_EQ(clock.SceneFrozenMs, 4361);
    clock.Step(-61);
    EXPECT_EQ(clock.GetPlayMs(0), 4300);

    // Unfreezing returns to the raw tick less PlayStartMs.
    clock.Unfreeze();
    EXPECT_FALSE(clock.SceneClockFrozen);
    // Key 0 goes round the cache, so this is a fresh measurement.
    EXPECT_EQ(clock.GetPlayMs(0), 9999 - 1000);
}

TEST(PlayClock, PauseAndResumeContinueFromThePausedTime)
{
    FakeCounter counter;
    TqzPlayClock clock(counter.Source());
    counter.SetMs(500);
    clock.Pause();
    EXPECT_TRUE(clock.ClockFrozen);
    counter.SetMs(3000);  // time passes while paused
    EXPECT_EQ(clock.GetPlayMs(0), 500);
    clock.Pause();  // pausing twice keeps the first time
    EXPECT_EQ(clock.GetPlayMs(0), 500);
    // The 2500 ms between pause and resume must not count: the counter reads 3000, yet play goes
    // on from 500.
    clock.Resume();
    EXPECT_FALSE(clock.ClockFrozen);
    EXPECT_EQ(clock.GetPlayMs(0), 500);
    counter.AddMs(20);
    EXPECT_EQ(clock.GetPlayMs(0), 520);
    // Resuming a running clock changes nothing.
    clock.Resume();
    EXPECT_EQ(clock.GetPlayMs(0), 520);
}

TEST(PlayClock, ExportFreezesAndStepsFrameByFrame)
{
    FakeCounter counter;
    counter.SetMs(777);
    TqzPlayClock clock(counter.Source());
    // Leaves key 5 in the cache, so that the -1 below shows FreezeForExport dropping it.
    clock.GetPlayMs(5);
    clock.FreezeForExport();
    EXPECT_TRUE(clock.ClockFrozen);
    EXPECT_TRUE(clock.SceneClockFrozen);
    EXPECT_EQ(clock.PlayStartMs, 0);
    EXPECT_EQ(clock.FrameTimeKey, -1);
    EXPECT_EQ(clock.FrameTimeMs, 0);
    EXPECT_EQ(clock.GetPlayMs(0), 0);

    struct RateCase {
        std::int64_t frame;
        std::int32_t rate;
        bool hundredths;
        std::int32_t ms;
    };
    // The time is frame * 1000 / rate, rounded. With hundredths the rate 2997 means 29.97, so
    // frame 2 gives 66.73 and thus 67. A rate of 0 gives 0.
    for (auto c : {RateCase{0, 25, false, 0}, {1, 25, false, 40}, {2, 25, false, 80}, {1, 2997, true, 33},
                   {2, 2997, true, 67}, {3, 30, false, 100}, {1, 0, false, 0}}) {
        const std::int32_t ms = TqzPlayClock::ExportFrameMs(c.frame, c.rate, c.hundredths);
        EXPECT_EQ(ms, c.ms) << c.frame << " @ " << c.rate;
        clock.Freeze(ms);
        EXPECT_EQ(clock.GetPlayMs(0), c.ms);
        EXPECT_EQ(clock.GetTickMs(), c.ms);
    }
    // The end of the export: back to the raw tick, PlayStartMs stays 0.
    clock.Unfreeze();
    EXPECT_EQ(clock.GetPlayMs(0), 777);
}

TEST(PlayClock, DifferencesSurviveTheWrap)
{
    FakeCounter counter;
    counter.SetMs(2147483000.0);  // just below 2^31 ms
    TqzPlayClock clock(counter.Source());
    const std::int32_t before = clock.GetTickMs();
    // 2147483000 + 1000 exceeds 2147483647 and wraps to -2147483296. The difference wraps back in
    // the same way and is still 1000.
    counter.AddMs(1000);  // the tick passes 2^31 and turns negative
    const std::int32_t after = clock.GetTickMs();
    EXPECT_LT(after, 0);
    EXPECT_EQ(PlayDiffMs(after, before), 1000);
    EXPECT_EQ(clock.GetPlayMs(0), 1000);
    EXPECT_EQ(PlaySumMs(2147483647, 1), -2147483647 - 1);

    clock.Freeze(2147483600);
    clock.Step(100);
    EXPECT_EQ(PlayDiffMs(clock.FrozenMs, 2147483600), 100);
}

TEST(PlayClock, ProcessClockIsShared)
{
    TqzPlayClock& clock = PlayClock();
    EXPECT_EQ(&clock, &PlayClock());
    // The process has one shared clock, so its state is kept here and put back for the tests that
    // run after this one.
    const bool wasFrozen = clock.ClockFrozen;
    const std::int32_t oldFrozen = clock.FrozenMs;
    clock.Freeze(1234);
    // The free functions read the shared clock, so freezing it through the reference shows in
    // them.
    EXPECT_EQ(GetPlayMs(0), 1234);
    EXPECT_EQ(GetTickMs(), 1234);
    clock.FrozenMs = oldFrozen;
    clock.ClockFrozen = wasFrozen;
    clock.SceneClockFrozen = false;
}
