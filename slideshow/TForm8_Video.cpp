// The slideshow wizard's video outputs: the format menu of Generate video,
// the frame count and length line, and the AVI, VCD, SVCD, DVD, 3GP, MP4,
// custom MPG, WMV and FLV outputs with their sound.
#include "slideshow/TForm8.h"

#include "album/AlbumModel.h"
#include "dialogs/TForm18.h"
#include "media/AviCompressorDialog.h"
#include "slideshow/AviSoundtrack.h"
#include "media/FFmpegRunner.h"
#include "media/TempFiles.h"
#include "media/VideoOutcome.h"
#include "platform/WizardRules.h"
#include "platform/DialogWork.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/OutputFileMode.h"
#include "platform/OutputName.h"
#include "slideshow/PhotoTextOverlay.h"
#include "album/Settings.h"
#include "platform/WriteFailure.h"
#include "slideshow/SlideshowAvi.h"
#include "slideshow/SlideshowClips.h"
#include "slideshow/SlideshowMpeg.h"
#include "slideshow/TransitionRenderer.h"
#include "media/SoundTools.h"
#include "platform/BesideFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <climits>

namespace {

// The transition lengths of the hidden length list, in its order.
constexpr double TransitionLengths[] = {0, 0.2, 0.4, 0.8, 1, 2, 4};

// The length of this list is also a state test: ComboBox1Click compares the box's count with it to
// learn whether the PCM rates are appended. These 13 rates must therefore stay at the front of the
// box, with the 7 PCM ones behind them.
const QStringList BitRates = {
    QStringLiteral("32 kbps"),  QStringLiteral("48 kbps"),  QStringLiteral("56 kbps"),  QStringLiteral("64 kbps"),
    QStringLiteral("80 kbps"),  QStringLiteral("96 kbps"),  QStringLiteral("112 kbps"), QStringLiteral("128 kbps"),
    QStringLiteral("160 kbps"), QStringLiteral("192 kbps"), QStringLiteral("224 kbps"), QStringLiteral("256 kbps"),
    QStringLiteral("320 kbps")};
const QStringList PcmBitRates = {QStringLiteral("384 kbps"),  QStringLiteral("512 kbps"),  QStringLiteral("705 kbps"),
                                 QStringLiteral("768 kbps"),  QStringLiteral("1024 kbps"), QStringLiteral("1411 kbps"),
                                 QStringLiteral("1536 kbps")};

// Frame counts and lengths are kept in 64 bits, while the Qt widgets and several helpers take int.
// Clamping holds a huge value at the end of the int range instead of letting it wrap to a negative
// one.
int ClampInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

// A colour of a colour box as red, green and blue (system colours resolved).
TColor ResolvedColor(const TColorBox* box)
{
    // The mask keeps the three colour bytes and clears the top one, so the drawing code gets a
    // plain colour value.
    return QColorToColor(TColorBox::DisplayColor(box->Selected())) & 0x00FFFFFFu;
}

// The number at the start of a text ("128 kbps" gives 128).
int LeadingNumber(const QString& text)
{
    return TAviSoundtrack::LeadingNumber(text);
}

// Installs the wizard's hooks into the FFmpeg runner for one output and puts
// the previous ones back afterwards: the runner's hooks are process-wide and
// must never point at a wizard that is gone. Closing the wizard meanwhile
// stops the program at work; the rendering and every later step see the
// wizard closing and abandon the video, leaving the chosen file as it was.
class RunnerHooks {
public:
    // The previous hooks are copied in the initialiser list, before the body overwrites them. An
    // output must keep this object alive until its last FFmpeg call, since the lambdas write into
    // the form's FFmpegDone and progress bar.
    explicit RunnerHooks(TForm8* form)
        : error_(FFmpegOnError), done_(FFmpegOnDone), progress_(FFmpegOnProgress), work_(form, AbortFFmpeg)
    {
        InstallFFmpegProgram();
        FFmpegOnError = [form](const QString& text) {
            if (!form->Closing())
                ShowMessage(form, QStringLiteral("Error: ") + text, MsgIcon::Error);
            // The flag is cleared even when the message is held back for a closing wizard. Callers
            // set FFmpegDone to false before a run and read it afterwards, so a failed run must
            // not leave it true.
            form->FFmpegDone = false;
        };
        FFmpegOnDone = [form] { form->FFmpegDone = true; };
        FFmpegOnProgress = [form](double seconds) {
            // The runner reports seconds and the bar counts milliseconds: 12.5 seconds become
            // 12500. The value is capped at the maximum, which callers set from the music's
            // length, because a coded sound can run a little past it.
            form->Pb->setValue(std::min(ClampInt(DelphiRound(static_cast<long double>(seconds) * 1000)),
                                        form->Pb->maximum()));
            PumpMessagesWhenDue();
        };
    }
    ~RunnerHooks()
    {
        FFmpegOnError = error_;
        FFmpegOnDone = done_;
        FFmpegOnProgress = progress_;
    }
    // A copy would put the old hooks back a second time, possibly while another output has its own
    // installed.
    RunnerHooks(const RunnerHooks&) = delete;
    RunnerHooks& operator=(const RunnerHooks&) = delete;

private:
    TFFmpegErrorProc error_;
    TFFmpegDoneProc done_;
    TFFmpegProgressProc progress_;
    TDialogWork work_;
};

// A close clicked as the video took its name, still waiting among the
// wizard's events, is handled before anything is said of the video: true when
// the wizard has closed, and the video is then kept and said so.
static bool ClosedAsVideoWritten(const TForm8& form, const QString& fileName)
{
    if (!WindowStop([&form] { return form.Closing(); }).Stopped())
        return false;
    TellWorkEnded({fileName});
    return true;
}

// Refreshes the length line whenever the video page comes into view.
class ShowWatcher : public QObject {
public:
    ShowWatcher(QObject* parent, std::function<void()> onShow) : QObject(parent), onShow_(std::move(onShow)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The callback runs before the panel handles its show event, and the event is passed on
        // through the base class, so the watcher takes nothing away from the panel.
        if (event->type() == QEvent::Show)
            onShow_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onShow_;
};

// The writer of a slideshow video of a kind: an MP4 named as an MPEG stream
// is the custom MPG, as its sound is muxed by that name.
TWriter SlideshowVideoWriter(int videoType, const QString& fileName)
{
    switch (videoType) {
    case MpegTypeVcd: return TWriter::SlideshowVcd;
    case MpegTypeSvcd: return TWriter::SlideshowSvcd;
    case MpegTypeDvd: return TWriter::SlideshowDvd;
    case MpegType3gp: return TWriter::Slideshow3gp;
    case MpegTypeWmv: return TWriter::SlideshowWmv;
    case MpegTypeFlv: return TWriter::SlideshowFlv;
    default: break;
    }
    // Only the kinds without a case above get here. MP4 and custom MPG share one video type, so
    // the suffix tells them apart: "a.MPG" gives the MPG writer and "a.mp4" the MP4 one. MakeMuxed
    // makes the same suffix test when it picks the sound format, and the two must agree.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("mpg") || suffix == QLatin1String("mpeg") ? TWriter::SlideshowMpg
                                                                               : TWriter::SlideshowMp4;
}

// "Creating a video file: FILE failed:" and the writer's reason.
QString VideoOpenFailedText(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Creating a video file: ") + fileName + QStringLiteral(" failed:") + reason;
}

// A failure's own text, and on a line of its own what went wrong when known.
QString WithReason(const QString& text, const QString& reason)
{
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

// Moves a video made in private over to, readable as any new file of the
// user's (a link at the chosen name stays, naming the video), unless stop,
// asked first, says otherwise.
bool RenameFile(const QString& from, const QString& chosen, const TOutputStop& stop)
{
    return PutInPlace(from, chosen, stop);
}

// A background picture that did not load was left out of the video and its
// box cleared; the user is told which file and why.
void LeaveOutBackground(QWidget* owner, QCheckBox* box, const TSlideshowVideo& video)
{
    if (!video.BackgroundPictureFailed)
        return;
    // Clearing the box also changes what VideoSettings reads next time, so a later video does not
    // try the same picture again.
    box->setChecked(false);
    ShowMessage(owner, QStringLiteral("The background picture was left out of the video.\n") +
                           video.BackgroundPictureRefusal, MsgIcon::Warning);
}

} // namespace

// ---- Building -------------------------------------------------------------------

void TForm8::BuildVideoOutput()
{
    // When Panel10 has no grid layout the cast gives null. The controls are still created as
    // children of the panel, because the other methods use them without a null test; they are just
    // not placed in a layout.
    auto* grid = qobject_cast<QGridLayout*>(Panel10->layout());
    auto* audio = new QGroupBox(QStringLiteral("Audio options"), Panel10);
    auto* a = new QGridLayout(audio);
    ComboBox1 = new QComboBox(audio);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("PCM"), QStringLiteral("MP2"), QStringLiteral("MP3")});
    ComboBox1->setCurrentIndex(2);
    ComboBox2 = new QComboBox(audio);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(BitRates);
    ComboBox2->setCurrentText(QStringLiteral("128 kbps"));
    ComboBox3 = new QComboBox(audio);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    ComboBox3->addItems({QStringLiteral("22050 Hz"), QStringLiteral("32000 Hz"), QStringLiteral("44100 Hz"),
                         QStringLiteral("48000 Hz")});
    ComboBox3->setCurrentIndex(2);
    ComboBox4 = new QComboBox(audio);
    ComboBox4->setObjectName(QStringLiteral("ComboBox4"));
    ComboBox4->addItems({QStringLiteral("Single"), QStringLiteral("Dual")});
    ComboBox4->setCurrentIndex(1);
    CheckBox6 = new QCheckBox(QStringLiteral("Extend music by video"), audio);
    CheckBox6->setObjectName(QStringLiteral("CheckBox6"));
    CheckBox6->setChecked(true);
    // Music longer than the video is cut to it unless the user asks otherwise.
    CheckBox26->setChecked(true);
    a->addWidget(new QLabel(QStringLiteral("Coding:"), audio), 0, 0);
    a->addWidget(ComboBox1, 0, 1);
    a->addWidget(new QLabel(QStringLiteral("Bit rate:"), audio), 0, 2);
    a->addWidget(ComboBox2, 0, 3);
    a->addWidget(new QLabel(QStringLiteral("Sample rate:"), audio), 1, 0);
    a->addWidget(ComboBox3, 1, 1);
    a->addWidget(new QLabel(QStringLiteral("Channels:"), audio), 1, 2);
    a->addWidget(ComboBox4, 1, 3);
    a->addWidget(CheckBox6, 2, 0, 1, 4);
    ComboBox7 = new QComboBox(Panel10);
    ComboBox7->setObjectName(QStringLiteral("ComboBox7"));
    ComboBox7->addItems({QStringLiteral("4:3"), QStringLiteral("16:9"), QStringLiteral("16:10"),
                         QStringLiteral("Scan lines")});
    Label24 = new QLabel(Panel10);
    Label24->setObjectName(QStringLiteral("Label24"));
    KeepOneLineHeight(Label24);
    if (grid) {
        int row = grid->rowCount();
        // The stretch that filled the space under the last row is taken away and given to the row
        // after the new ones. Otherwise a gap would open between the old controls and the audio
        // options.
        grid->setRowStretch(row - 1, 0);
        grid->addWidget(audio, row++, 0, 1, 4);
        grid->addWidget(new QLabel(QStringLiteral("VCD/DVD Aspect Ratio"), Panel10), row, 0);
        grid->addWidget(ComboBox7, row++, 1);
        grid->addWidget(Label24, row++, 0, 1, 4);
        grid->setRowStretch(row, 1);
    }

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    const auto item = [this](const QString& name, const QString& caption) {
        QAction* action = PopupMenu2->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    AVI1 = item(QStringLiteral("AVI1"), QStringLiteral("&Avi video..."));
    PopupMenu2->addSeparator();
    VCD1 = item(QStringLiteral("VCD1"), QStringLiteral("&VCD specifications MPG video..."));
    SVCDVCD1 = item(QStringLiteral("SVCDVCD1"), QStringLiteral("&SVCD specifications MPG video..."));
    DVD1 = item(QStringLiteral("DVD1"), QStringLiteral("&DVD specifications MPG video..."));
    MPG1 = item(QStringLiteral("MPG1"), QStringLiteral("Custom M&PG video ..."));
    PopupMenu2->addSeparator();
    MP41 = item(QStringLiteral("MP41"), QStringLiteral("&MP4 video..."));
    WMV1 = item(QStringLiteral("WMV1"), QStringLiteral("&WMV video..."));
    FLV1 = item(QStringLiteral("FLV1"), QStringLiteral("生成 &FLV 格式视频..."));
    N3GP1 = item(QStringLiteral("N3GP1"), QStringLiteral("生成 &3GP 手机视频..."));

    // The choices that need a user are kept in callbacks that can be replaced, so an output can
    // run with other answers than those of the menu and dialogs. GenerateVideo and the option
    // dialogs' callers test theirs for null first.
    ChooseVideoFormat = [](QMenu* menu, const QPoint& pos) { return menu->exec(pos); };
    ChooseAviCompressor = [this](TqzAviClass& writer) {
        // The dialog opens on the MPEG-4 compressor when this build has it,
        // else on the first one.
        TAviCompressorDialog dialog(this);
        TAviCompressorOptions options;
        for (const TAviCompressorInfo& info : AviCompressorList())
            if (info.Codec == TAviCodec::Mpeg4Xvid)
                options.Codec = TAviCodec::Mpeg4Xvid;
        dialog.SetOptions(options);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        writer.CompressOptions = dialog.Options();
        return true;
    };
    ChooseVideoOptions = [this](TVideoOptionsKind kind, TVideoFileOptions& options) {
        return AskVideoOptions(kind, options);
    };

    connect(BitBtn12, &QPushButton::clicked, this, &TForm8::BitBtn12Click);
    // Qt sends activated only for a choice made by the user, not for one set by code. Code that
    // changes the coding itself, as FLV1Click does, must call ComboBox1Click afterwards. The spin
    // boxes below use valueChanged, which comes in both cases.
    connect(ComboBox1, &QComboBox::activated, this, &TForm8::ComboBox1Click);
    connect(SpinEdit5, &QSpinBox::valueChanged, this, &TForm8::SpinEdit5Change);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm8::SpinEdit1Change);
    connect(Cb8, &QComboBox::activated, this, &TForm8::Cb8Click);
    // editingFinished is not sent by setText. SetVideoMusic fills the box from code and so calls
    // RefVideoInfo itself.
    connect(Edit13, &QLineEdit::editingFinished, this, &TForm8::RefVideoInfo);
    connect(Ck15, &QCheckBox::toggled, this, &TForm8::RefVideoInfo);
    Panel10->installEventFilter(new ShowWatcher(this, [this] { RefVideoInfo(); }));
}

// ---- Length and state -------------------------------------------------------------

qint64 TForm8::AcAviFrameCount()
{
    // The whole video: the opening clips, the photos, and the photos that
    // "Extend video by music" adds; the music is fitted to this length.
    const TSlideshowVideoSettings settings = VideoSettings();
    // The photos the music would add are only counted here; the album's own PhotoCount stays
    // untouched. The real extension happens during the rendering, through the ExtendPhotos hook
    // that ConnectVideo sets.
    int photos = AlbumHeader.PhotoCount;
    if (ExtendsVideoByMusic())
        photos += MusicExtensionCount(SlideshowOpeningFrames(settings), photos, MusicSlotCount(),
                                      GetAudioLength(Edit13->text()), MusicExtend(settings.Fps));
    const qint64 frames = SlideshowVideoFrameCount(settings, photos);
    // This stored length is a result as important as the returned count: RepeatedMusic and the AVI
    // soundtrack fit the music to it. After a change of size, frame rate or photo time it is stale
    // until this method, or RefVideoInfo, runs again.
    VideoLengthMs = SlideshowVideoLengthMs(frames, settings.Fps);
    return frames;
}

bool TForm8::ExtendsVideoByMusic() const
{
    // The length estimate and the rendering hook both ask this one method. If they decided
    // differently, the music would be fitted to a length the video does not have.
    return CK17->isChecked() && Ck15->isChecked() && IsMusicFile(Edit13->text());
}

TMusicExtendSettings TForm8::MusicExtend(int fps) const
{
    // The frame rate is a parameter and not read from SpinEdit5, because the rendering passes the
    // rate of the video being made, which MakeMpgVideo may have replaced.
    TMusicExtendSettings music;
    // The list index picks the length in seconds: index 3 gives 0.8. A list with nothing chosen
    // reports -1, which the clamp turns into index 0, a transition of no length, so the table is
    // never read outside its bounds.
    music.Cb8 = TransitionLengths[std::clamp(Cb8->currentIndex(), 0, static_cast<int>(std::size(TransitionLengths)) - 1)];
    music.SpinEdit1 = SpinEdit1->value();
    music.SpinEdit5 = fps;
    music.Edit13 = Edit13->text();
    return music;
}

void TForm8::RefVideoInfo()
{
    // Called for its side effect: it brings VideoLengthMs up to date, and the text below is made
    // from that. The returned frame count is not needed here.
    AcAviFrameCount();
    QString text;
    FormatPlayTime(ClampInt(VideoLengthMs), text);
    text = QStringLiteral("Video length: ") + text;
    if (IsMusicFile(Edit13->text())) {
        QString audio;
        FormatPlayTime(GetAudioLength(Edit13->text()), audio);
        text += QStringLiteral(" Audio Length: ") + audio;
    }
    StaticText1->setText(text);
    // isHidden tells whether the panel itself was hidden. Testing isVisible instead would also
    // fail while the wizard's window is not shown yet, and the line would be missing on a page
    // that is about to appear.
    if (Tag == 2)
        StaticText1->setVisible(!Panel10->isHidden());
}

void TForm8::SpinEdit5Change()
{
    RefVideoInfo();
}

void TForm8::Cb8Click()
{
    RefVideoInfo();
}

void TForm8::SpinEdit1Change()
{
    RefVideoInfo();
}

void TForm8::Enb(bool enabled)
{
    for (QWidget* w : {static_cast<QWidget*>(BitBtn9), static_cast<QWidget*>(BitBtn3),
                       static_cast<QWidget*>(BitBtn6), static_cast<QWidget*>(Cb9)})
        w->setEnabled(enabled);
    // The focus is given only after the loop has enabled the button, since a disabled widget
    // cannot take it.
    if (enabled)
        FocusAfterWork(BitBtn9);
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. videoCursor
    // remembers whether ours is set, which lets Enb be called twice with the same value, as
    // MakeAvi does with true after the soundtrack has finished.
    if (enabled && videoCursor) {
        QApplication::restoreOverrideCursor();
        videoCursor = false;
    } else if (!enabled && !videoCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        videoCursor = true;
    }
}

void TForm8::onAviCreate(TqzAviClass*, int percent, bool& cont)
{
    Pb->setValue(std::clamp(percent, Pb->minimum(), Pb->maximum()));
    cont = true;
    // Handling events here keeps the window painted, and lets a click on close arrive while the
    // AVI is written. The writer is still told to go on; a closing wizard is noticed through the
    // Cancelled hook.
    QApplication::processEvents();
}

void TForm8::BitBtn12Click()
{
    // The click only leaves a mark. The StopRequested hook reads it while the photos are rendered,
    // and VideoWritten reads it at the end to tell of a stop that came too late to have an effect.
    BitBtn12Tag = 1;
}

void TForm8::ComboBox1Click()
{
    const QString coding = ComboBox1->currentText();
    if (coding == QLatin1String("PCM")) {
        // The rates are appended only while the box holds just the 13 compressed ones, which makes
        // 20. Choosing PCM again finds 20, so it adds nothing twice and leaves the user's rate
        // alone. The preset pair belongs together: 44100 Hz with two channels of 16 bits needs
        // 1411 kbps.
        if (ComboBox2->count() == BitRates.size()) {
            ComboBox2->addItems(PcmBitRates);
            ComboBox2->setCurrentText(QStringLiteral("1411 kbps"));
            ComboBox3->setCurrentText(QStringLiteral("44100 Hz"));
        }
    } else if (coding == QLatin1String("MP2") || coding == QLatin1String("MP3")) {
        // More than 13 entries means that the PCM rates are still there. They are taken off the
        // end until 13 are left, and a usual rate for the new coding is set. A change between MP2
        // and MP3 finds 13 entries and keeps the chosen rate.
        if (ComboBox2->count() >= BitRates.size() + 1) {
            while (ComboBox2->count() > BitRates.size())
                ComboBox2->removeItem(ComboBox2->count() - 1);
            ComboBox2->setCurrentText(coding == QLatin1String("MP2") ? QStringLiteral("224 kbps")
                                                                     : QStringLiteral("128 kbps"));
        }
    }
}

// ---- The video rendering ------------------------------------------------------------

TSlideshowVideoSettings TForm8::VideoSettings() const
{
    // Everything is read from the controls at the moment of the call. An output that dictates its
    // own size or frame rate must therefore put the values into the spin boxes first, as MakeDisc
    // and MakeMuxed do.
    TSlideshowVideoSettings s;
    s.Width = SpinEdit3->value();
    s.Height = SpinEdit4->value();
    s.Fps = SpinEdit5->value();
    s.SecondsPerPhoto = SpinEdit1->value();
    const int index = std::clamp(Cb8->currentIndex(), 0, static_cast<int>(std::size(TransitionLengths)) - 1);
    s.TransitionSeconds = TransitionLengths[index];
    s.Quality = std::max(0, Cb9->currentIndex());
    s.BackgroundColor = ResolvedColor(CorBox);
    s.UseBackgroundPicture = Ck1->isChecked();
    s.BackgroundPicture = Edit1->text();
    s.EnlargeSmallPhotos = Ck4->isChecked();
    s.StartClipsOn = CheckBox4->isChecked();
    s.StartClips = StartClips;
    return s;
}

void TForm8::ConnectVideo(TSlideshowVideo& video, bool stoppable)
{
    // The video's Settings must be final before this call, because the frame rate, the size, the
    // quality and the kind of message texts are copied into the hooks here. The lyrics object is
    // created anew below, so LoadLyrics and LyricScale belong after the call.
    TSlideshowVideoHooks& h = video.Hooks;
    TPhotoTextSettings text;
    // The text settings are captured by value: the hook runs long after this method's local
    // variables are gone, and each photo of the video gets the same settings.
    text.FromHeader(AlbumHeader);
    h.DrawPhotoText = [text](int index, Bitmap& toFrame) { DrawTextAt(index, text, toFrame); };
    h.DrawLyrics = [this](std::int64_t frame, Bitmap& bitmap) {
        // The callers drop the lyrics object once the rendering is over, so a hook called without
        // one draws nothing.
        if (!VideoLyrics)
            return;
        VideoLyrics->GetLRCPos(ClampInt(frame));
        VideoLyrics->DrawLRC(bitmap);
    };
    // Taken from the video and not from the spin box, so that the lyrics and the photos added for
    // the music follow the rate at which the frames are really written.
    const int fps = video.Settings.Fps;
    h.ExtendPhotos = [this, fps](std::int64_t clipFrames) {
        if (ExtendsVideoByMusic())
            qzresetpiccnt(ClampInt(clipFrames), MusicExtend(fps));
    };
    h.RestorePhotos = [](int savedCount) { RestorePhotoCount(savedCount); };
    h.Progress = [this](std::int64_t position, std::int64_t maximum) {
        // The maximum is at least 1, because a Qt progress bar whose range is 0 to 0 shows a busy
        // animation instead of a position. It is set before the value, as the value is clamped to
        // it.
        Pb->setMaximum(std::max(1, ClampInt(maximum)));
        Pb->setValue(std::clamp(ClampInt(position), 0, Pb->maximum()));
    };
    h.Status = [this](const QString& status) { Label24->setText(status); };
    const bool mpeg = video.Settings.MpegTexts;
    h.ClipError = [this, mpeg](const QString& error) {
        QString message = error;
        // For the MPEG outputs the message is shortened to the file and the reason. "a.avi Failed!
        // Error message:no codec" has its marks at 6 and 14; the text before 6, then "Failed: ",
        // then the text from 14 + 14 = 28 on gives "a.avi Failed: no codec". A message without
        // both marks in this order is shown whole.
        const qsizetype at = message.indexOf(QStringLiteral("Failed! "));
        const qsizetype detail = message.indexOf(QStringLiteral("Error message:"));
        if (mpeg && at >= 0 && detail > at)
            message = message.left(at) + QStringLiteral("Failed: ") + message.mid(detail + 14);
        VideoMessage(message, MsgIcon::Error);
    };
    h.Pump = [] { QApplication::processEvents(); };
    // Closing the wizard abandons the video: the file written beside the
    // target goes, the target stays as it was.
    h.Cancelled = [this] { return closing; };
    // Only the MPEG renderings pass true here; the AVI ones never show the Stop button. The mark
    // is cleared as the photo phase begins, so a click left from earlier does not stop the new
    // video at its first photo.
    if (stoppable) {
        h.StopRequested = [this] { return BitBtn12Tag == 1; };
        h.PhotoPhase = [this](bool running) {
            if (running)
                BitBtn12Tag = 0;
            BitBtn12->setVisible(running);
        };
    }
    // The clip settings are copied into the two render hooks by value, so clips get the same size,
    // rate, quality and background as the photos around them, even if a control changes meanwhile.
    TClipVideoSettings clips;
    clips.SpinEdit3 = video.Settings.Width;
    clips.SpinEdit4 = video.Settings.Height;
    clips.SpinEdit5 = video.Settings.Fps;
    clips.Cb9 = video.Settings.Quality;
    clips.CorBox = video.Settings.BackgroundColor;
    h.RenderGifClip = [clips](const QString& file, int seconds, const TClipFrameProc& proc,
                              const TClipProgressProc& progress) {
        return RenderGifClip(file, seconds, clips, proc, progress);
    };
    h.RenderVideoClip = [clips](const QString& file, const TClipFrameProc& proc, const TClipProgressProc& progress,
                                QString& error) { return RenderAviClip(file, clips, proc, progress, error); };

    // The lyrics of this video, drawn at its frame rate.
    VideoLyrics = std::make_unique<TSlideshowLyrics>();
    TSlideshowLyrics& lyrics = *VideoLyrics;
    lyrics.Settings.SpinEdit5 = fps;
    lyrics.Settings.SpinEdit12 = SpinEdit12->value();
    lyrics.Settings.SpinEdit13 = SpinEdit13->value();
    lyrics.Settings.SpinEdit14 = SpinEdit14->value();
    lyrics.Settings.ComboBox5 = std::max(0, ComboBox5->currentIndex());
    lyrics.Settings.SpinEdit15 = SpinEdit15->value();
    lyrics.Settings.ComboBox6 = std::max(0, ComboBox6->currentIndex());
    lyrics.Settings.HeaderFont.FromHeader(AlbumHeader);
    TKLOKDrawStyle& style = lyrics.KlokStyle;
    style = TKLOKDrawStyle{};
    style.FontName.Set(LyricsFont.Name);
    // The font size in points becomes pixels at 96 dots per inch: 12 points are 12 * 96 / 72 = 16.
    // The sign is turned, giving -16, since by the Windows convention a negative height means the
    // height of the characters without the spacing above them.
    style.FontHeight = -ClampInt(DelphiRound(static_cast<long double>(LyricsFont.Size) * 96 / 72));
    style.TextColor = LyricsFont.Color;
    style.FontStyle = static_cast<std::uint8_t>((LyricsFont.Bold ? KLOKFontBold : 0)
                                                | (LyricsFont.Italic ? KLOKFontItalic : 0)
                                                | (LyricsFont.Underline ? KLOKFontUnderline : 0)
                                                | (LyricsFont.StrikeOut ? KLOKFontStrikeOut : 0));
    style.SungColor = ResolvedColor(ColorBox1);
    // The border width is stored in one byte, so it is clamped to 0 to 255 before the cast; 256
    // would otherwise wrap to 0. The sung and the unsung text share this width and differ in the
    // border's colour.
    const auto width = static_cast<std::uint8_t>(std::clamp(SpinEdit6->value(), 0, 255));
    style.TextBorder.Enabled = Ck20->isChecked();
    style.TextBorder.Width = width;
    style.TextBorder.Color = ResolvedColor(CorBox2);
    style.SungBorder.Enabled = Ck20->isChecked();
    style.SungBorder.Width = width;
    style.SungBorder.Color = ResolvedColor(ColorBox2);
}

// ---- Generate video --------------------------------------------------------------

void TForm8::GenerateVideo()
{
    PicMovie->PostScale = false;
    // The length is worked out again before a format is chosen, because the AVI road uses
    // VideoLengthMs without refreshing it first. A menu closed without a choice gives a null
    // action, and RunVideoFormat then does nothing.
    AcAviFrameCount();
    QAction* action = ChooseVideoFormat ? ChooseVideoFormat(PopupMenu2, BitBtn9->mapToGlobal(BitBtn9->rect().bottomLeft()))
                                        : nullptr;
    RunVideoFormat(action);
}

MsgResult TForm8::VideoMessage(const QString& text, MsgIcon icon, MsgButtons buttons)
{
    // A closing wizard must not open another window over itself. Cancel is returned because it is
    // not Yes, so a question that was never shown counts as declined.
    if (closing)
        return MsgResult::Cancel;
    // A message that only tells ends the video's work (a stop, a failure):
    // the bar stands at rest under it; a question comes midway.
    if (buttons == MsgButtons::Ok)
        Pb->setValue(Pb->minimum());
    return ShowMessage(this, text, icon, buttons);
}

void TForm8::VideoWriteFailure(TWriter writer, const QString& text)
{
    if (closing)
        return;
    Pb->setValue(Pb->minimum());
    ShowWriteFailure(this, writer, text);
}

// Returns true only for a finished file, and has told the user of a failure before it returns
// false, so callers must not report it again. A cancelled video is silent, since the user ended
// it. fileName is the name to be told, which need not be the file that was written.
bool TForm8::ReportAviResult(TSlideshowAviResult result, const QString& fileName, const QString& error)
{
    switch (result) {
    case TSlideshowAviResult::Written:
        return true;
    case TSlideshowAviResult::CreateFailed:
        VideoWriteFailure(TWriter::SlideshowAvi, AviCreateFailedText(fileName, error));
        break;
    case TSlideshowAviResult::Cancelled:
        break;
    case TSlideshowAviResult::CompressorFailed:
        VideoMessage(QStringLiteral("Call the compression process fails! Please re-select other compression programs."),
                     MsgIcon::Error);
        break;
    case TSlideshowAviResult::WriteFailed:
        VideoWriteFailure(TWriter::SlideshowAvi, WriteFailureText(QStringLiteral("Generating video error!"), fileName,
                                                                  error));
        break;
    case TSlideshowAviResult::RenderFailed:
        VideoMessage(WithReason(QStringLiteral("Generating video error!"), error), MsgIcon::Error);
        break;
    }
    return false;
}

void TForm8::RunVideoFormat(QAction* action)
{
    if (!action)
        return;
    // These fields carry results between the steps of one output, so they start afresh here; a
    // length or a stop left by the previous video would cut this one's music. The temporary copies
    // are dropped only after RunFormat returns, when nothing reads them any more.
    VideoStopped = false;
    WrittenVideoMs = 0;
    VideoMade = false;
    BitBtn12Tag = 0;
    RunFormat(action);
    DropVideoCopies();
    // A video that was not made, or was stopped, leaves no bar standing for
    // a step it took.
    if (!VideoMade || VideoStopped)
        Pb->setValue(0);
}

QString TForm8::VideoLyricsFile() const
{
    // frameLyrics is set by CheckMusic for a corrected copy and by RepeatedMusic for lyrics
    // repeated along with the music. The output methods must read the lyric file through here, or
    // they would draw lyrics that do not match the sound.
    return frameLyrics.isEmpty() ? Edit14->text() : frameLyrics;
}

void TForm8::DropVideoCopies()
{
    // Both go together: frameLyrics may name one of the copies, and would otherwise point the next
    // video at a dropped file.
    videoCopies.Drop();
    frameLyrics.clear();
}

QString TForm8::MusicForFrames(const QString& music, bool chineseTexts)
{
    // The music is cut only when it is longer than the frames written, and then if the user wants
    // it cut or the video was stopped. With 60 seconds of music, a video stopped after 20 seconds
    // gets 20 seconds of sound even with the box unticked; a whole video of 40 seconds with the
    // box unticked keeps all 60.
    if ((!CheckBox26->isChecked() && !VideoStopped) || WrittenVideoMs <= 0 || GetAudioLength(music) <= WrittenVideoMs)
        return music;
    // The cut is coded as MP3 whatever the music was.
    const QString cut = videoCopies.New(QStringLiteral(".mp3"));
    if (cut.isEmpty())
        return music;
    Label24->setText(chineseTexts ? QStringLiteral("正在删除多余的音频（这可能需要几分钟的时间，请耐心等待）....")
                                  : QStringLiteral("Deleting unwanted audio (this may take a few minutes, please be "
                                                   "patient)...."));
    QApplication::processEvents();
    // A cut reported as failed is still used when its file holds more than 1000 bytes. Below that
    // the uncut music is returned, so the video keeps its sound, only longer than its pictures.
    if (SetAudioLength(music, cut, ClampInt(WrittenVideoMs)) || QFileInfo(cut).size() > 1000)
        return cut;
    return music;
}

void TForm8::VideoWritten(const QString& fileName, const QString& question)
{
    // Set before anything is shown, since the file exists by now whatever the user answers.
    // RunVideoFormat reads it to decide whether the progress bar may stay where it stands.
    VideoMade = true;
    if (ClosedAsVideoWritten(*this, fileName))
        return;
    // A stop keeps the frames made: that video is shown as a whole one is.
    // A Stop pressed after the video's last chance to stop (while the music
    // went in) stopped nothing, and is told so.
    if (VideoStopped)
        VideoMessage(StoppedVideoText(fileName, ClampInt(WrittenVideoMs)), MsgIcon::Information);
    else if (BitBtn12Tag == 1)
        VideoMessage(LateStopVideoText(fileName), MsgIcon::Information);
    // With no question the file is shown straight away. With one, only Yes leads to showing it; a
    // No, or a wizard that closes under the question, ends here and the file stays.
    if (!question.isEmpty()
        && VideoMessage(question, MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    if (ShowGeneratedFile)
        ShowGeneratedFile(fileName);
}

void TForm8::RunFormat(QAction* action)
{
    if (action == AVI1)
        AVI1Click();
    else if (action == VCD1)
        VCD1Click();
    else if (action == SVCDVCD1)
        SVCDVCD1Click();
    else if (action == DVD1)
        DVD1Click();
    else if (action == N3GP1)
        N3GP1Click();
    else if (action == MP41)
        MP41Click();
    else if (action == MPG1)
        MPG1Click();
    else if (action == WMV1)
        WMV1Click();
    else if (action == FLV1)
        FLV1Click();
}

QString TForm8::ChooseVideoFile(TWriter writer, const QString& filter, const QString& defaultExt)
{
    // An empty result means that there is nothing to make: the dialog was cancelled, the name was
    // not taken, or the folder accepts no file. What there is to tell has been told by then, so
    // callers simply return.
    const QString fileName = TakeOutputName(
        this, writer, ChooseSaveFile ? ChooseSaveFile(filter, defaultExt) : QString(), defaultExt, filter);
    if (fileName.isEmpty())
        return QString();
    // A folder that takes no file is named at once, before the music's lyrics
    // or the format's options are asked about.
    if (const TBesideFile probe(fileName); probe.FileName().isEmpty()) {
        // The probe's own error text gives the reason. It exists only inside this branch, so the
        // message has to be built before the method returns.
        VideoWriteFailure(writer, writer == TWriter::SlideshowAvi ? AviCreateFailedText(fileName, probe.ErrorText)
                                                                  : VideoOpenFailedText(fileName, probe.ErrorText));
        return QString();
    }
    return fileName;
}

// ---- AVI ---------------------------------------------------------------------------

void TForm8::AVI1Click()
{
    const QString fileName =
        ChooseVideoFile(TWriter::SlideshowAvi, QStringLiteral("AVI Video (*.avi)|*.avi"), QStringLiteral(".avi"));
    if (fileName.isEmpty())
        return;
    CheckMusic();
    // The hooks are installed for the whole making, because the soundtrack road runs FFmpeg from
    // within MakeAvi. They are put back when this method ends.
    RunnerHooks hooks(this);
    // With music the soundtrack shows the file itself.
    VideoMade = MakeAvi(fileName);
    if (VideoMade && !Ck15->isChecked()) {
        // Without music the buttons come back before the result is announced, so the wait cursor
        // is gone when a message or the finished file is shown. With music both are done by the
        // soundtrack's callbacks.
        Enb(true);
        Label24->setText(QStringLiteral("Ready"));
        VideoWritten(fileName);
    }
}

// Used for an AVI without music. The writer is kept in a member and reused if it exists already; a
// failure drops it here, and after a success MakeAvi drops it, so the next video starts with a new
// one.
bool TForm8::MakeAviVideo(const QString& fileName)
{
    if (!AviWriter) {
        AviWriter = std::make_unique<TqzAviClass>();
        AviWriter->OnSaveProgress = [this](TqzAviClass* sender, int percent, bool& cont) {
            onAviCreate(sender, percent, cont);
        };
    }
    TSlideshowVideo video(*PicMovie);
    video.Settings = VideoSettings();
    // ConnectVideo comes first because it creates VideoLyrics, into which the next lines load the
    // file. The false leaves out the Stop button.
    ConnectVideo(video, false);
    if (Ck30->isChecked() && QFileInfo(VideoLyricsFile()).isFile())
        VideoLyrics->LoadLyrics(VideoLyricsFile());
    QString error;
    const TSlideshowAviResult result = MakeSlideshowAvi(video, *AviWriter, fileName, ChooseAviCompressor, error);
    LeaveOutBackground(this, Ck1, video);
    // The lyrics belong to this one rendering. The hooks test for null, so dropping them here is
    // fine even though the video object still lives to the end of the method.
    VideoLyrics.reset();
    if (ReportAviResult(result, fileName, error))
        return true;
    AviWriter.reset();
    return false;
}

bool TForm8::MakeAvi(const QString& fileName)
{
    // The soundtrack renders the silent video under a name of its own. The name chosen by the user
    // is kept here so that a failure can be told of the file the user knows.
    AviTargetFile = fileName;
    if (!Ck15->isChecked()) {
        Enb(false);
        // The file is written beside the target and takes its place only
        // once complete: the previous file stays when this fails.
        if (MakeAviVideo(fileName)) {
            AviWriter.reset();
            return true;
        }
        Label24->clear();
        Enb(true);
        return false;
    }

    TAviSoundtrack soundtrack;
    TAviSoundtrackSettings& s = soundtrack.Settings;
    s.Edit13 = Edit13->text();
    // An unticked lyrics box is passed on as an empty name, so the soundtrack needs no setting of
    // its own for it.
    s.Edit14 = Ck30->isChecked() ? VideoLyricsFile() : QString();
    s.CheckBox6 = CheckBox6->isChecked();
    s.CheckBox26 = CheckBox26->isChecked();
    s.ComboBox1 = ComboBox1->currentText();
    s.ComboBox2 = ComboBox2->currentText();
    s.ComboBox3 = ComboBox3->currentText();
    s.ComboBox4 = std::max(0, ComboBox4->currentIndex());
    s.CK16 = CK16->isChecked();
    soundtrack.VideoLengthMs = ClampInt(VideoLengthMs);
    soundtrack.OnAdvice = [this](const QString& text) {
        if (!closing)
            ShowAdviceDialog(this, text);
    };
    // The soundtrack calls back for the silent video with its own writer, file name and lyric
    // file. The lyric file is taken from the parameter, because the soundtrack may have made
    // another one to go with the music it prepared.
    soundtrack.MakeAviVideo = [this](TqzAviClass& writer, const QString& videoFile, const QString& lyricFile) {
        TSlideshowVideo video(*PicMovie);
        video.Settings = VideoSettings();
        ConnectVideo(video, false);
        VideoLyrics->LoadLyrics(lyricFile);
        QString error;
        const TSlideshowAviResult result = MakeSlideshowAvi(video, writer, videoFile, ChooseAviCompressor, error);
        LeaveOutBackground(this, Ck1, video);
        VideoLyrics.reset();
        // The silent video is a part of the user's file: told by that name.
        return ReportAviResult(result, AviTargetFile, error);
    };
    soundtrack.OnStatus = [this](const QString& text) { Label24->setText(text); };
    soundtrack.OnProgress = [this](int position, int maximum) {
        Pb->setMaximum(std::max(1, maximum));
        Pb->setValue(std::clamp(position, 0, Pb->maximum()));
        QApplication::processEvents();
    };
    soundtrack.OnMessage = [this](const QString& text) { VideoMessage(text, MsgIcon::Error); };
    soundtrack.OnWriteFailure = [this](const QString& text) { VideoWriteFailure(TWriter::SlideshowAvi, text); };
    soundtrack.Enb = [this](bool enabled) { Enb(enabled); };
    soundtrack.ShowGeneratedFile = [this](const QString& file) {
        // If the wizard was closed at the last moment, ClosedAsVideoWritten has already told that
        // the file is kept, and it is not opened as well.
        if (!ClosedAsVideoWritten(*this, file) && ShowGeneratedFile)
            ShowGeneratedFile(file);
    };
    soundtrack.Cancelled = [this] { return closing; };
    const bool written = soundtrack.MakeAvi(fileName);
    AviTempFile = soundtrack.AviTempFile;
    // Every road of the soundtrack ends with the buttons enabled.
    Enb(true);
    return written;
}

// ---- MPEG rendering -----------------------------------------------------------------

bool TForm8::MakeMpgVideo(const QString& fileName, const QString& audioFile, bool hasAudio, int videoType, int width,
                          int height, double fps, int bitRate, const QString& target)
{
    // MakeMuxed renders into a temporary file and passes the chosen name as target. Messages use
    // the chosen name; the temporary one would mean nothing to the user. Without a target both are
    // the same.
    const QString told = target.isEmpty() ? fileName : target;
    TSlideshowVideo video(*PicMovie);
    video.Settings = VideoSettings();
    // This and the frame rate below must be set before ConnectVideo, which copies them into the
    // hooks.
    video.Settings.MpegTexts = true;
    TSlideshowMpegOptions options;
    options.AudioFile = audioFile;
    options.HasAudio = hasAudio;
    options.VideoType = videoType;
    options.Width = width;
    options.Height = height;
    options.Fps = fps;
    options.BitRate = bitRate;
    options.Aspect = std::max(0, ComboBox7->currentIndex());
    options.UpdateToFileCount = ReadRegInt(QStringLiteral("Application"), QStringLiteral("UpdateToFileCount"), 3);
    // The test relies on the order of the type numbers, with VCD, SVCD and DVD first. The other
    // kinds take their rate from the fps argument, rounded and at least 1: 0.4 becomes 1, since a
    // rate of 0 would give no frames to count with. The disc kinds keep the 25 that MakeDisc put
    // into the spin box.
    if (videoType > MpegTypeDvd) {
        video.Settings.Fps = static_cast<int>(std::max<std::int64_t>(1, DelphiRound(fps)));
    }
    ConnectVideo(video, true);
    if (Ck30->isChecked() && QFileInfo(VideoLyricsFile()).isFile())
        VideoLyrics->LoadLyrics(VideoLyricsFile());
    // Where the writer scales the frames, the lyrics are scaled by the frame's width over the
    // drawn width: a frame 704 wide from photos drawn 352 wide gives 2. The cast to float matters,
    // because a whole-number division would turn 352 over 704 into 0.
    if (SlideshowMpegScales(options))
        VideoLyrics->LyricScale = static_cast<float>(SlideshowMpegFrameSize(options).width())
                                  / static_cast<float>(std::max(1, video.Settings.Width));
    QString error;
    VideoStopped = false;
    WrittenVideoMs = 0;
    const TSlideshowMpegResult result = MakeSlideshowMpeg(video, options, fileName, error);
    VideoStopped = video.Stopped;
    // Counted from the frames really written, not from the planned length, so after a stop the
    // sound can be cut to what exists. MusicForFrames and the stop message in VideoWritten use it.
    WrittenVideoMs = SlideshowVideoLengthMs(video.FramesWritten, video.Settings.Fps);
    // Hidden here as well as by the PhotoPhase hook, so that the button cannot stay behind when
    // the rendering ends early.
    BitBtn12->hide();
    LeaveOutBackground(this, Ck1, video);
    VideoLyrics.reset();
    switch (result) {
    case TSlideshowMpegResult::Written:
        return true;
    case TSlideshowMpegResult::OpenFailed:
        // The failures are told here, so a caller that gets false only cleans up. Trouble with the
        // file goes through VideoWriteFailure with the writer of this kind; a rendering that
        // failed is a plain message.
        VideoWriteFailure(SlideshowVideoWriter(videoType, told), VideoOpenFailedText(told, error));
        return false;
    case TSlideshowMpegResult::WriteFailed:
        VideoWriteFailure(SlideshowVideoWriter(videoType, told),
                          WriteFailureText(QStringLiteral("Generating video mistakes!"), told, error));
        return false;
    case TSlideshowMpegResult::RenderFailed:
        VideoMessage(WithReason(QStringLiteral("Generating video mistakes!"), error), MsgIcon::Error);
        return false;
    }
    return false;
}

// ---- VCD, SVCD, DVD -------------------------------------------------------------------

void TForm8::VCD1Click()
{
    const QString fileName =
        ChooseVideoFile(TWriter::SlideshowVcd, QStringLiteral("MPG Video (*.mpg;*.mpeg)|*.mpg;*.mpeg"),
                        QStringLiteral(".mpg"));
    if (fileName.isEmpty())
        return;
    // This comes after the name is settled, so that a user who cancels the save dialog is not
    // asked about lyrics first. The SVCD, DVD and other outputs that check the music keep the same
    // order.
    CheckMusic();
    MakeVCD(fileName);
}

void TForm8::SVCDVCD1Click()
{
    const QString fileName =
        ChooseVideoFile(TWriter::SlideshowSvcd, QStringLiteral("SVCD MPG (*.mpg;*.mpeg)|*.mpg;*.mpeg"),
                        QStringLiteral(".mpg"));
    if (fileName.isEmpty())
        return;
    CheckMusic();
    MakeSVCD(fileName);
}

void TForm8::DVD1Click()
{
    const QString fileName =
        ChooseVideoFile(TWriter::SlideshowDvd, QStringLiteral("DVD MPG (*.mpg;*.mpeg)|*.mpg;*.mpeg"),
                        QStringLiteral(".mpg"));
    if (fileName.isEmpty())
        return;
    CheckMusic();
    MakeDVD(fileName);
}

void TForm8::MakeVCD(const QString& fileName)
{
    MakeDisc(fileName, MpegTypeVcd);
}

void TForm8::MakeSVCD(const QString& fileName)
{
    MakeDisc(fileName, MpegTypeSvcd);
}

void TForm8::MakeDVD(const QString& fileName)
{
    MakeDisc(fileName, MpegTypeDvd);
}

void TForm8::MakeDisc(const QString& fileName, int videoType)
{
    RunnerHooks hooks(this);
    TSlideshowMpegOptions disc;
    disc.VideoType = videoType;
    const QSize size = SlideshowMpegFrameSize(disc);
    // The last entry of the size list is the custom one. Choosing it and calling Cb7Click leaves
    // the spin boxes free, so the sizes set next do not contradict a preset shown in the list.
    Cb7->setCurrentIndex(Cb7->count() - 1);
    Cb7Click();
    SpinEdit3->setValue(size.width());
    SpinEdit4->setValue(size.height());
    // Disc videos run at 25 frames a second, the rate MakeCopiedSound also passes on for them. It
    // goes into the spin box because VideoSettings, and with it the length that the music is
    // fitted to, reads the rate there.
    SpinEdit5->setValue(25);
    RefVideoInfo();
    Enb(false);
    // The size at which the photos are drawn can differ from the disc's frame size, depending on
    // the aspect ratio. It replaces the size in the spin boxes just before the rendering, which
    // reads the drawing size from there, while the disc size reaches the writer as an argument.
    const QSize drawn = SlideshowDiscRenderSize(videoType, ComboBox7->currentIndex());
    SpinEdit3->setValue(drawn.width());
    SpinEdit4->setValue(drawn.height());
    MakeCopiedSound(fileName, videoType);
}

// The outputs whose sound the writer copies in: VCD, SVCD, DVD, WMV and FLV.
void TForm8::MakeCopiedSound(const QString& fileName, int videoType)
{
    const bool disc = videoType <= MpegTypeDvd;
    const bool flv = videoType == MpegTypeFlv;
    TSlideshowMpegOptions writerSize;
    writerSize.VideoType = videoType;
    writerSize.Width = SpinEdit3->value();
    writerSize.Height = SpinEdit4->value();
    // For WMV and FLV this takes the size in the boxes into account. The result is the size of the
    // stream, which for a disc need not be what the spin boxes hold now.
    const QSize size = SlideshowMpegFrameSize(writerSize);
    const double fps = disc ? 25.0 : SpinEdit5->value();
    // Indexed by the video type itself, so VCD, SVCD and DVD must be numbered 0, 1 and 2: type 1
    // gives 2516000. The other kinds never reach the table and pass 115000.
    static constexpr int BitRatesOfType[] = {115000, 2516000, 9000000};
    const int bitRate = disc ? BitRatesOfType[videoType] : 115000;
    // Does nothing for a failed video, because MakeMpgVideo has told the failure already. For a
    // made one it sets the label before VideoWritten, which may wait in a message box.
    const auto finished = [&](bool ok) {
        if (!ok)
            return;
        Label24->setText(flv ? QStringLiteral("就绪") : QStringLiteral("Ready"));
        VideoWritten(fileName, flv ? QStringLiteral("视频文件已生成，您现在是否要查找已生成的视频文件的存放位置？")
                                   : QString());
    };

    if (!Ck15->isChecked()) {
        finished(MakeMpgVideo(fileName, QString(), false, videoType, size.width(), size.height(), fps, bitRate));
        Enb(true);
        return;
    }

    // The music, repeated to the video's length when asked.
    const int kbps = LeadingNumber(ComboBox2->currentText());
    // The numbers come from the texts in the boxes: "44100 Hz" gives 44100. The channel count is
    // the index plus one, so "Single" is 1 and "Dual" is 2, and a box without a choice also gives
    // 1.
    const int rate = LeadingNumber(ComboBox3->currentText());
    const int channels = std::max(0, ComboBox4->currentIndex()) + 1;
    // FLV repeats the music at the user's own bit rate and sample rate. The others use 224000,
    // with 48000 Hz for a DVD and 44100 Hz otherwise, in line with what the MP2 coding below asks
    // for.
    const QString music = RepeatedMusic(flv ? kbps * 1000 : 224000,
                                        flv                         ? rate
                                        : videoType == MpegTypeDvd ? 48000
                                                                   : 44100,
                                        flv);
    // Repeating the music can take long enough for the wizard to be closed meanwhile. Leaving here
    // saves coding a sound and rendering a video that nobody waits for, but the cursor still has
    // to be restored.
    if (closing) {
        Label24->clear();
        Enb(true);
        return;
    }
    // The sound coded for the container.
    const QString ext = videoType == MpegTypeWmv ? QStringLiteral(".wma")
                        : flv                    ? QStringLiteral(".mp3")
                                                 : QStringLiteral(".mp2");
    const QString sound = videoCopies.New(ext);
    Label24->setText(flv ? QStringLiteral("正在编码音频...") : QStringLiteral("Encoding audio..."));
    QApplication::processEvents();
    // Cleared because repeating the music may have left it true. If no temporary name could be
    // had, the run below is skipped, the flag stays false and the output ends in the failure
    // message.
    FFmpegDone = false;
    // A disk that takes no more of the coded sound is the video's: told of
    // its file, without the runner's message.
    QString full;
    if (!sound.isEmpty())
        RunTellingFullDisk(
            [&] {
                // Each container gets its own sound: WMA and MP3 with the user's rates, 128 kbps
                // being passed as 128000, and MP2 with fixed ones and two channels, as the disc
                // kinds leave no choice here.
                if (videoType == MpegTypeWmv)
                    return ConvertAudioToWma(music, sound, kbps * 1000, rate, channels);
                if (flv)
                    return ConvertAudioToMp3(music, sound, kbps * 1000, rate, channels);
                return ConvertAudioToMp2(music, sound, 224000, videoType == MpegTypeDvd ? 48000 : 44100, 2);
            },
            full);

    // The runner's done hook decides about success, not the value returned by the conversion. The
    // video is rendered only now, since the writer takes the coded sound in along with the frames.
    if (FFmpegDone) {
        // The writer copies only as much sound as the frames written last.
        finished(MakeMpgVideo(fileName, sound, true, videoType, size.width(), size.height(), fps, bitRate));
        if (!flv)
            Label24->clear();
        Enb(true);
        return;
    }
    const QString failed = flv ? QStringLiteral("编码音频失败！") : QStringLiteral("Audio encoding failed!");
    if (!full.isEmpty())
        VideoWriteFailure(SlideshowVideoWriter(videoType, fileName), WriteFailureText(failed, fileName, full));
    else
        VideoMessage(failed, MsgIcon::Error);
    Label24->clear();
    Enb(true);
}

// Returns the music to use, which is the user's own file unless a longer copy was made. Besides
// that it sets the progress bar's range in milliseconds and may switch the lyrics to a repeated
// copy, so it has to run before the frames are rendered.
QString TForm8::RepeatedMusic(int bitRate, int sampleRate, bool chineseTexts)
{
    const QString music = Edit13->text();
    const QString lyrics = VideoLyricsFile();
    const int musicLength = GetAudioLength(music);
    Pb->setMaximum(std::max(1, musicLength));
    // Music up to 2 seconds short of the video is left as it is. For a video of 60000 ms, music of
    // 58000 ms is used unchanged and music of 57999 ms is repeated.
    if (!CheckBox6->isChecked() || musicLength >= VideoLengthMs - 2000)
        return music;
    const QString musicCopy = videoCopies.New(QStringLiteral(".mp3"));
    const QString lyricsCopy =
        videoCopies.New(RepeatedLyricsExt(lyrics));
    Label24->setText(chineseTexts ? QStringLiteral("正在延长音频...") : QStringLiteral("Extending the audio..."));
    // When no copy can be named or the repeating fails, the video is still made, with the music at
    // its own length. frameLyrics is not touched then, so the lyrics keep matching the sound.
    if (musicCopy.isEmpty()
        || !LoopAudio(music, lyrics, musicCopy, lyricsCopy, ClampInt(VideoLengthMs), bitRate, sampleRate))
        return music;
    // The range follows the longer copy, as the next coding step reports positions up to its end.
    Pb->setMaximum(std::max(1, GetAudioLength(musicCopy)));
    // The frames draw the repeated lyrics; the lyrics box keeps the user's file.
    if (QFileInfo(lyricsCopy).size() > 0)
        frameLyrics = lyricsCopy;
    return musicCopy;
}

// ---- WMV, FLV ----------------------------------------------------------------------

void TForm8::WMV1Click()
{
    const QString fileName =
        ChooseVideoFile(TWriter::SlideshowWmv, QStringLiteral("WMV Video (*.wmv)|*.wmv"), QStringLiteral(".wmv"));
    if (!fileName.isEmpty())
        MakeWMV(fileName);
}

void TForm8::FLV1Click()
{
    // An FLV gets MP3 sound, so the coding is switched before anything else. Setting the text from
    // code does not send activated; the explicit call takes the PCM rates out of the bit rate box.
    if (ComboBox1->currentText() != QLatin1String("MP3")) {
        ComboBox1->setCurrentText(QStringLiteral("MP3"));
        ComboBox1Click();
    }
    const QString fileName =
        ChooseVideoFile(TWriter::SlideshowFlv, QStringLiteral("FLV 视频文件 (*.flv)|*.flv"), QStringLiteral(".flv"));
    if (!fileName.isEmpty())
        MakeFLV(fileName);
}

void TForm8::MakeWMV(const QString& fileName)
{
    RunnerHooks hooks(this);
    // With the custom entry chosen, Cb7Click leaves width and height as they stand, so the video
    // takes the size last shown in the boxes. MakeFLV does the same.
    Cb7->setCurrentIndex(Cb7->count() - 1);
    Cb7Click();
    Enb(false);
    MakeCopiedSound(fileName, MpegTypeWmv);
}

void TForm8::MakeFLV(const QString& fileName)
{
    RunnerHooks hooks(this);
    Cb7->setCurrentIndex(Cb7->count() - 1);
    Cb7Click();
    Enb(false);
    MakeCopiedSound(fileName, MpegTypeFlv);
}

// ---- 3GP, MP4, custom MPG ---------------------------------------------------------------

bool TForm8::AskVideoOptions(TVideoOptionsKind kind, TVideoFileOptions& options)
{
    return chosenVideoOptions_.Ask(this, kind, options);
}

void TForm8::N3GP1Click()
{
    const QString fileName =
        ChooseVideoFile(TWriter::Slideshow3gp, QStringLiteral("3GP Video (*.3gp)|*.3gp"), QStringLiteral(".3gp"));
    if (fileName.isEmpty())
        return;
    CheckMusic();
    TVideoFileOptions options;
    if (!ChooseVideoOptions || !ChooseVideoOptions(TVideoOptionsKind::Phone3gp, options))
        return;
    // The video rate is in whole kbps, while the audio rate may have a fraction, so it is
    // multiplied first and then rounded: 12.2 kbps become 12200. Cutting it to a whole number
    // first would give 12000.
    Make3GP(fileName, options.Width, options.Height, options.Fps, options.VideoKbps * 1000,
            ClampInt(DelphiRound(static_cast<long double>(options.AudioKbps) * 1000)), options.AudioCodec);
}

void TForm8::MP41Click()
{
    // The two numbers are the video and audio kbps with which the options dialog opens; the user
    // may change both there. MPG1Click starts from higher ones.
    ChooseAndMakeMp4(QStringLiteral("MP4 Video (*.mp4)|*.mp4"), QStringLiteral(".mp4"), TVideoOptionsKind::Mp4, 1024,
                     128);
}

void TForm8::MPG1Click()
{
    ChooseAndMakeMp4(QStringLiteral("MPG Video (*.mpg)|*.mpg"), QStringLiteral(".mpg"), TVideoOptionsKind::Mpg, 30720,
                     160);
}

void TForm8::ChooseAndMakeMp4(const QString& filter, const QString& ext, TVideoOptionsKind kind, int videoKbps,
                              int audioKbps)
{
    const QString fileName =
        ChooseVideoFile(kind == TVideoOptionsKind::Mpg ? TWriter::SlideshowMpg : TWriter::SlideshowMp4, filter, ext);
    if (fileName.isEmpty())
        return;
    TVideoFileOptions options;
    // The dialog starts from the size and rate on the video page. Its answers are passed on as
    // arguments, and MakeMuxed writes them back into the page's boxes. Without a dialog, or when
    // it is cancelled, no video is made.
    options.Width = SpinEdit3->value();
    options.Height = SpinEdit4->value();
    options.Fps = SpinEdit5->value();
    options.VideoKbps = videoKbps;
    options.AudioKbps = audioKbps;
    CheckMusic();
    if (!ChooseVideoOptions || !ChooseVideoOptions(kind, options))
        return;
    MakeMp4(fileName, options.Width, options.Height, options.Fps, options.VideoKbps * 1000,
            ClampInt(DelphiRound(static_cast<long double>(options.AudioKbps) * 1000)), options.SampleRate);
}

void TForm8::Make3GP(const QString& fileName, int width, int height, int fps, int videoBitRate, int audioBitRate,
                     int audioCodec)
{
    // The last argument of MakeMuxed has two meanings: here it is the audio codec, while MakeMp4
    // passes a sample rate in the same place. MakeMuxed tells them apart by the video type, so the
    // two must not be mixed up.
    MakeMuxed(fileName, MpegType3gp, width, height, fps, videoBitRate, audioBitRate, audioCodec);
}

void TForm8::MakeMp4(const QString& fileName, int width, int height, int fps, int videoBitRate, int audioBitRate,
                     int sampleRate)
{
    MakeMuxed(fileName, MpegTypeMp4, width, height, fps, videoBitRate, audioBitRate, sampleRate);
}

// A silent video first, then the FFmpeg runner muxes it with the music.
void TForm8::MakeMuxed(const QString& fileName, int videoType, int width, int height, int fps, int videoBitRate,
                       int audioBitRate, int audioCodecOrRate)
{
    RunnerHooks hooks(this);
    const bool phone = videoType == MpegType3gp;
    Cb7->setCurrentIndex(Cb7->count() - 1);
    Cb7Click();
    SpinEdit3->setValue(width);
    SpinEdit4->setValue(height);
    SpinEdit5->setValue(fps);
    // VideoLengthMs has to be right before RepeatedMusic compares the music with it, so the new
    // frame rate is counted in here.
    RefVideoInfo();
    Enb(false);

    const auto ready = [&] {
        Label24->setText(phone ? QStringLiteral("就绪") : QStringLiteral("Ready"));
        VideoWritten(fileName, phone ? QStringLiteral("3GP手机视频文件已生成，您现在是否要查找已生成的视频文件的存放位置？")
                                     : QString());
    };

    // With no music there is nothing to mux, so the frames are written under the chosen name
    // directly, without the temporary file used below.
    if (!Ck15->isChecked()) {
        if (MakeMpgVideo(fileName, QString(), false, videoType, width, height, fps, videoBitRate))
            ready();
        Enb(true);
        return;
    }

    QString music = RepeatedMusic(128000, 44100, phone);

    // The silent video is made under a free name beside the chosen one, and
    // the music muxed into a file beside it too, which takes the chosen name
    // only when complete: a closed wizard leaves the chosen file as it was.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // Custom MPG comes in with the MP4 type, so the name's suffix decides. It governs both the
    // temporary file's extension and the kind of sound muxed in.
    const bool mpegStream = suffix == QLatin1String("mpg") || suffix == QLatin1String("mpeg");
    QString reason;
    const QString temp = closing ? QString()
                                 : FreeFileBeside(fileName,
                                                  phone        ? QStringLiteral(".3gp")
                                                  : mpegStream ? QStringLiteral(".mpg")
                                                               : QStringLiteral(".mp4"),
                                                  &reason);
    // A closing wizard also arrives here with an empty name. Nothing is shown for it, because
    // VideoWriteFailure stays silent while closing.
    if (temp.isEmpty()) {
        // Nothing can be made beside the chosen file: its folder takes no file.
        VideoWriteFailure(SlideshowVideoWriter(videoType, fileName),
                          VideoOpenFailedText(fileName, reason));
    } else if (!MakeMpgVideo(temp, music, false, videoType, width, height, fps, videoBitRate, fileName)) {
        // Told already, of the chosen file.
        QFile::remove(temp);
    } else {
        // Registered only once the silent video exists. From here on, a branch that removes the
        // file or moves it to its final name must also unregister it, or the list would name a
        // file that is no longer ours.
        RegisterTempFile(temp);
        // The sound ends with the frames written, however many there were.
        if (!closing)
            music = MusicForFrames(music, phone);
        Label24->setText(phone ? QStringLiteral("正在合成视频与音频...") : QStringLiteral("Compositing video and audio..."));
        // The range is set after the cut, from the music that is really muxed, since the runner
        // reports its position in that file.
        Pb->setMaximum(std::max(1, GetAudioLength(music)));
        QApplication::processEvents();
        // Repeating or cutting the music ran FFmpeg too and may have left the flag true. Without
        // clearing it, a mux that never started would count as done.
        FFmpegDone = false;
        bool muxed = false;
        // The system's reason when the chosen file's disk took no more.
        QString full;
        // Asked again because handling the events just above may have closed the wizard.
        if (!closing) {
            TBesideFile muxedFile(fileName);
            // An empty name means that no file can be made beside the target. The mux is then
            // skipped, FFmpegDone stays false, and the error text is searched below for a full
            // disk.
            const QString into = muxedFile.FileName();
            // The runner's message of a full disk is held back: told here,
            // naming the chosen file.
            if (!into.isEmpty())
                RunTellingFullDisk(
                    [&] {
                        // For a phone video the shared argument is a codec choice, of which 1 is
                        // singled out. In the two calls below the same argument is the sample
                        // rate, with two channels.
                        if (phone)
                            return MuxVideo3gp(temp, music, into, audioCodecOrRate == 1, audioBitRate);
                        if (mpegStream)
                            // An MPEG program stream cannot carry AAC: its own MPEG sound.
                            return MuxVideoMp2(temp, music, into, audioBitRate, audioCodecOrRate, 2);
                        return MuxVideoAac(temp, music, into, audioBitRate, audioCodecOrRate, 2);
                    },
                    full);
            // The order matters: Commit is reached only when FFmpeg reported success and the
            // wizard is still open, so a broken or abandoned file never takes the chosen name.
            // Commit is handed the closing test as well, for a close that comes at the last
            // moment.
            muxed = FFmpegDone && !closing && muxedFile.Commit(WindowStop([this] { return closing; }));
            if (!muxed && !closing && full.isEmpty())
                full = FullDiskReason(muxedFile.ErrorText);
        }
        if (muxed) {
            // The silent video is no longer needed once the muxed one stands under the chosen
            // name. It is removed before ready, which may wait in a message box.
            QFile::remove(temp);
            UnregisterTempFile(temp);
            ready();
        } else if (closing) {
            QFile::remove(temp);
            UnregisterTempFile(temp);
        } else if (!full.isEmpty()) {
            // Nothing of this video is kept: the older file stays as it was.
            QFile::remove(temp);
            UnregisterTempFile(temp);
            VideoWriteFailure(SlideshowVideoWriter(videoType, fileName),
                              WriteFailureText(phone ? QStringLiteral("合成音频与视频失败！")
                                                     : QStringLiteral("Synthetic audio and video failure!"),
                                               fileName, full));
        } else {
            // The mux failed, though neither a full disk nor a close was the cause. The pictures
            // are good, so the silent video takes the chosen name. If that move does not succeed,
            // the file stays registered as temporary.
            VideoMessage(phone ? QStringLiteral("合成音频与视频失败！")
                               : QStringLiteral("Synthetic audio and video failure!"),
                         MsgIcon::Error);
            // The silent video is kept as the result.
            if (RenameFile(temp, fileName, WindowStop([this] { return closing; })))
                UnregisterTempFile(temp);
        }
    }
    // All roads with music end here, the successful one included, so the label set by ready lasts
    // only while VideoWritten is telling its messages. Enb gives the buttons back and takes the
    // wait cursor away.
    Label24->clear();
    Enb(true);
}
