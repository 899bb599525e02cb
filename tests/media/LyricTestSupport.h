#pragma once
// A music player stand-in for the lyric tools: a position the test moves by
// hand, and a log of what the tools asked of it.
#include "media/KaraokeTiming.h"

#include <vector>

class FakeMusic : public TKaraokeTransport {
public:
    int Pos = 0;
    int Len = 100000;
    bool IsPlaying = false;
    bool Stream = false;
    std::vector<int> Seeks;
    std::vector<int> Frequencies;

    int Position() override { return Pos; }
    int Length() override { return Len; }
    bool Playing() override { return IsPlaying; }
    void Play() override { IsPlaying = true; }
    void Pause() override { IsPlaying = false; }
    void Seek(int ms) override
    {
        Pos = ms;
        Seeks.push_back(ms);
    }
    bool StreamMode() override { return Stream; }
    void SetFrequency(int hz) override { Frequencies.push_back(hz); }
};
