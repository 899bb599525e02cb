#pragma once
// What may still stop an output at its last moment, just before it takes its
// name. Every output the program puts in place asks its stop there, once, so
// that a stop given at any moment of the work, the last included, leaves the
// older file (and the files beside it) as they were; once the renaming has
// begun nothing stops it.
#include <atomic>
#include <functional>
#include <utility>

class QString;

class TOutputStop {
public:
    // Nothing stops the output: it is written at once, or its stop keeps
    // what was made (a video stopped early is whole and shorter).
    TOutputStop() = default;
    // A worker's stop flag; null stops nothing.
    TOutputStop(const std::atomic<bool>* flag) : Flag(flag) {}
    // Asked on the thread that puts the output in place: work that runs on
    // a window's thread handles the events waiting there first, so that a
    // Close clicked as the work ended is seen.
    explicit TOutputStop(std::function<bool()> asked) : Asked(std::move(asked)) {}

    bool Stopped() const { return (Flag && Flag->load()) || (Asked && Asked()); }

private:
    const std::atomic<bool>* Flag = nullptr;
    std::function<bool()> Asked;
};

// An output that nothing stops.
inline const TOutputStop NoStop{};

// While set, called with a file's name each time a file written beside its
// name has taken it (an output, or a part of one made beside the output), on
// the thread that renamed it, right after: for an output, the moment from
// which nothing stops it. Tests act there (a Close clicked just then); it is
// set only while no output is being made.
inline std::function<void(const QString& output)> OutputNamedWatch;
