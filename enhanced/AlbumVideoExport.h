#pragma once
// The frame loop of an enhanced video export: the album is played on a frozen
// clock, one frame per step, and every frame goes to the export's frame sink.
// Frame i (from 0) shows the album at Trunc(i x 1000 / rate + 0.5) ms, or
// Trunc(i x 100,000 / rate + 0.5) when the rate is in hundredths (29.97 as
// 2997), less the time the start animation took. The drive of the output is
// checked for free space every 300 frames (never in the last 50); a user who
// does not go on ends the loop there, as Stop does.
//
// Unlike a loop that swallows every error, a frame that cannot be rendered or
// written ends the export and is reported: a video with a hole or a frozen
// picture in it would otherwise pass as finished.
//
// Plain values and callbacks: the album renderer (or a test's own source)
// supplies the frames; the wizard's frame sink takes them.
#include "platform/Bitmap.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Supplies the frames of an album data file.
class TAlbumFrameSource {
public:
    virtual ~TAlbumFrameSource() = default;
    // Loads the album data file; false with ErrorText when it cannot be played.
    virtual bool Load(const QString& dataFile) = 0;
    // The album time at which the start animation ended (ms).
    virtual int StartOffsetMs() const { return 0; }
    // Renders the album at the frozen time ms into frame (24 bits, top row
    // first) and reads it back; false with ErrorText.
    virtual bool RenderFrame(int frozenMs, Bitmap& frame) = 0;
    // Releases the engine and the source's temporary files.
    virtual void Close() {}
    QString ErrorText;
    // What the frames had to leave out (a scene that could not be loaded),
    // one text each, naming the file and the reason.
    QStringList LeftOut;
};

// Whether the free space is checked after frame i (0-based) of total.
bool ExportDiskCheckDue(int i, int total);
// "FPS:" + speed "0.#" + ",Still:" + h:m:s of the seconds left.
QString ExportSpeedText(double framesPerSecond, int secondsLeft);
// The question asked when the output's drive runs short.
QString ExportDiskQuestion(std::int64_t freeBytes);

enum class TAlbumExportResult {
    Ok,      // the loop ran to its end or was stopped: every frame delivered is valid
    Cancel,  // the data file could not be loaded: no frame was delivered
    Failed,  // a frame could not be rendered or written: ErrorText tells why
};

extern const char* const AlbumLoadErrorText;  // "Electronic album loading error!"

// The album data writer leaves the file without a trailer; the video export
// appends one (album data at offset 0, the file's length) before the renderer
// opens it. False with errorText when the file cannot be extended.
bool AppendAlbumDataTrailer(const QString& fileName, QString* errorText = nullptr);

class TAlbumVideoExport {
public:
    QString DataFileName;     // deleted when the loop ends, whatever the result
    QString OutputFileName;   // only its drive is used, for the free-space check
    int ExportFrameCount = 0;
    int FrameRate = 25;
    bool FrameRateInHundredths = false;

    // Receives frame frameNo (from 1); false with errorText stops the export.
    std::function<bool(const Bitmap& frame, int frameNo, QString& errorText)> FrameSink;
    // Free bytes on the drive of a path; the drive's own by default.
    std::function<std::int64_t(const QString& path)> FreeBytes;
    // The least free space accepted without asking; the setting by default.
    std::int64_t MinFreeBytes = -1;
    // Asks whether to go on (Yes: true); without it the loop goes on.
    std::function<bool(const QString& question)> AskContinue;
    std::function<void(const QString& text)> OnStatus;            // "Generating video(n/N)..."
    std::function<void(int position, int maximum)> OnProgress;
    std::function<void(const QString& text)> OnSpeed;             // the speed label

    // "Stop": the loop ends after the current frame.
    void Stop() { StopRequested = true; }
    bool StopRequested = false;

    TAlbumExportResult Run(TAlbumFrameSource& source);

    int FramesDelivered = 0;
    QString ErrorText;
    // The source's LeftOut when the loop ended.
    QStringList LeftOut;
};
