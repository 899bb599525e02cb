#pragma once
// The album renderer's form. Created by the enhanced wizard for every video
// export (the creator sets the public fields, shows it modally and receives
// each frame through FrameSink) and by the player program to play a package
// in a window, full screen or as a screensaver.
//
// Export renders offscreen on the frozen clock into AlbumFrameBitmap; the
// export loop itself is installed by the export code through ExportLoop,
// which Timer5Timer runs once. Playing renders into the window on the
// running clock.
#include "enhanced/AlbumVideoExport.h"
#include "player/AlbumRenderer.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <future>
#include <memory>

class AudioOutput;
struct PcmAudio;
class EglOffscreenTarget;
class QLabel;
class QProgressBar;
class QScrollArea;
class QtWidgetTarget;
class QWidget;
class QFrame;

// The modal results of the form.
inline constexpr int AlbumFormOk = 1;       // frames were delivered (also after "Stop")
inline constexpr int AlbumFormCancel = 2;   // nothing was delivered
// Samples of each frame of an anti-aliased export (fewer where the driver
// offers fewer).
inline constexpr int AntiAliasSamples = 4;

// Called once per frame with the frame (valid only during the call) and its
// 1-based number.
using TVideoFrameProc = std::function<void(const Bitmap& frame, int frameNo)>;
// Called after each layer is loaded: the layer count and the 1-based number.
using TLoadProgressProc = std::function<void(int total, int current)>;

class Tqz3DAlbumForm1 : public QDialog {
    Q_OBJECT
public:
    explicit Tqz3DAlbumForm1(QWidget* owner = nullptr);
    ~Tqz3DAlbumForm1() override;

    // ---- Set by the creator before exec() ----
    QString DataFileName;              // deleted when the form closes (export)
    int ExportFrameCount = 0;
    // Frames are always rendered offscreen; in window mode the form also
    // shows each finished frame above its panel, at the frame's size.
    bool RenderInWindow = false;
    // With RenderInWindow: the form may be partly covered, so it stays
    // within the screen.
    bool ReadPixelsCapture = false;
    int FrameRate = 25;
    bool FrameRateInHundredths = false;
    bool FixedOutputSize = false;
    int FixedOutputWidth = 0;
    int FixedOutputHeight = 0;
    QString OutputFileName;
    TVideoFrameProc FrameSink;
    TLoadProgressProc LoadProgress;
    QString LyricFileName;
    bool NearestFilter = false;
    bool MemorySaving = false;
    // The wizard's "Anti-aliasing": the frames are drawn multisampled.
    bool RenderAntiAlias = false;
    // The export loop, installed by the export code; run once by Timer5Timer
    // after a successful load. Without one the form ends with AlbumFormOk.
    std::function<void(Tqz3DAlbumForm1& form)> ExportLoop;
    // Runs the export's frame loop over this form's renderer (from inside
    // ExportLoop): the loop shows its frame in Label1, its progress in PB and
    // its speed in Label3, and "Stop" ends it after the current frame.
    TAlbumExportResult RunExport(TAlbumVideoExport& loop);

    // ---- Playing (the player program) ----
    // Plays the file in the window instead of exporting: the window takes the
    // album's size (full screen when the album says so), the clock runs and
    // the music of the album plays when a sound output exists.
    bool PlayMode = false;
    // Before exec() when playing: full screen, and on top for a screensaver,
    // as the album's header says.
    void PrepareWindow(const TAlbumInfoRcd& header);
    albumdata::WriteMode DataMode = albumdata::WriteMode::Video;

    // ---- The form's controls ----
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;          // "Generating video..."
    QLabel* Label2 = nullptr;          // "Stop"
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;          // "Minimize"
    QProgressBar* PB = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QWidget* Pb1 = nullptr;
    // In Pb1 while exporting in window mode: the last frame written.
    QLabel* FrameView = nullptr;
    QTimer Timer1, Timer2, Timer5;

    // The frame of the export, 24-bit, the output size.
    Bitmap AlbumFrameBitmap;
    TAlbumRenderer Renderer;
    // The offscreen target of the export (null while playing).
    EglOffscreenTarget* ExportTarget() { return exportTarget_.get(); }
    // Tag of Label2: 1 once "Stop" was clicked.
    int StopTag = 0;
    // Set by "Minimize": the form stays on top until the pointer comes back.
    bool Minimized = false;
    // The 64 x 64 icon shown in the corner of a full-screen album under the
    // pointer: a close cross on a dark translucent tile, 32 bits.
    static Bitmap CornerIconBitmap();
    // The question asked when the export is to be closed while it runs.
    static const char* const StopExportQuestion;

public slots:
    void FormShow();
    void Timer5Timer();
    void Timer2Timer();
    void Label2Click();
    void Label4Click();
    // Esc, and in screensaver mode any key, ends playback.
    void FormKeyDown(int key);
    // Screensaver mode: any click ends; a full-screen album closes on a click
    // in a 64 x 64 corner.
    void FormMouseDown(int x, int y);
    void FormMouseMove(int x, int y);
    // Keeps "Minimize" at the right edge of the panel and the bar across it;
    // the frame line takes the room left of the speed.
    void FormResize();
    // Window mode of an export: the form grows to show frames of width x
    // height above its panel (within the screen) and FrameView shows each.
    void ShowFramesInWindow(int width, int height);

public:
    // The screensaver may end: there is no system password component here, so
    // the check passes.
    static bool VerifyScreenSaverPassword(QWidget* window);
    // Asks the album's password; true when it matches (a wrong one is reported).
    static bool AskAlbumPassword(QWidget* owner, const TAlbumRenderer& album);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartPlaying();
    void MakeWindowTarget();
    void FormClose();
    void EndScreenSaver();
    // The next song of the album's music list, decoded (Pcm null when the
    // music has ended or the album has none).
    TAlbumSong NextSong();
    // The song through the sound output, when there is one; on the album's
    // clock either way (its lyrics show and the next song follows it); then
    // the song after it is decoded meanwhile.
    void PlaySong(TAlbumSong song);
    // At the end of the song: the next one, or the album closes when its
    // music has ended and it exits after its music. True when it closed.
    bool FollowMusic();
    // A sound layer's sound, when there is a sound output.
    void PlaySound(const QString& soundFile);
    // Makes the window topmost or not without hiding it.
    void SetTopmost(bool topmost);

    // The frame line as the export gave it (Label1 may show it shortened).
    QString frameLine_;
    std::unique_ptr<EglOffscreenTarget> exportTarget_;
    std::unique_ptr<AudioOutput> audio_;
    std::unique_ptr<AudioOutput> sound_;
    // The order of the songs; the worker that decodes the next song uses it
    // until its result is taken.
    std::unique_ptr<TMusicOrder> musicOrder_;
    std::future<TAlbumSong> nextSong_;
    QtWidgetTarget* windowTarget_ = nullptr;
    bool shown_ = false;
    bool closed_ = false;
    bool exporting_ = false;
    bool cancelled_ = false;   // closed (Esc) before the export loop started
    bool askingToStop_ = false;
    int tag_ = 0;   // 1000: the data file could not be loaded
};

// The player's word on a scene the album plays without: a line on stderr.
void ReportSceneLeftOut(const QString& text);

