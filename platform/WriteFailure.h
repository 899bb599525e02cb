#pragma once
// How an output that cannot be written is reported: every tool and generator
// names the file the user chose and the system's reason, after its own text.
#include "platform/OutputStop.h"

#include <QSaveFile>
#include <QString>

class QWidget;

// Every output the user names and the program writes, one entry each. A
// writer tells the user of a failed write through ShowWriteFailure under its
// own entry, and the test of write failures drives every entry into a place
// that cannot be written: an output cannot be added without its entry here
// and its row there.
enum class TWriter {
    Album,                 // Save, Save As
    PhotoFile,             // the selected photo saved to a file
    PhotoFolder,           // photos output to a folder
    SlideshowExe,
    SlideshowScreensaver,
    SlideshowAvi,
    SlideshowVcd,
    SlideshowSvcd,
    SlideshowDvd,
    SlideshowMpg,
    SlideshowMp4,
    SlideshowWmv,
    SlideshowFlv,
    Slideshow3gp,
    TransitionSet,         // the slideshow wizard's transitions saved
    PanZoomAvi,
    EnhancedExe,
    EnhancedScreensaver,
    EnhancedTemplate,
    EnhancedVcd,
    EnhancedSvcd,
    EnhancedDvd,
    Enhanced3gp,
    EnhancedMp4,
    EnhancedWmv,
    EnhancedMpg,
    EnhancedMov,
    EnhancedAvi,
    SceneCombination,      // the custom scene combination
    EmbellishmentStates,   // an embellishment's key states saved
    FlashMovie,
    FlashTemplate,
    WebAlbum,
    Book,
    Jigsaw,
    SpotGame,
    MusicMergeWav,
    MusicMergeMp3,
    MusicCut,
    Mp3Join,
    WavJoin,
    SoundMixWav,
    SoundMixMp3,
    MusicFormat,           // music file format conversion
    SoundRecording,        // the recorder's file in the temporary folder
    Mp3ToWav,
    LyricFile,             // the LRC lyrics editor
    KaraokeFile,           // the karaoke lyrics editor
    KaraokeToLrc,
    EasyKaraoke,
    ClipCutMp4,
    ClipCutAvi,
    VideoCompress,
    GifToQzv,
    VideoToQzv,
    Count
};

// The one way a writer's failure reaches the user: an error box over owner
// with text, from writer. For a file that could not be written the text is a
// WriteFailureText, naming the file and the system's reason.
void ShowWriteFailure(QWidget* owner, TWriter writer, const QString& text);

// The system's words for an error number (errno): "Not a directory".
QString SystemReason(int error);
// The reason a file device gives for its last failure; "" when it has none.
QString DeviceReason(const QFileDevice& device);

// "Cannot write the file FILE: REASON", or "Cannot write the file FILE" when
// the reason is unknown.
QString CannotWriteText(const QString& fileName, const QString& reason);

// A tool's own failure text followed, on a line of its own, by what it lacks
// of the file and the reason: the whole CannotWriteText line, only the reason
// when the text names the file already, nothing when it holds both. The
// reason may be an engine's whole sentence naming the file; it is then added
// as it stands. An empty text gives that line alone.
QString WriteFailureText(const QString& text, const QString& fileName, const QString& reason);

class QByteArray;
// Writes bytes as the whole of fileName, beside it first so that a failure
// leaves an older file whole; false with errorText (CannotWriteText) when it
// cannot.
bool SaveWholeFile(const QString& fileName, const QByteArray& bytes, QString& errorText);

// A file device whose every write reaches the system at once and goes on
// after a short write, so that the system's refusal (a full disk) fails that
// write with its reason (DeviceReason). A buffered device takes the last bytes
// into its buffer and loses the refusal when it empties it: a QSaveFile then
// renames the cut file over the older one.
template <class File>
class TWholeWritesFile : public File {
public:
    using File::File;
    using File::open;
    bool open(QIODevice::OpenMode mode) override { return File::open(mode | QIODevice::Unbuffered); }
    // A file written beside its name takes it here, unless stop, asked
    // first, says the output was stopped: then it is dropped and the older
    // file stays (false).
    bool commit(const TOutputStop& stop)
    {
        if (stop.Stopped())
            File::cancelWriting();
        if (!File::commit())
            return false;
        if (OutputNamedWatch)
            OutputNamedWatch(File::fileName());
        return true;
    }

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            // The system took part of it: the next write tells why it stopped.
            const qint64 written = File::writeData(data + done, size - done);
            if (written < 0)
                return -1;
            if (written == 0)
                break;
            done += written;
        }
        return done;
    }
};

// A file written beside its name and renamed over it by commit(stop) once
// whole; a write the system refuses midway fails, and commit then keeps the
// older file.
using TOutputFile = TWholeWritesFile<QSaveFile>;
