#pragma once
// Whether a file holds sound, told by its first bytes and never by its name:
// a text file called "song.wav" is no sound. Every place where the user adds
// music or sound asks here before it takes a file.
#include <QString>
#include <QStringList>

class QWidget;

enum class SoundContent {
    None,       // nothing the program reads as sound
    Wave,       // RIFF WAVE (or RF64)
    MpegAudio,  // MPEG audio frames (MP1, MP2, MP3), after an ID3v2 tag or not
    Adts,       // AAC in ADTS frames
    Midi,       // a Standard MIDI File or RIFF RMID
    Asf,        // ASF: WMA, WMV
    MpegStream, // an MPEG program or video stream (".mpg", ".mpeg")
    Ogg,
    Flac,
    Mp4,        // ISO media: M4A, MP4, MOV
    Aiff,
};

// Reads at most the first 64 KiB of the file. A file that cannot be read is None.
SoundContent SoundContentOf(const QString& fileName);
inline bool IsSoundFile(const QString& fileName)
{
    return SoundContentOf(fileName) != SoundContent::None;
}

// The files of the list that hold sound, in their order. The others are named
// in one warning over owner ("… not a sound file …"), in Chinese for the
// Chinese forms; nothing is shown when every file is sound.
QStringList KeepSoundFiles(QWidget* owner, const QStringList& files, bool chinese = false);
// The files of the list that are WAV files by their content (RIFF WAVE), for
// the tools that join WAV files alone; the others are named the same way, in
// Chinese.
QStringList KeepWaveFiles(QWidget* owner, const QStringList& files);
