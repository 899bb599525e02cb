/*
 * Picks an album's songs one after another and keeps their places on the album's clock.
 * NextAlbumSong draws from a TMusicOrder, has the pick decoded from its byte range in the data
 * file, and draws again when that fails. Appended with their decoded lengths, the songs form a
 * TMusicSchedule whose ascending starts let At find the one playing by binary search. The order
 * and the schedule carry state from call to call, while decoding keeps none.
 */
#include "player/AlbumMusicPlan.h"

#include "player/AlbumRendererImpl.h"

#include "platform/AudioDecoder.h"

#include <QFile>

#include <algorithm>
#include <numeric>

TMusicOrder::TMusicOrder(int count, bool random) : count_(std::max(0, count)), random_(random)
{
    order_.resize(static_cast<std::size_t>(count_));
    std::iota(order_.begin(), order_.end(), 0);
    // Standing at the end makes the first Next open round 0, as round_ starts at -1.
    at_ = order_.size();
}

void TMusicOrder::Shuffle()
{
    const int last = order_.empty() || round_ < 0 ? -1 : order_.back();
    std::shuffle(order_.begin(), order_.end(), rng_);
    // The song just heard does not come again at once.
    if (order_.size() > 1 && order_.front() == last)
        std::swap(order_.front(), order_[1 + rng_() % (order_.size() - 1)]);
}

TMusicOrder::TPick TMusicOrder::Next()
{
    if (order_.empty())
        return {};
    // Three songs in list order give 0, 1, 2 in round 0, then 0 again in round 1.
    if (at_ >= order_.size()) {
        at_ = 0;
        ++round_;
        if (random_)
            Shuffle();
    }
    return {order_[at_++], round_};
}

const TMusicSchedule::TSong& TMusicSchedule::Append(int index, std::int64_t lengthMs, std::int64_t startMs)
{
    TSong song;
    song.Index = index;
    // Songs never overlap: after an end at 180000, startMs 0 gives 180000, while 181500 leaves a
    // gap in which At finds nothing.
    song.StartMs = std::max(EndMs(), startMs);
    // A negative length would put the end before the start and break the ascending order At
    // searches by.
    song.LengthMs = std::max<std::int64_t>(0, lengthMs);
    song.Sequence = static_cast<int>(songs_.size());
    songs_.push_back(song);
    // The reference points into the vector, so it holds only until the next Append or Clear.
    return songs_.back();
}

const TMusicSchedule::TSong* TMusicSchedule::At(std::int64_t ms) const
{
    // The last song starting at or before ms, when it still plays then.
    auto after = std::upper_bound(songs_.begin(), songs_.end(), ms,
                                  [](std::int64_t t, const TSong& s) { return t < s.StartMs; });
    if (after == songs_.begin())
        return nullptr;
    const TSong& song = *(after - 1);
    // The end is exclusive: at the very millisecond a song ends, the one that follows directly is
    // already playing.
    return ms < song.EndMs() ? &song : nullptr;
}

std::shared_ptr<PcmAudio> DecodeAlbumSong(const QString& dataFile, const TAlbumMusicSpan& song)
{
    QFile data(dataFile);
    // Size is checked before it is subtracted, so the unsigned difference cannot wrap: offset 900
    // with size 200 in 1000 bytes fails as 900 > 800.
    if (!data.open(QIODevice::ReadOnly) || song.Size > static_cast<std::uint64_t>(data.size()) ||
        song.Offset > static_cast<std::uint64_t>(data.size()) - song.Size ||
        !data.seek(static_cast<qint64>(song.Offset)))
        return nullptr;
    // The decoder reads files: the bytes go into a file of ours for as long
    // as it takes.
    const QString file =
        NewPrivateTempFile(QStringLiteral("~tmp"), KnownExtension(song.Ext, MusicExtensions(), QStringLiteral(".mp3")), 1000);
    if (file.isEmpty())
        return nullptr;
    bool written = false;
    {
        // The inner block closes the file, so its buffered bytes are on disk before the decoder
        // opens it by name.
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) {
            written = true;
            char buffer[1 << 16];
            for (std::uint64_t left = song.Size; written && left > 0;) {
                const qint64 n = data.read(buffer, static_cast<qint64>(std::min<std::uint64_t>(left, sizeof buffer)));
                written = n > 0 && out.write(buffer, n) == n;
                left -= n > 0 ? static_cast<std::uint64_t>(n) : 0;
            }
        }
    }
    auto pcm = std::make_shared<PcmAudio>();
    AudioDecoder decoder;
    const bool decoded = written && decoder.Decode(file, *pcm) && pcm->LengthMs() > 0;
    // Runs after failed writes and failed decodes too, so no copy stays behind.
    QFile::remove(file);
    return decoded ? pcm : nullptr;
}

TAlbumSong NextAlbumSong(TMusicOrder& order, const QString& dataFile, const std::vector<TAlbumMusicSpan>& songs,
                         bool exitAfterMusic)
{
    TAlbumSong song;
    for (std::size_t tried = 0; tried < songs.size(); ++tried) {
        song.Pick = order.Next();
        if (song.Pick.Index < 0 || static_cast<std::size_t>(song.Pick.Index) >= songs.size())
            break;
        // Round 1 means the list has been gone through once, whether or not its songs decoded.
        if (exitAfterMusic && song.Pick.Round > 0)
            break;
        song.Pcm = DecodeAlbumSong(dataFile, songs[static_cast<std::size_t>(song.Pick.Index)]);
        if (song.Pcm)
            return song;
    }
    song.Pcm.reset();
    return song;
}
