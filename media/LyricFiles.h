#pragma once
// Reading a lyric file to draw or sync it. Every output that shows lyrics
// (the slideshow and enhanced videos, the enhanced player, the Flash movie,
// pan-and-zoom) and every tool that times them (the sync preview, the sync's
// correction, the repeated lyrics of a longer video) reads through
// ReadLyrics, so a kind of lyrics one of them reads every one reads: LRC,
// enhanced LRC, SubRip subtitles under any name, KSC scripts and ".qzklok"
// karaoke files.
#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"

#include <QString>

enum class TLyricKind { Lrc, SubRip, Ksc, Klok };

// The kind of a lyric file: ".ksc" and ".qzklok" karaoke by their name;
// SubRip subtitles under any name by their structure (ReadsAsSubRip); any
// other file LRC, with the word times of enhanced LRC.
TLyricKind LyricKindOf(const QString& fileName);

struct TLyricsRead {
    TLyricKind Kind = TLyricKind::Lrc;
    // The lines as LRC entries: LRC lines and subtitles as they read, and
    // karaoke lines too, each an entry at its begin with its text, so that
    // an output that draws lines only draws them as well.
    TLRCList Lrc;
    // Karaoke lyrics (KSC, ".qzklok"); empty for the other kinds.
    TqzKLOKRcd Klok;
    bool Karaoke() const { return Kind == TLyricKind::Ksc || Kind == TLyricKind::Klok; }
};

// Reads fileName by its kind. False, with errorText naming the file and the
// reason, when it cannot be read; lyrics then hold nothing (of that kind).
bool ReadLyrics(const QString& fileName, TLyricsRead& lyrics, QString* errorText = nullptr);

// ReadLyrics for the places that take lines only: the lines as LRC entries.
bool ReadLyricsAsLrc(const QString& fileName, TLRCList& list);

// ReadLyrics for the places that take karaoke lyrics: karaoke as it is, the
// lines of the other kinds a word a character (LrcFileToKLOK).
bool ReadLyricsAsKlok(const QString& fileName, TqzKLOKRcd& rcd);
