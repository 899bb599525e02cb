// The frame loop of an enhanced video export.
#include "enhanced/AlbumVideoExport.h"

#include "album/AppState.h"
#include "enhanced/AlbumDataReader.h"
#include "album/Settings.h"
#include "gl/PlayClock.h"
#include "platform/DelphiMath.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <exception>

const char* const AlbumLoadErrorText = "Electronic album loading error!";

// The stored length covers the trailer itself: the size before the append plus TrailerSize.
// Nothing checks for a trailer already present, so each call adds another; call it once per data
// file.
bool AppendAlbumDataTrailer(const QString& fileName, QString* errorText)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    // Added up in 64 bits because the trailer's length field holds only 32: a sum above UINT32_MAX
    // is refused here, before anything is written, instead of wrapping in the cast below.
    const qint64 length = file.size() + qint64(albumdata::TrailerSize);
    if (length > qint64(UINT32_MAX)) {
        if (errorText)
            *errorText = QStringLiteral("the album data file is too large");
        return false;
    }
    albumdata::Trailer trailer;
    trailer.HeaderOffset = 0;
    trailer.FileLength = static_cast<std::uint32_t>(length);
    // The flush makes a full disk show up here, where it can be reported; the file's destructor
    // would write the buffered bytes without telling anyone.
    if (file.write(reinterpret_cast<const char*>(&trailer), sizeof trailer) != qint64(sizeof trailer) || !file.flush()) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    return true;
}

bool ExportDiskCheckDue(int i, int total)
{
    // With 1000 frames the check falls after i = 0, 300, 600 and 900. With 650 it falls after 0
    // and 300 only, as 601 is not below 600. An export of 51 frames or fewer is not checked at
    // all.
    return i % 300 == 0 && i + 1 < total - 50;
}

QString ExportSpeedText(double framesPerSecond, int secondsLeft)
{
    // A negative estimate shows as 0:0:0. The parts are not padded: 25.0 frames per second and
    // 3725 seconds give "FPS:25,Still:1:2:5".
    const int r = std::max(0, secondsLeft);
    QString speed = QString::number(framesPerSecond, 'f', 1);
    if (speed.endsWith(QLatin1String(".0")))
        speed.chop(2);
    return QStringLiteral("FPS:") + speed + QStringLiteral(",Still:") + QString::number(r / 3600)
           + QStringLiteral(":") + QString::number((r % 3600) / 60) + QStringLiteral(":")
           + QString::number(r % 60);
}

QString ExportDiskQuestion(std::int64_t freeBytes)
{
    return QStringLiteral("Free disk space to save photo album video, now only: ") + FormatByteSize(freeBytes)
           + QStringLiteral(",Do you continue to generate videos?") + QStringLiteral("\r\n\r\n")
           + QStringLiteral("We recommend that you delete some unneeded files on the disc, free up some disk space, "
                            "and then \"Yes\" to continue.");
}

namespace {

// The data file goes and the source is released however the loop ends.
struct LoopEnd {
    TAlbumFrameSource& source;
    const QString& dataFile;
    QStringList& leftOut;
    ~LoopEnd()
    {
        // Copied before Close, so that the list does not depend on what Close does to the source.
        leftOut = source.LeftOut;
        // This runs in a destructor, where an escaping exception would end the program. The data
        // file is removed after Close, once the source has had its chance to let go of it.
        try {
            source.Close();
        } catch (...) {
        }
        if (!dataFile.isEmpty())
            QFile::remove(dataFile);
    }
};

} // namespace

TAlbumExportResult TAlbumVideoExport::Run(TAlbumFrameSource& source)
{
    FramesDelivered = 0;
    ErrorText.clear();
    LeftOut.clear();
    // Set up before Load, so that a failed load also closes the source and deletes the data file.
    LoopEnd end{source, DataFileName, LeftOut};

    bool loaded = false;
    try {
        loaded = source.Load(DataFileName);
    } catch (const std::exception& e) {
        // The reason stays in the source's ErrorText; the export's own ErrorText gets the fixed
        // loading text.
        source.ErrorText = QString::fromLocal8Bit(e.what());
    }
    if (!loaded) {
        ErrorText = QString::fromLatin1(AlbumLoadErrorText);
        return TAlbumExportResult::Cancel;
    }
    // Run does not clear the flag, so a Stop made before or during the load ends here with Ok and
    // FramesDelivered at 0.
    if (StopRequested)
        return TAlbumExportResult::Ok;

    const int total = std::max(0, ExportFrameCount);
    const int startOffset = source.StartOffsetMs();
    // Only a negative MinFreeBytes selects the setting; 0 is a real limit, under which the
    // question is never asked.
    const std::int64_t minFree = MinFreeBytes >= 0 ? MinFreeBytes : MinDiskFreeBytes;
    if (OnProgress)
        OnProgress(0, total);
    QElapsedTimer clock;
    clock.start();
    Bitmap frame;
    for (int i = 0; i < total; ++i) {
        if (OnStatus)
            OnStatus(QStringLiteral("Generating video(%1/%2)...").arg(i + 1).arg(total));
        // At 25 frames per second and an offset of 500 ms, frame 13 is shown at 520 - 500 = 20 ms,
        // and frame 0 at -500 ms.
        const int frozenMs = TqzPlayClock::ExportFrameMs(i, FrameRate, FrameRateInHundredths) - startOffset;
        QString error;
        bool ok = false;
        try {
            ok = source.RenderFrame(frozenMs, frame);
            if (!ok)
                error = source.ErrorText;
            else if (FrameSink)
                ok = FrameSink(frame, i + 1, error);
        } catch (const std::exception& e) {
            ok = false;
            error = QString::fromLocal8Bit(e.what());
        }
        if (!ok) {
            ErrorText = QStringLiteral("Frame %1 of the video could not be made: ").arg(i + 1)
                        + (error.isEmpty() ? QStringLiteral("unknown error") : error);
            return TAlbumExportResult::Failed;
        }
        // Counted before the disk check and the stop test, so that a stopped export includes the
        // frame just delivered.
        FramesDelivered = i + 1;
        if (ExportDiskCheckDue(i, total) && !OutputFileName.isEmpty()) {
            const std::int64_t freeBytes = FreeBytes ? FreeBytes(OutputFileName) : GetPathDiskFree(OutputFileName);
            // A negative figure for the free space skips the question and the loop goes on.
            if (freeBytes >= 0 && freeBytes < minFree && AskContinue && !AskContinue(ExportDiskQuestion(freeBytes)))
                StopRequested = true;
        }
        // Leaving here skips OnProgress for this frame and still returns Ok; FramesDelivered tells
        // how far the export came.
        if (StopRequested)
            break;
        if (OnProgress)
            OnProgress(i + 1, total);
        if (i > 0 && i % 300 == 0) {
            // At least 1 ms is assumed, which keeps the division defined. For i = 300 after 10 s
            // the speed is 30; with 1000 frames in total, 699 / 30 rounds to 23 and the label
            // shows 24 seconds.
            const double seconds = std::max<qint64>(1, clock.elapsed()) / 1000.0;
            const double speed = i / seconds;
            const int left = static_cast<int>(DelphiRound((total - i - 1) / speed)) + 1;
            if (OnSpeed)
                OnSpeed(ExportSpeedText(speed, left));
            // A third of the rounded speed, but at least 1: 30 frames per second give 10, and 2
            // give 1.
            MessagePumpInterval = std::max(1, static_cast<int>(DelphiRound(speed)) / 3);
        }
    }
    return TAlbumExportResult::Ok;
}
