/*
 * Picks a lyric file's kind once and sends the file to the loader for that kind, so that callers
 * get one result whatever the format. Karaoke is loaded into Klok and then also turned into LRC
 * entries; LRC and subtitles fill Lrc only. The two narrower readers hand over one half of that
 * result and leave the caller's object alone when ReadLyrics fails.
 */
#include "media/LyricFiles.h"

#include "media/LrcFileText.h"
#include "media/LyricLookup.h"
#include "platform/Folders.h"

#include <QFileInfo>

namespace {

// Karaoke lines as LRC entries, read as their LRC file would be.
TLRCList KaraokeAsLrc(const TqzKLOKRcd& rcd)
{
    TLRCList list;
    ParseLrcLines(KLOKAsLrcLines(rcd), list);
    return list;
}

} // namespace

TLyricKind LyricKindOf(const QString& fileName)
{
    const QString ext = LowerFileExt(fileName);
    if (ext == QLatin1String(".ksc"))
        return TLyricKind::Ksc;
    if (ext == QLatin1String(".qzklok"))
        return TLyricKind::Klok;
    return IsSubRipFile(fileName) ? TLyricKind::SubRip : TLyricKind::Lrc;
}

bool ReadLyrics(const QString& fileName, TLyricsRead& lyrics, QString* errorText)
{
    lyrics = TLyricsRead{};
    lyrics.Kind = LyricKindOf(fileName);
    QString error;
    bool ok = false;
    switch (lyrics.Kind) {
    case TLyricKind::Ksc:
        ok = LoadKscFile(lyrics.Klok, fileName, &error);
        break;
    case TLyricKind::Klok:
        ok = LoadKLOKFile(lyrics.Klok, fileName, &error);
        break;
    case TLyricKind::Lrc:
    case TLyricKind::SubRip:
        ok = ReadLrcFile(fileName, lyrics.Lrc);
        if (!ok) {
            // ReadLrcFile also fails on a readable subtitle file without subtitles; an empty
            // problem text is taken as that case.
            const QString problem = LyricFileProblem(fileName);
            error = QStringLiteral("The lyrics file %1 cannot be read: %2")
                        .arg(fileName, problem.isEmpty() ? QStringLiteral("it holds no subtitle") : problem);
        }
        break;
    }
    // Drops whatever a loader filled in before failing; Kind stays set, so the caller can still
    // tell which format was tried.
    if (!ok) {
        lyrics.Klok = TqzKLOKRcd{};
        lyrics.Lrc = TLRCList{};
        if (errorText)
            *errorText = error;
        return false;
    }
    if (lyrics.Karaoke())
        lyrics.Lrc = KaraokeAsLrc(lyrics.Klok);
    lyrics.Lrc.Cursor = 0;
    return true;
}

bool ReadLyricsAsLrc(const QString& fileName, TLRCList& list)
{
    TLyricsRead lyrics;
    if (!ReadLyrics(fileName, lyrics))
        return false;
    list = std::move(lyrics.Lrc);
    return true;
}

bool ReadLyricsAsKlok(const QString& fileName, TqzKLOKRcd& rcd)
{
    const TLyricKind kind = LyricKindOf(fileName);
    // These kinds must not go through ReadLyrics, which leaves Klok empty for them and would give
    // the caller no lyrics.
    if (kind == TLyricKind::Lrc || kind == TLyricKind::SubRip)
        return LrcFileToKLOK(rcd, fileName);
    TLyricsRead lyrics;
    if (!ReadLyrics(fileName, lyrics))
        return false;
    rcd = std::move(lyrics.Klok);
    return true;
}
