#pragma once
// Finding the lyric file that belongs to a music file: beside the music under
// its own name, under its tag's title or "artist - title", or in the user's
// lyric folders.
#include <QString>

// The file of the same name with another extension (ext with its dot).
QString ChangeFileExt(const QString& fileName, const QString& ext);

// The title and artist of an MP3's ID3v1 tag (the last 128 bytes, "TAG"), each
// up to its first zero byte and without trailing blanks. Without a tag the
// title is the file's own name without its extension and the artist is empty.
void ReadMp3TitleArtist(const QString& musicFile, QString& title, QString& artist);

// Looks for the lyrics of musicFile. With a folder, the names are looked for
// there instead of beside the music. Extensions are tried in the order
// ".qzklok", ".ksc", ".lrc", ".srt" within each step:
//  1. the music's own name; 2. the title; 3. artist + " - " + title;
//  4. artist + "-" + title; 5. artist + "_" + title;
//  6. the first "*.qzklok", then "*.ksc", then "*.lrc" file of the folder whose
//     name contains the title (letter case ignored; an empty title matches none);
//  7. without a folder, the same again in SettingsFolder + "Lyrics/qzklok/",
//     "Lyrics/lrc/" and "Lyrics/".
// lyricFile is left as passed when nothing is found.
void FindLyricFile(const QString& musicFile, const QString& folder, QString& lyricFile);
