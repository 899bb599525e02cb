#pragma once
// Merging music files of any kind into one MP3 or WAV file: every piece is
// decoded to PCM at the output's rate, the pieces are joined in one pass, and
// an MP3 output is encoded once from the join by LAME on a thread of its own
// while the pieces are decoded; beside the result one LRC and
// one karaoke file hold the lyrics of all pieces, each shifted to where its
// piece begins. JoinSound touches no state of the program, so a form runs it
// on a thread of its own.
#include "media/SoundTools.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TOutputGroup;

// A quality preset of the merge dialog.
struct TMergeQuality {
    int Mp3BitRate;
    int Mp3SampleRate;
    int WavBitRate;
    int WavSampleRate;
};
// The presets in the order of their tags (0 "Highest quality" … 5 "Lowest quality").
const TMergeQuality& MergeQuality(int tag);

class TMusicMerge {
public:
    // The most pieces one merge takes.
    static constexpr int MaxPieces = 2001;

    QStringList Files;        // the pieces in order
    QStringList LyricFiles;   // one per piece, "" for none
    QString Output;
    bool OutputMp3 = true;
    TMergeQuality Quality = MergeQuality(1);
    // Called as each piece is decoded (on the thread that runs JoinSound).
    TPieceProgress OnProgress;
    const std::atomic<bool>* Stop = nullptr;

    // Writes Output and, beside it, the ".lrc" and ".qzklok" files with
    // each piece's lyrics shifted to where it begins, and sets Pieces: all
    // of them are written beside their names first, then take them together
    // unless Stop, asked last, stopped the merge. False with ErrorText; then
    // Output and the files beside it stay as they were.
    bool JoinSound();
    // The files JoinSound writes beside output.
    static QStringList LyricFilesOf(const QString& output);
    QString ErrorText;
    // Where each piece begins in the output (after JoinSound).
    std::vector<TLyricPiece> Pieces;

private:
    // The lyric files, as parts of group.
    bool WriteLyrics(TOutputGroup& group);
};
