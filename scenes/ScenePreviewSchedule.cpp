/*
 * Times a preview that alternates between shown and hidden. Start picks the intervals for a scene
 * type, and each Tick compares the time since the last switch with the wait for the current phase,
 * giving at most one event. A Tick before a successful Start gives none.
 */
#include "scenes/ScenePreviewSchedule.h"

#include "gl/PlayClock.h"

namespace {

struct TTimingRow {
    int FirstType, LastType;
    TScenePreviewTiming Timing;
};

// Scene backgrounds first, then the stage styles; type 6 starts without the
// early first event.
constexpr TTimingRow TimingRows[] = {
    {1, 3, {false, 1000, 1000, false}},
    {4, 4, {true, 2000, 1000, true}},
    {5, 5, {true, 3000, 1000, true}},
    {6, 6, {true, 3000, 1000, false}},
    {7, 8, {true, 5000, 1000, true}},
    {9, 11, {true, 2000, 1000, true}},
    {12, 12, {true, 5000, 1000, true}},
};

} // namespace

bool ScenePreviewTimingOf(int sceneType, TScenePreviewTiming& timing)
{
    for (const TTimingRow& row : TimingRows)
        if (sceneType >= row.FirstType && sceneType <= row.LastType) {
            timing = row.Timing;
            return true;
        }
    return false;
}

bool TScenePreviewSchedule::Start(int sceneType, std::int32_t nowMs)
{
    running_ = ScenePreviewTimingOf(sceneType, timing_);
    waitingForShown_ = false;
    counter_ = 1;
    // Back-dates the last switch so the first wait ends ScenePreviewFirstEventMs after the start,
    // whatever the interval.
    switchMs_ = timing_.FirstEventEarly
        ? PlaySumMs(nowMs, ScenePreviewFirstEventMs - timing_.ShowIntervalMs)
        : nowMs;
    return running_;
}

bool TScenePreviewSchedule::Tick(std::int32_t nowMs, TScenePreviewEvent& event)
{
    if (!running_)
        return false;
    const std::int32_t since = PlayDiffMs(nowMs, switchMs_);
    if (!waitingForShown_) {
        if (since < timing_.ShowIntervalMs)
            return false;
        waitingForShown_ = true;
        event = {true, counter_};
        // Counted from the actual tick, so a late tick delays what follows instead of causing a
        // burst.
        switchMs_ = nowMs;
        // Raised on showing only, so the events run show 1, hide 2, show 2, hide 3.
        ++counter_;
        return true;
    }
    if (since < timing_.HideIntervalMs)
        return false;
    waitingForShown_ = false;
    event = {false, counter_};
    switchMs_ = nowMs;
    return true;
}
