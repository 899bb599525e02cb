#pragma once
// Finding the lyric file that belongs to a music file: beside the music under
// its own name, under its tag's title or "artist - title", by a name that
// contains the title, or in the user's lyric folders. The callers differ only
// in which extensions each step tries and in how names in the folder listing
// match; each has its row (TLyricLookup).
#include "platform/Folders.h"

#include <QString>

#include <functional>

// The title and artist of an MP3's ID3v1 tag (the last 128 bytes, "TAG"), each
// up to its first zero byte and without trailing blanks. Without a tag, or
// with a blank title, the title is the file's own name without its extension;
// without a tag the artist is empty.
void ReadMp3TitleArtist(const QString& musicFile, QString& title, QString& artist);

// Why fileName is not a lyric file the program reads, "" when it is. A
// ".qzklok" file must be karaoke lyrics (LoadKLOKFile); every other lyric
// file (LRC, SubRip, KSC) must be text (NotTextReason). A file that is
// missing or cannot be read is not one either.
QString LyricFileProblem(const QString& fileName);

// A lyric file refused, and why.
struct TLyricRefusal {
    QString File;
    QString Reason;
};
// The message that names a refused lyric file and the reason.
QString LyricRefusalText(const TLyricRefusal& refused);

// Where the refusal of a lyric file is told to the user; the program
// registers one that shows LyricRefusalText (an empty function removes it).
using TLyricRefusalReport = std::function<void(const TLyricRefusal& refused)>;
void RegisterLyricRefusalReport(TLyricRefusalReport report);

// How a lyric file reached the program, and so whether the user hears of
// its refusal there.
enum class TLyricTaking {
    Found,   // found by a lookup for a music the user has just chosen or added
    Chosen,  // chosen by the user as lyrics (or named by a document or a caller)
    Kept,    // brought back from a list kept earlier (the settings, a template),
             // or looked up for a music the user did not choose just now
};
// The one rule for every place that finds or takes lyrics: true when
// fileName is a lyric file the program reads (LyricFileProblem). A file
// that exists and is not one is refused and false returned. The user hears
// of the refusal, by name and with the reason, in the tool where they chose
// the file or the music it belongs to, each time they do; a file brought back
// from a kept list (Kept) is left out without a word, in a tool where the
// user did not choose it. A missing or empty name gives false without a
// report; a folder chosen (Chosen) is refused and reported as a file that is
// none.
bool TakeLyricFile(const QString& fileName, TLyricTaking taking);
// A music list's lyric file kept from an earlier time (the settings, a
// template): a file that is there but is no lyric file the program reads is
// left out without a word and gives ""; any other name, there or not, stands
// as it is.
QString KeptLyricFile(const QString& fileName);

// Who looks: each caller's extension orders and match rules.
enum class TLyricLookup {
    Slideshow,      // ".srt" after the others at every name step; the user's lyric folders
    Wizard,         // ".srt" nowhere; the user's lyric folders
    WizardWithSrt,  // ".srt" for the music's own name only; the user's lyric folders
    MergeTool,      // never ".srt"; no further folders
    KaraokeWizard,  // ".srt" for the own name and the title; the user's lyric folders
    FlashWizard,    // ".lrc" only, at every step; the user's "歌词" folders
};

// Looks for the lyrics of musicFile. With a folder, the names are looked for
// there instead of beside the music. Within each step the extensions are tried
// in the order ".qzklok", ".ksc", ".lrc" (then ".srt" where the caller's row
// takes it):
//  1. the music's own name; 2. the title; 3. artist + " - " + title;
//  4. artist + "-" + title; 5. artist + "_" + title;
//  6. the first "*.qzklok", then "*.ksc", then "*.lrc" file of the folder whose
//     name contains the title (letter case ignored; an empty title matches none);
//  7. without a folder, and where the row says so, the same again (never with
//     ".srt") in SettingsFolder + "Lyrics/qzklok/", "Lyrics/lrc/" and "Lyrics/"
//     (for the Flash wizard "歌词/qzklok/", "歌词/lrc/" and "歌词/").
// Names taken from a tag never lead out of the folder searched. A candidate
// that is no lyric file the program reads is refused (TakeLyricFile, taken as
// taking says) and the search goes on past it; each refused file is named
// once a lookup, however many of its steps meet it. "" when nothing is found.
QString FindLyricsFile(const QString& musicFile, const QString& folder, TLyricLookup caller,
                       TLyricTaking taking = TLyricTaking::Found);

// The lyrics of a music the user has just chosen, for a place that takes one
// file before any other (the music's own name under the kind it prefers):
// first when it is a lyric file the program reads, else what FindLyricsFile
// finds beside the music and in the user's lyric folders, passing over first
// without naming it again.
QString FindLyricsFileAfter(const QString& first, const QString& musicFile, TLyricLookup caller);

// FindLyricsFile for the slideshow: lyricFile is left as passed when nothing
// is found.
void FindLyricFile(const QString& musicFile, const QString& folder, QString& lyricFile,
                   TLyricLookup caller = TLyricLookup::Slideshow);

// The karaoke wizard's lookup: FindLyricsFile with its row ("" when none).
inline QString LocateLyricsFile(const QString& musicFile, const QString& folder = QString())
{
    return FindLyricsFile(musicFile, folder, TLyricLookup::KaraokeWizard);
}
