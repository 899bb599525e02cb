#pragma once
// The engines of the sound tools: measuring music, writing an output beside
// its target before it replaces it, joining MP3 files frame-wise and WAV files
// in one pass, and the lyrics written beside a joined file.
//
// Nothing here touches a widget. Long work reports progress through a
// callback and ends early when the stop flag is set; failures come back as
// false with a text for the user.
#include "media/LyricFiles.h"
#include "platform/OutputStop.h"
#include "platform/ToolSource.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

struct TqzKLOKRcd;
class TOutputGroup;

// Progress of a long run: done of total (any unit).
using TToolProgress = std::function<void(qint64 done, qint64 total)>;

// "mm:ss.zzz": minutes with at least two digits, two-digit seconds, and the
// milliseconds padded to three digits except that 0 stays "0"
// (65,005 ms gives "01:05.005", 65,000 ms "01:05.0"); "00:00.0" for a
// negative time.
void FormatPlayTime(int ms, QString& text);

// Removes the runner's callbacks (a form that installed them is closing).
void ClearFFmpegCallbacks();

// The length of a music file in ms through the audio player (an MP3 is tried
// as a stream first); defaultMs when it cannot be opened.
int MeasureMusicLength(const QString& fileName, int defaultMs = 0);

// Writes target anew with source's bytes after its ID3v2 tag (skip = tag size
// + 10, or 2,103 when that exceeds 60,000). Nothing is written when source
// has no such tag. False when nothing was written.
bool CopyWithoutId3v2(const QString& source, const QString& target);

// Writes the files that go beside an output (its lyrics) into parts of the
// output's group (TOutputGroup::Add), once the output itself is written and
// before anything takes its name; false with errorText (naming the file)
// when one cannot be written.
using TFilesBeside = std::function<bool(TOutputGroup& group, QString& errorText)>;

// Runs make with a side file of target (TBesideFile), then besides (when
// given); when both succeed and stop, asked last, has not stopped the work,
// target and the files beside it take their names together (TOutputGroup),
// otherwise every side file is removed and every file stays as it was. A
// side file that cannot be made or put in place is named in errorText as
// target (or the file beside it), with the reason; make reports its own
// failures; a stop gives "Stopped.".
bool WriteThroughSideFile(const QString& target, const std::function<bool(const QString& side)>& make,
                          const TOutputStop& stop, QString& errorText, const TFilesBeside& besides = {});

// True when output names one of the files (the same file, however spelt).
bool IsOneOfFiles(const QString& output, const QStringList& files);

// The one test of a music: a music is a file the sound reader opens. Why
// file is none; "" when it is one: it cannot be opened (a folder, no such
// file: the system's reason), holds no sound by its content, or holds none
// the decoder reads (the decoder's reason). Every music box, page check and
// Generate of the program asks here, and the sound tools of their sources.
QString SoundSourceProblem(const QString& file);
inline bool IsMusicFile(const QString& file)
{
    return SoundSourceProblem(file).isEmpty();
}
// A form's refusal of file as a music, in the form's own words; none when
// file is a music, or when no file is named (the form says so in its own
// words alone).
TSourceRefusal MusicRefusal(const QString& text, const QString& file);
// Why a sound file just written would not play: "" when the decoder reads at
// least one sample from it, else the decoder's reason.
QString WrittenSoundProblem(const QString& file);
// The first of files that JoinMp3Files would refuse to join, with its text;
// none when they can be joined. Reads every file.
TSourceRefusal Mp3JoinRefusal(const QStringList& files);
// The first of files that JoinWaveFiles would refuse as no WAV file, with
// its text; none when all are WAV files.
TSourceRefusal WaveJoinRefusal(const QStringList& files);


// One piece of a joined file, for the lyrics written beside it.
struct TLyricPiece {
    qint64 StartMs = 0;   // where the piece begins in the joined file
    QString MusicFile;    // its name stands in for missing lyrics
    QString LyricFile;    // "" or a file that may not exist
};

// The LRC file written beside a joined output: its name with ".lrc".
QString JoinedLrcFile(const QString& output);

// The LRC lines of joined pieces: "[ti:" + the title + "]", empty "[ar:]" and
// "[al:]", "[by:" + byText + "]", then per piece a heading entry at its start
// ("artist - title" of its lyrics, LrcHeading, or the music's bare name
// without lyrics)
// and its entries shifted by the start and the lyrics' offset. Karaoke lyrics
// (".ksc", ".qzklok") are read through their LRC form.
bool WriteJoinedLrc(const std::vector<TLyricPiece>& pieces, const QString& lrcFile, const QString& title,
                    const QString& byText, QString& errorText);
// The karaoke lines of joined pieces, shifted alike, as a ".qzklok" file;
// pieces without lyrics add nothing.
bool WriteJoinedKlok(const std::vector<TLyricPiece>& pieces, const QString& klokFile, const QString& title,
                     QString& errorText);

// Joins MP3 files of one format (layer, sample rate, channel count: a file
// that differs from the first is refused, naming what differs; for layers I
// and II also the bit rate, since nothing in such a stream tells players its
// length) into one stream in output: the frames of sound of each file,
// without its tags, its own Xing/Info frame and any damage between frames,
// behind one Xing/Info frame of ours that gives the frame and byte counts of
// exactly what follows it (layer III). A single file is copied as it stands. Every file is read before output is touched; output may not be
// one of them; output is written beside and replaces the old file only when
// complete, and a stop leaves it as it was. Reports bytes read, the files'
// bytes counting twice (finding the frames, copying them). startsMs
// (when given) gets where each file's sound begins in the output, counted
// from the frames before it as a decoder gives them, before besides (when
// given) writes the files that take their names with the output.
bool JoinMp3Files(const QStringList& files, const QString& output, const TToolProgress& progress,
                  const std::atomic<bool>* stop, QString& errorText, std::vector<qint64>* startsMs = nullptr,
                  const TFilesBeside& besides = {});

// Joins WAV files one after the other into output, in the format of the first
// file (files of another format are converted to it first). The bytes are
// those of joining them two by two, written in one pass. Every file is checked
// before output is touched; output may not be one of them and replaces the
// old file only when complete, and a stop, asked last, leaves it as it was.
// Reports frames done.
bool JoinWaveFiles(const QStringList& files, const QString& output, const TToolProgress& progress,
                   const std::atomic<bool>* stop, QString& errorText);

// Progress of a join: the piece being decoded (from 0) and its bytes done of
// total.
using TPieceProgress = std::function<void(int piece, qint64 done, qint64 total)>;

// Decodes the sound files (MP3 and WAV by us, other kinds through the FFmpeg
// libraries) one after the other into one 16-bit WAV file at sampleRate and
// channels, in one pass; lengthsMs gets what each piece added. Stops with
// "Merge music file: " + the piece + " Failed! " at the first piece that gives
// no sound, and with the output's own failure (naming it and the reason) when
// it cannot take the sound; output is written beside and replaced only when
// complete. Touches
// no state of the program, so it may run on any thread.
bool JoinSoundFiles(const QStringList& files, const QString& output, int sampleRate, int channels,
                    std::vector<qint64>& lengthsMs, const std::atomic<bool>* stop, QString& errorText,
                    const TPieceProgress& progress = {});
// Takes sound in order, as blocks of 16-bit interleaved samples; false with
// errorText stops the work.
using TPcmSink = std::function<bool(const char* data, int bytes, QString& errorText)>;
// The same decoding, handing the joined sound to sink instead of a file.
bool JoinSoundFiles(const QStringList& files, const TPcmSink& sink, int sampleRate, int channels,
                    std::vector<qint64>& lengthsMs, const std::atomic<bool>* stop, QString& errorText,
                    const TPieceProgress& progress = {});
