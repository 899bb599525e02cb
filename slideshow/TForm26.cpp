#include "platform/WizardRules.h"
#include "platform/WizardControls.h"
#include "slideshow/TForm26.h"

#include "album/AlbumModel.h"
#include "album/Settings.h"
#include "dialogs/TForm18.h"
#include "media/AviCompressorDialog.h"
#include "media/MusicPreparation.h"
#include "media/Mp3ToWav.h"
#include "media/TForm16.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/OutputFileMode.h"
#include "platform/ShowInFolder.h"
#include "platform/WriteFailure.h"
#include "media/VideoOutcome.h"
#include "slideshow/AviSoundtrack.h"
#include "slideshow/SlideshowVideo.h"
#include "media/LyricFiles.h"
#include "media/LyricLookup.h"
#include "platform/OutputName.h"
#include "media/SoundTools.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

namespace {

const char* const FrameSizes[] = {"200 X 150", "320 X 240", "352 X 240", "352 X 264", "352 X 288",
                                  "400 X 300", "512 X 384", "480 X 576", "640 X 480", "704 X 480",
                                  "720 X 480", "720 X 540", "704 X 576", "800 X 600"};

QCheckBox* Check(QWidget* parent, const char* name, const char* caption, bool checked)
{
    return MakeCheck(parent, QString::fromLatin1(name), QString::fromUtf8(caption), checked);
}

QSpinBox* Spin(QWidget* parent, const char* name, int low, int high, int value)
{
    return MakeSpin(parent, QString::fromLatin1(name), low, high, value);
}

// What the status line says while the video is made, step by step.
const char* const MakingVideoText = "正在生成视频...";
const char* const ConvertingMp3Text = "正在转换MP3为Wav...";
const char* const ProcessingWavText = "正在处理Wav...";
const char* const MergingText = "正在合成视频与音频....";
// Said of a music that cannot be the video's, when it is chosen or typed and
// at Generate alike, before the file and the reason (a folder among them).
const char* const NoMusicText = "请设置正确的背景音乐文件位置。";

} // namespace

TForm26::TForm26(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form26"));
    setWindowTitle(QString::fromUtf8("生成 移动及缩放式视频"));
    ChooseSaveFile = [this](const QString& filter, const QString& defaultExt) {
        return ChooseSaveFileDialog(this, filter, defaultExt);
    };
    ChooseOpenFile = [this](const QString& filter) { return ChooseOpenFileDialog(this, filter); };
    // The wizard closes as the video is done: what says so belongs to the
    // window that opened it.
    ShowGeneratedFile = [this](const QString& fileName) {
        ShowFileInFolder(parentWidget() ? parentWidget() : this, fileName);
    };

    CheckBox1 = Check(this, "CheckBox1", "显示标题页", true);
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    Edit1->setText(QString::fromUtf8("Quorvel电子相册"));
    CheckBox2 = Check(this, "CheckBox2", "显示日期:", true);
    Edit2 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit2"));
    Button1 = MakeButton(this, QStringLiteral("Button1"), QString::fromUtf8("设置标题字体"));
    Button2 = MakeButton(this, QStringLiteral("Button2"), QString::fromUtf8("设置日期字体"));
    CorBox = MakeNamed<TColorBox>(this, QStringLiteral("CorBox"));
    SpinEdit1 = Spin(this, "SpinEdit1", 1, 1000, 3);
    Ck15 = Check(this, "Ck15", "为视频文件添加背景音乐:", false);
    Edit13 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit13"));
    BitBtn10 = MakeButton(this, QStringLiteral("BitBtn10"), QString::fromUtf8("浏览"));
    Label41 = MakeButton(this, QStringLiteral("Label41"), QString::fromUtf8("添加多首背景音乐"));
    Label41->setFlat(true);
    Ck30 = Check(this, "Ck30", "显示同步歌词:", false);
    Edit14 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit14"));
    BitBtn11 = MakeButton(this, QStringLiteral("BitBtn11"), QString::fromUtf8("浏览"));
    Label6 = MakeButton(this, QStringLiteral("Label6"), QString::fromUtf8("设置同步歌词字体"));
    Label6->setFlat(true);
    CK16 = Check(this, "CK16", "重新设置背景音乐格式", false);
    Cb5 = MakeNamed<QComboBox>(this, QStringLiteral("Cb5"));
    Cb5->addItems({QString::fromUtf8("单声道"), QString::fromUtf8("双声道")});
    SpinEdit2 = Spin(this, "SpinEdit2", 100, 60000, 22050);
    Cb6 = MakeNamed<QComboBox>(this, QStringLiteral("Cb6"));
    Cb6->addItems({QString::fromUtf8("8位"), QString::fromUtf8("16位")});
    Cb7 = MakeNamed<QComboBox>(this, QStringLiteral("Cb7"));
    for (const char* size : FrameSizes)
        Cb7->addItem(QString::fromLatin1(size));
    Cb7->addItem(QString::fromUtf8("自定义"));
    SpinEdit3 = Spin(this, "SpinEdit3", 20, 1600, 640);
    SpinEdit4 = Spin(this, "SpinEdit4", 20, 1600, 480);
    SpinEdit3->setSingleStep(2);
    SpinEdit4->setSingleStep(2);
    SpinEdit5 = Spin(this, "SpinEdit5", 1, 50, 25);
    CK17 = Check(this, "CK17", "如果视频长度达不到背景音乐的长度，则延长视频长度", false);
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QString::fromUtf8("生成视频(&M)"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QString::fromUtf8("取消(&C)"));
    PB = MakeNamed<QProgressBar>(this, QStringLiteral("PB"));
    Label4 = MakeNamed<QLabel>(this, QStringLiteral("Label4"));

    auto* form = new QFormLayout;
    form->addRow(CheckBox1);
    form->addRow(QString::fromUtf8("标题内容:"), MakeRow({Edit1, Button1}));
    form->addRow(CheckBox2, MakeRow({Edit2, Button2}));
    form->addRow(QString::fromUtf8("标题页背景色:"), CorBox);
    auto* seconds = new QLabel(QString::fromUtf8("秒"), this);
    form->addRow(QString::fromUtf8("每幅相片显示时间:"), MakeRow({SpinEdit1, seconds}));
    form->addRow(Ck15, MakeRow({Edit13, BitBtn10, Label41}));
    form->addRow(Ck30, MakeRow({Edit14, BitBtn11, Label6}));
    form->addRow(CK16, MakeRow({Cb5, SpinEdit2, Cb6}));
    auto* pixels = new QLabel(QString::fromUtf8("像素"), this);
    form->addRow(QString::fromUtf8("视频尺寸:"), MakeRow({Cb7, SpinEdit3, SpinEdit4, pixels}));
    auto* frames = new QLabel(QString::fromUtf8("帧"), this);
    form->addRow(QString::fromUtf8("每秒"), MakeRow({SpinEdit5, frames}));
    form->addRow(CK17);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Label4);
    // The status line is as high as the highest of its texts from the start
    // (a text in another script may take a taller font), so the window keeps
    // its size when the work begins.
    int statusHeight = 0;
    for (const char* text : {MakingVideoText, ConvertingMp3Text, ProcessingWavText, MergingText}) {
        Label4->setText(QString::fromUtf8(text));
        statusHeight = std::max(statusHeight, Label4->sizeHint().height());
    }
    Label4->clear();
    Label4->setMinimumHeight(statusHeight);
    layout->addWidget(PB);
    layout->addLayout(MakeRow({BitBtn1, BitBtn2}));

    connect(BitBtn1, &QPushButton::clicked, this, &TForm26::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn10, &QPushButton::clicked, this, &TForm26::BitBtn10Click);
    connect(BitBtn11, &QPushButton::clicked, this, &TForm26::BitBtn11Click);
    TakeTypedFile(Edit13, [this](const QString& file) { return TakeMusic(file); });
    TakeTypedFile(Edit14, [this](const QString& file) { return TakeLyrics(file); });
    connect(Label41, &QPushButton::clicked, this, &TForm26::Label41Click);
    connect(Button1, &QPushButton::clicked, this, &TForm26::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm26::Button2Click);
    connect(Label6, &QPushButton::clicked, this, &TForm26::Label6Click);
    connect(Cb7, &QComboBox::activated, this, &TForm26::Cb7Click);
    FormCreate();
    // One page, yet a wizard's keys: Enter presses the generate button when
    // it holds the keys and nothing else, never a browse or font button.
    WizardPageShown({}, this, BitBtn1);
}

TForm26::~TForm26() = default;

void TForm26::FormCreate()
{
    const QDate today = QDate::currentDate();
    Edit2->setText(QString::number(today.year()) + QString::fromUtf8("年") + QString::number(today.month())
                   + QString::fromUtf8("月"));
    Cb5->setCurrentIndex(0);
    Cb6->setCurrentIndex(0);
    TitleFont.Name = DateFont.Name = QString::fromUtf8("宋体");
    TitleFont.Size = 18;
    DateFont.Size = 12;
    LyricFont.Size = 12;
    TitleFont.Color = DateFont.Color = LyricFont.Color = RgbColor(255, 255, 255);
    CorBox->SetSelected(RgbColor(0, 0, 0));
    CorBoxEnglishToChinese(CorBox);
    Cb7->setCurrentText(QStringLiteral("640 X 480"));
    Cb7Click();
}

void TForm26::Cb7Click()
{
    const QString text = Cb7->currentText();
    const bool custom = Cb7->currentIndex() == Cb7->count() - 1;
    SpinEdit3->setEnabled(custom);
    SpinEdit4->setEnabled(custom);
    if (custom)
        return;
    const QStringList parts = text.split(QStringLiteral(" X "));
    if (parts.size() == 2) {
        SpinEdit3->setValue(parts[0].toInt());
        SpinEdit4->setValue(parts[1].toInt());
    }
}

void TForm26::Button1Click()
{
    EditFontSettings(this, TitleFont);
}

void TForm26::Button2Click()
{
    EditFontSettings(this, DateFont);
}

void TForm26::Label6Click()
{
    EditFontSettings(this, LyricFont);
}

void TForm26::BitBtn10Click()
{
    const QString file = ChooseOpenFile(QString::fromUtf8("MP3和Wav文件|*.mp3;*.wav"));
    if (!file.isEmpty())
        TakeMusic(file);
}

bool TForm26::TakeMusic(const QString& file)
{
    // A music that is none is named with the reason; the music chosen before
    // stays, with its lyrics.
    if (RefuseSource(this, MusicRefusal(QString::fromUtf8(NoMusicText), file)))
        return false;
    Edit13->setText(file);
    if (LowerFileExt(file) == QLatin1String(".mp3"))
        CK16->setChecked(true);
    // The lyrics an earlier music brought are not this one's: they are gone
    // before its own lyrics are looked up, and so before a refusal of them is
    // told. Lyrics the user chose or typed stay.
    if (Edit14->text() == MusicLyrics) {
        Edit14->clear();
        Ck30->setChecked(false);
        MusicLyrics.clear();
    }
    const QString lyrics = ChangeFileExt(file, QStringLiteral(".lrc"));
    if (TakeLyricFile(lyrics, TLyricTaking::Found)) {
        Edit14->setText(lyrics);
        Ck30->setChecked(true);
        MusicLyrics = lyrics;
    }
    Ck15->setChecked(true);
    return true;
}

void TForm26::BitBtn11Click()
{
    const QString file = ChooseOpenFile(QString::fromUtf8("LRC歌词文件|*.lrc"));
    TakeLyrics(file);
}

bool TForm26::TakeLyrics(const QString& file)
{
    if (!TakeLyricFile(file, TLyricTaking::Chosen))
        return false;
    Edit14->setText(file);
    MusicLyrics.clear();
    return true;
}

void TForm26::Label41Click()
{
    TForm16 tool(this);
    tool.Tag = 10;
    if (tool.exec() != QDialog::Accepted)
        return;
    Edit13->setText(tool.Hint);
    Edit14->setText(ChangeFileExt(tool.Hint, QStringLiteral(".lrc")));
    MusicLyrics = Edit14->text();
    Ck15->setChecked(true);
    bool lyrics = false;
    for (int i = 0; i < tool.ListView1->topLevelItemCount(); ++i) {
        const QString lrc = tool.ListView1->topLevelItem(i)->text(1);
        lyrics = lyrics || (!lrc.isEmpty() && QFileInfo::exists(lrc));
    }
    Ck30->setChecked(lyrics);
}

void TForm26::Enb(bool enabled)
{
    BitBtn1->setEnabled(enabled);
}

TPanZoomSettings TForm26::Settings() const
{
    TPanZoomSettings s;
    s.Width = SpinEdit3->value();
    s.Height = SpinEdit4->value();
    s.FramesPerSecond = SpinEdit5->value();
    s.SecondsPerPhoto = SpinEdit1->value();
    s.TitlePage = CheckBox1->isChecked();
    s.Title = Edit1->text();
    s.ShowDate = CheckBox2->isChecked();
    s.Date = Edit2->text();
    s.TitleFont = TitleFont.ToQFont();
    s.TitleColor = TitleFont.Color;
    s.DateFont = DateFont.ToQFont();
    s.DateColor = DateFont.Color;
    s.LyricFont = LyricFont.ToQFont();
    s.LyricColor = LyricFont.Color;
    s.Background = CorBox->Selected();
    return s;
}

int TForm26::AcAviFrameCount() const
{
    TPanZoomVideo video;
    video.Settings = Settings();
    video.PhotoCount = PhotoCount;
    return static_cast<int>(std::min<std::int64_t>(video.AcAviFrameCount(), std::numeric_limits<int>::max()));
}

int TForm26::qzresetpiccnt() const
{
    const int musicMs = GetAudioLength(Edit13->text());
    return TPanZoomVideo::LengtheningPhotos(PhotoCount, SpinEdit1->value(), std::max(0, musicMs));
}

void TForm26::BitBtn1Click()
{
    const bool music = Ck15->isChecked();
    const QString noMusic = QString::fromUtf8(NoMusicText);
    if (music && Edit13->text().isEmpty()) {
        ShowMessage(this, noMusic, MsgIcon::Error);
        Edit13->setFocus();
        return;
    }
    // Only MP3 and WAV music can be merged: anything else is refused before
    // minutes of rendering are spent on a video that could not get it.
    const QString ext = LowerFileExt(Edit13->text());
    if (music && ext != QLatin1String(".mp3") && ext != QLatin1String(".wav")) {
        ShowMessage(this, QString::fromUtf8("背景音乐只能是MP3或Wav文件。"), MsgIcon::Error);
        Edit13->setFocus();
        return;
    }
    // A music that is none (a folder, no such file, a file that holds no
    // sound) is named with the reason, however it came into the box.
    if (music && RefuseSource(this, MusicRefusal(noMusic, Edit13->text()))) {
        Edit13->setFocus();
        return;
    }
    if (Ck30->isChecked() && (Edit14->text().isEmpty() || !QFileInfo::exists(Edit14->text()))) {
        ShowMessage(this, QString::fromUtf8("请设置正确的同步歌词文件位置。"), MsgIcon::Error);
        Edit14->setFocus();
        return;
    }
    const QString filter = QString::fromUtf8("AVI 视频 (*.avi)|*.avi");
    const QString fileName =
        TakeOutputName(this, TWriter::PanZoomAvi, ChooseSaveFile(filter, QStringLiteral(".avi")), QStringLiteral(".avi"),
                       filter);
    if (!fileName.isEmpty())
        MakeAvi(fileName);
}

bool TForm26::ChooseCompressor(TqzAviClass& writer)
{
    TAviCompressorDialog dialog(this);
    dialog.SetOptions(TAviCompressorOptions{});
    std::vector<QString> names;
    for (int i = 0; i < dialog.ComboBox1->count(); ++i)
        names.push_back(dialog.ComboBox1->itemText(i));
    const int preferred = PreferredCompressorIndex(names);
    if (preferred >= 0) {
        dialog.ComboBox1->setCurrentIndex(preferred);
        dialog.ComboBox1Change();
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    writer.CompressOptions = dialog.Options();
    return true;
}

bool TForm26::MakeAviVideo(const QString& fileName)
{
    if (!Writer)
        Writer = std::make_unique<TqzAviClass>();
    TPanZoomVideo video;
    video.Settings = Settings();
    video.RandomSeed = RandomSeed;
    // The album is only read: photos shown again to reach the music's length
    // are counted here, so the album's photo count is the same on every path.
    video.PhotoCount = PhotoCount;
    video.PhotoJpeg = [](int index) { return Photos[static_cast<size_t>(index)].Photo; };
    if (CK17->isChecked() && Ck15->isChecked() && IsMusicFile(Edit13->text()))
        video.ExtraPhotos = qzresetpiccnt();
    if (Ck30->isChecked() && QFileInfo::exists(Edit14->text()))
        ReadLyricsAsLrc(Edit14->text(), video.Lyrics);
    video.Lyrics.Cursor = 0;
    Label4->setText(QString::fromUtf8(MakingVideoText));
    video.OnProgress = [this, &video](int done, int total) {
        PB->setMaximum(std::max(1, total));
        PB->setValue(std::min(done, total));
        QCoreApplication::processEvents();
        video.Stop = Abandoned();
    };
    const bool ok = video.MakeAviVideo(*Writer, fileName, [this](TqzAviClass& w) { return ChooseCompressor(w); });
    if (!ok) {
        Writer.reset();
        if (video.CreateFailed)
            TellWriteFailure(video.ErrorText);
        else if (video.WriteFailed)
            // Told of the file the user named, whose part this video is.
            TellWriteFailure(WriteFailureText(video.ErrorText, TargetFile, video.WriteReason));
        else if (!video.ErrorText.isEmpty())
            TellFailure(video.ErrorText);
    }
    return ok;
}

void TForm26::TellFailure(const QString& text)
{
    PB->setValue(PB->minimum());
    ShowMessage(this, text, MsgIcon::Error);
}

void TForm26::TellWriteFailure(const QString& text)
{
    PB->setValue(PB->minimum());
    ShowWriteFailure(this, TWriter::PanZoomAvi, text);
}

void TForm26::Finish()
{
    Writer.reset();
    accept();
    if (ShowGeneratedFile && QFileInfo::exists(TargetFile))
        ShowGeneratedFile(TargetFile);
}

bool TForm26::MakeAvi(const QString& fileName)
{
    // While the video is made only Cancel, Esc and the title bar reach the
    // wizard; closing it abandons the video at the next frame or block, and
    // the chosen file stays as it was.
    std::vector<std::pair<QWidget*, bool>> settings;
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox1, Edit1, CheckBox2, Edit2, Button1, Button2, CorBox,
                                                      SpinEdit1, Ck15, Edit13, BitBtn10, Label41, Ck30, Edit14,
                                                      BitBtn11, Label6, CK16, Cb5, SpinEdit2, Cb6, Cb7, SpinEdit3,
                                                      SpinEdit4, SpinEdit5, CK17}) {
        settings.emplace_back(w, w->isEnabled());
        w->setEnabled(false);
    }
    Work = std::make_unique<TDialogWork>(this);
    KeptVideo.clear();
    TempVideo.clear();
    DecodedWav.clear();
    CovertedWav.clear();
    const bool made = MakeAviSteps(fileName);
    // Whatever road the video took, nothing made for it stays behind but a
    // video a message names.
    if (TempVideo != KeptVideo)
        RemoveTempFile(TempVideo);
    RemoveTempFile(DecodedWav);
    RemoveTempFile(CovertedWav);
    Work.reset();
    for (const auto& [w, enabled] : settings)
        w->setEnabled(enabled);
    // A video that was not made leaves no bar standing for a step it took.
    if (!made)
        PB->reset();
    FocusAfterWork(BitBtn1);
    return made;
}

bool TForm26::Abandoned() const
{
    return Work && Work->Closed();
}

bool TForm26::Abandon()
{
    RemoveTempFile(TempVideo);
    RemoveTempFile(DecodedWav);
    RemoveTempFile(CovertedWav);
    Writer.reset();
    Label4->clear();
    Enb(true);
    return false;
}

bool TForm26::MakeAviSteps(const QString& fileName)
{
    TargetFile = fileName;
    Enb(false);
    if (!Ck15->isChecked()) {
        // Written beside the target and renamed over it once complete: a
        // failed video leaves an existing file as it was.
        TBesideFile beside(fileName);
        const bool made = !beside.FileName().isEmpty() && MakeAviVideo(beside.FileName());
        if (made && beside.Commit(Work ? Work->OutputStop() : NoStop)) {
            Finish();
            return true;
        }
        // Closed as the video was finished: it does not take the name.
        if (Abandoned())
            return Abandon();
        // A folder that takes no file, or a rename that failed, is named
        // with its reason; the video's own failures said theirs.
        if (!beside.ErrorText.isEmpty())
            TellWriteFailure(PanZoomCreateFailedText(fileName, beside.ErrorText));
        Label4->clear();
        Enb(true);
        return false;
    }
    // The silent video is made beside the chosen file: a folder that takes no
    // file is named before any frame is drawn, and a video whose music cannot
    // be added is where the user looks for it.
    QString reason;
    TempVideo = FreeFileBeside(fileName, QStringLiteral(".avi"), &reason);
    if (TempVideo.isEmpty()) {
        TellWriteFailure(PanZoomCreateFailedText(fileName, reason));
        Label4->clear();
        Enb(true);
        return false;
    }
    if (!MakeAviVideo(TempVideo)) {
        if (Abandoned())
            return Abandon();
        Label4->clear();
        Enb(true);
        return false;
    }
    const QString music = Edit13->text();
    if (LowerFileExt(music) == QLatin1String(".mp3")) {
        QString wav;
        return MP3ToWav1Done(GetWavefile(music, wav));
    }
    if (CK16->isChecked())
        return CovWavefile(music, TempFolderFile(QStringLiteral("~covtemp.wav")));
    const bool merged = MakeAvifileWithWav(TempVideo, music, TargetFile);
    Label4->clear();
    return merged;
}

bool TForm26::GetWavefile(const QString& mp3File, QString& wavFile)
{
    if (!IsMusicFile(mp3File))
        return false;
    wavFile = TempFolderFile(QStringLiteral("~temp.wav"));
    DecodedWav = wavFile;
    PB->setMaximum(100);
    Label4->setText(QString::fromUtf8(ConvertingMp3Text));
    QString errorText;
    std::atomic<bool> stop{false};
    return ConvertMp3ToWav(
        mp3File, wavFile,
        [this, &stop](int percent) {
            PB->setValue(percent);
            QCoreApplication::processEvents();
            stop = Abandoned();
        },
        errorText, &stop);
}

bool TForm26::MP3ToWav1Done(bool success)
{
    if (Abandoned())
        return Abandon();
    if (success && CK16->isChecked())
        return CovWavefile(DecodedWav, TempFolderFile(QStringLiteral("~Covtemp.wav")));
    if (success) {
        const bool merged = MakeAvifileWithWav(TempVideo, DecodedWav, TargetFile);
        Label4->clear();
        return merged;
    }
    UseSilentVideo(TempVideo, TargetFile);
    TellFailure(QString::fromUtf8("转换MP3至Wav格式失败！无法添加背景音乐。"));
    Label4->clear();
    Enb(true);
    return false;
}

bool TForm26::CovWavefile(const QString& source, const QString& dest)
{
    CovertedWav = dest;
    Label4->setText(QString::fromUtf8(ProcessingWavText));
    PB->setMaximum(100);
    QString errorText;
    std::atomic<bool> stop{false};
    ConvertWaveFormat(
        source, dest, Cb5->currentIndex() + 1, SpinEdit2->value(), Cb6->currentIndex() == 0 ? 8 : 16,
        [this, &stop](int percent) {
            PB->setValue(percent);
            QCoreApplication::processEvents();
            stop = Abandoned();
        },
        errorText, &stop);
    // A failed conversion leaves no file, which the merge reports.
    return WaveOut1Done();
}

bool TForm26::WaveOut1Done()
{
    const bool merged = MakeAvifileWithWav(TempVideo, CovertedWav, TargetFile);
    Label4->clear();
    return merged;
}

void TForm26::ReportMergeFailure(const QString& text)
{
    const QString section = ApplicationTitle();
    const int count = ReadRegInt(section, QStringLiteral("CantAddAviMusic"), 0);
    // From the third failure on the user gets the advice instead of the bare box.
    if (count >= 2) {
        PB->setValue(PB->minimum());
        ShowAdviceDialog(this);
    } else
        TellFailure(text);
    WriteRegInt(section, QStringLiteral("CantAddAviMusic"), count + 1);
}

bool TForm26::PlaceSilentVideo(const QString& video, const QString& target, QString& failure)
{
    failure.clear();
    if (!TqzAviClass::IsRiffFile(video))
        return false;
    if (PutSilentVideoInPlace(video, target,
                              QString::fromUtf8("复制视频文件失败！\r\n\r\n视频文件现在的存放位置在：\r\n\r\n"),
                              Work ? Work->OutputStop() : NoStop, failure))
        return true;
    // A video a message names stays; a stopped one goes.
    if (!failure.isEmpty())
        KeptVideo = video;
    return false;
}

bool TForm26::UseSilentVideo(const QString& video, const QString& target)
{
    QString failure;
    if (PlaceSilentVideo(video, target, failure))
        return true;
    if (!failure.isEmpty())
        TellWriteFailure(failure);
    return false;
}

bool TForm26::MakeAvifileWithWav(const QString& video, const QString& wav, const QString& target)
{
    if (Abandoned())
        return Abandon();
    PB->setMaximum(100);
    Label4->setText(QString::fromUtf8(MergingText));
    if (!QFileInfo::exists(video)) {
        TellFailure(QString::fromUtf8("合成视频与音频失败！原因：未找到视频文件！"));
        Enb(true);
        return false;
    }
    if (wav.isEmpty() || !QFileInfo::exists(wav)) {
        TellFailure(QString::fromUtf8("合成视频与音频失败！原因：未找到声音文件！"));
        UseSilentVideo(video, target);
        Enb(true);
        return false;
    }
    if (!Writer)
        Writer = std::make_unique<TqzAviClass>();
    Writer->OnSaveProgress = [this](TqzAviClass*, int percent, bool& cont) {
        PB->setValue(percent);
        QCoreApplication::processEvents();
        cont = !Abandoned();
    };
    if (!Writer->OpenMergeSources(video, wav)) {
        ReportMergeFailure(QString::fromUtf8("添加背景音乐失败！\r\n\r\n您可以换几种其它视频压缩方法试一下。"));
        UseSilentVideo(video, target);
        Enb(true);
        return false;
    }
    if (!Writer->SaveAs(target, Work ? Work->OutputStop() : NoStop)) {
        if (Abandoned())
            return Abandon();
        // A file that could not be written is no fault of the compressor: it
        // is named with the system's reason, without that advice. On a full
        // disk nothing of this video is kept; otherwise the silent video is
        // kept as the result, and where it stays when it cannot be is the one
        // thing the user must hear.
        const QString failed = WriteFailureText(QString::fromUtf8("添加背景音乐后重新写入AVI数据失败！"), target,
                                                Writer->ErrorText);
        QString stayed;
        if (Writer->OutputFailed && !FullDiskReason(Writer->ErrorText).isEmpty())
            TellWriteFailure(failed);
        else if (!PlaceSilentVideo(video, target, stayed) && !stayed.isEmpty())
            TellWriteFailure(stayed);
        else if (Writer->OutputFailed)
            TellWriteFailure(failed);
        else
            ReportMergeFailure(
                QString::fromUtf8("添加背景音乐后重新写入AVI数据失败！\r\n\r\n您可以换几种其它视频压缩方法试一下。"));
        Enb(true);
        return false;
    }
    if (!QFileInfo::exists(target))
        ShowAdviceDialog(this);
    RemoveTempFile(DecodedWav);
    RemoveTempFile(CovertedWav);
    RemoveTempFile(video);
    Finish();
    return true;
}
