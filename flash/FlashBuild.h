#pragma once
// The movie build: the wizard's settings handed to a movie writer in a fixed
// order (movie, loading animation, caption, opening, background, music,
// embellishments, photos), the movie written, and a web page put beside it.
// Failures are shown as the wizard's error boxes (platform/MessageBox.h);
// some stop the build, others are reported and the build goes on.
#include "flash/FlashWizardModel.h"
#include "flash/FlashWriter.h"
#include "platform/OutputStop.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class TPhotoFitter;

// What the build shows while it runs.
struct TFlashBuildUi {
    QWidget* Owner = nullptr;                                 // owner of the message boxes
    std::function<void(const QString& text)> Status;           // the status label
    std::function<void(int max, int position)> Progress;       // the progress bar
    std::function<void()> ProcessMessages;                     // keeps the window alive
    // Asked just before the movie and its page take their names: a stop
    // then leaves the older files as they were, and nothing is said.
    TOutputStop Stop;
};

// One photo row's times: display time (leading whole seconds x 1000) and the
// show and hide effect times (round(1000 x the number before " 秒"), 1500 when
// there is none or it is no number). A time that reads only " 秒" is
// rewritten as "1.5 秒" in the row first.
struct TFlashPhotoTimes {
    int DisplayMs = 0;
    int ShowEffectMs = 0;
    int HideEffectMs = 0;
    qint64 TotalMs() const { return qint64(DisplayMs) + ShowEffectMs + HideEffectMs; }
};
TFlashPhotoTimes FlashPhotoRowTimes(TFlashListRow& row);
// Milliseconds of an effect time text ("1.5 秒"): see above.
int FlashEffectTimeMs(const QString& text);
// What an effect time's box holds once the user leaves it: its text when the
// part before " 秒" reads as seconds, else "1.5 秒", the time the movie takes
// for it, so that a row never shows a time other than the one it counts.
QString FinishedFlashEffectTime(const QString& boxText);

// Album photo index fitted to the photo area (enlarged too when CheckBox19 is
// set), cut out by its mask from the mask list when the mask file exists, as
// a one-frame bmpex. False (stream empty) when the photo cannot be decoded.
bool GetPhotoBmpEx(const TFlashWizardModel& model, int index, QByteArray& stream);

// The web page that shows the movie: eight lines (CR LF) in UTF-8, declared
// as such, of size width x height; the movie's file name HTML-escaped in the
// title and percent-encoded where it is a link; the plug-in links are bare
// paths unless pluginHost names a host to put before them.
QByteArray FlashWebPage(const QString& movieFileName, int width, int height, const QString& pluginHost);
// The page written beside movieFile: its name with ".html".
QString FlashPageFile(const QString& movieFile);

class TFlashBuild {
public:
    TFlashBuild(TFlashWizardModel& model, TFlashWriter& writer, TFlashBuildUi ui = {});
    ~TFlashBuild();

    // Builds the movie into fileName (".swf") and writes the page beside it,
    // both beside their names first; they take their names together, unless
    // the ui's stop says otherwise, and the page is opened with the desktop.
    // True when the movie and its page were written; a page that cannot be
    // written is reported, and then neither takes its name.
    // The writer is released (FreeFlashObj) on every path. False at once,
    // without a call to any writer, while another build is running.
    bool MakeFlash(const QString& fileName);

    // Embellishments left out of the last build (their row captions): album
    // photos and files that no longer exist.
    QStringList LeftOut;
    // The page written by the last successful build ("" when none).
    QString WebPageFile;
    // Opens the page; tests replace it. Default: the desktop's handler.
    std::function<bool(const QString& fileName)> OpenPage;

private:
    // Builds the movie fileName, writing it into the file into.
    bool Build(const QString& fileName, const QString& into);
    // A step's failure: as the movie's write failure, naming the movie and
    // the system's reason, when the writer could not write the movie's data
    // (the build then stops: Stopped); otherwise as the step's own error.
    void Error(const QString& text);
    bool Stopped() const { return writeFailed_; }
    void Status(const QString& text);
    void Progress(int max, int position);
    void ProcessMessages();
    // Sends photo row (reporting a failure) and gives its length in ms.
    qint64 SendPhoto(int row);
    // The page of movieFile, into part.
    bool WritePage(const QString& movieFile, const QString& part, QString& errorText);

    TFlashWizardModel& model_;
    TFlashWriter& writer_;
    TFlashBuildUi ui_;
    // Fits the next photos while the writer takes one; only while photos are sent.
    std::unique_ptr<TPhotoFitter> fitter_;
    QString movieFile_;
    bool writeFailed_ = false;
};
