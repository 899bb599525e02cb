#pragma once
// The music list of a playing package: which song comes next and where each
// song stands on the album's clock. The player window hears the songs and the
// player program's frames follow the same plan, so a song's lyrics show while
// that song plays in both.
//
// Songs play one after another in list order, or, with "Random play music",
// every song once in a random order, round after round. No widgets, no sound
// output: the owner decodes (DecodeAlbumSong) and plays.
#include <QString>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

struct PcmAudio;

// The order in which the songs of the list come.
class TMusicOrder {
public:
    struct TPick {
        int Index = -1;   // the song's place in the list; -1 without songs
        int Round = 0;    // 0 for the first time through the list
    };
    TMusicOrder(int count, bool random);
    // The next song: the list from its first song again after its last; in
    // random order each round is the whole list shuffled anew (a round does
    // not begin with the song that ended the one before).
    TPick Next();

private:
    void Shuffle();
    int count_ = 0;
    bool random_ = false;
    int round_ = -1;
    std::size_t at_ = 0;
    std::vector<int> order_;
    std::mt19937 rng_{std::random_device{}()};
};

// The songs heard so far, each from its start on the album's clock for its
// decoded length.
class TMusicSchedule {
public:
    struct TSong {
        int Index = -1;              // the song's place in the list
        std::int64_t StartMs = 0;
        std::int64_t LengthMs = 0;
        int Sequence = 0;            // 0 for the first song heard, 1 for the next, ...
        std::int64_t EndMs() const { return StartMs + LengthMs; }
    };
    // The song follows the last one (at 0 for the first), or starts at
    // startMs when that is later (a song that was late to decode).
    const TSong& Append(int index, std::int64_t lengthMs, std::int64_t startMs = 0);
    // The song playing at ms; null before the first and after the last.
    const TSong* At(std::int64_t ms) const;
    // Where the last song ends (0 without songs).
    std::int64_t EndMs() const { return songs_.empty() ? 0 : songs_.back().EndMs(); }
    bool Empty() const { return songs_.empty(); }
    void Clear() { songs_.clear(); }

private:
    std::vector<TSong> songs_;
};

// One music of a data file: where its bytes stand, and its lyric file's.
struct TAlbumMusicSpan {
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
    QString Ext;
    // The lyric file stored after the music; LyricSize 0 without one.
    std::uint64_t LyricOffset = 0;
    std::uint64_t LyricSize = 0;
    QString LyricExt;
};

// The stored song decoded (through a private temporary file, deleted again);
// null when its bytes cannot be read or do not decode. Safe on any thread.
std::shared_ptr<PcmAudio> DecodeAlbumSong(const QString& dataFile, const TAlbumMusicSpan& song);

// The next song of order that decodes, songs that do not being passed over
// (at most one whole list of them). Pcm null when the music has ended: none
// of the list decodes, or the list has been heard through and the album
// exits after its music (exitAfterMusic).
struct TAlbumSong {
    TMusicOrder::TPick Pick;
    std::shared_ptr<PcmAudio> Pcm;
};
TAlbumSong NextAlbumSong(TMusicOrder& order, const QString& dataFile, const std::vector<TAlbumMusicSpan>& songs,
                         bool exitAfterMusic);
