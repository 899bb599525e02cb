#pragma once
// The photo events the scene preview window makes up: there are no photos in
// a preview, so the window alternates "photo hiding" and "photo shown" events
// at fixed intervals that depend on the scene type.
#include <cstdint>

// How a scene type is loaded and timed in the preview.
struct TScenePreviewTiming {
    bool Stage = false;          // false: a scene background (types 1 to 3); true: a stage style
    int ShowIntervalMs = 0;      // from a switch until the next photo-hiding event
    int HideIntervalMs = 0;      // from a photo-hiding event until the next photo-shown event
    bool FirstEventEarly = false;// the first photo-hiding event comes 50 ms after the start
};

// The timing of scene type 1 .. 12; false for another type.
bool ScenePreviewTimingOf(int sceneType, TScenePreviewTiming& timing);

inline constexpr int ScenePreviewFirstEventMs = 50;

// One made-up photo event.
struct TScenePreviewEvent {
    bool Hiding = false;         // true: photo hiding; false: photo shown
    int PhotoIndex = 0;          // the simulated photo counter, from 1
};

class TScenePreviewSchedule {
public:
    // Starts the events of sceneType at nowMs; false (and no events ever) for
    // a type without a timing.
    bool Start(int sceneType, std::int32_t nowMs);
    // The event due at nowMs, if any (at most one per call).
    bool Tick(std::int32_t nowMs, TScenePreviewEvent& event);

    bool Running() const { return running_; }
    const TScenePreviewTiming& Timing() const { return timing_; }

private:
    TScenePreviewTiming timing_;
    bool running_ = false;
    bool waitingForShown_ = false;   // the phase flag: a hiding event was sent last
    std::int32_t switchMs_ = 0;
    int counter_ = 1;
};
