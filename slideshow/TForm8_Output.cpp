// The slideshow wizard's output: the program and screensaver pages, the
// video page's music and size, and the Complete and Generate video commands.
#include "slideshow/TForm8.h"

#include "album/ChosenPicture.h"
#include "album/AlbumModel.h"
#include "album/BalloonTip.h"
#include "platform/Folders.h"
#include "media/LyricLookup.h"
#include "album/PlayerPackage.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/WizardControls.h"
#include "platform/OutputName.h"
#include "media/SoundTools.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

// Put into the e-mail field when the player shall show its playback controls.
const QString PlaybackControlsMarker = QStringLiteral("#PCB#");

const QString PictureFilter = QStringLiteral("Pictures (*.bmp *.gif *.jpg *.jpeg)");
const QString IconFilter = QStringLiteral("Icons (*.ico)");

// The sizes of the video size list, in its order; the list ends with "Custom".
constexpr QSize VideoSizes[] = {{200, 150}, {320, 240}, {352, 240}, {352, 264}, {352, 288},
                                {400, 300}, {512, 384}, {480, 576}, {640, 480}, {704, 480},
                                {720, 480}, {720, 540}, {704, 576}, {720, 576}, {800, 600}};

// An open dialog that starts at the current file when it exists.
QString ChooseFile(QWidget* owner, const QString& current, const QString& filter)
{
    const QString start = QFileInfo(current).isFile() ? current : QString();
    return ChooseOpenFileDialog(owner, filter, start);
}

} // namespace

QString TForm8::OutputIconFile()
{
    return Tag == 1 ? Edit11->text() : Edit10->text();
}

bool TForm8::MakeExe(const QString& fileName)
{
    TAlbumExeSource source;
    source.IconFile = OutputIconFile();
    source.UseBackgroundPicture = Ck1->isChecked();
    source.BackgroundPicture = Edit1->text();
    source.UseAdPicture = Ck10->isChecked();
    source.AdPicture = Edit2->text();
    for (int i = 0; i < Lv2->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = Lv2->topLevelItem(i);
        source.Music.push_back({item->text(1) + item->text(0), item->text(2)});
    }
    source.StartClipsOn = CheckBox4->isChecked();
    source.StartClips = StartClips;
    // Closing clips make no sense when the photos never come to a last one.
    source.EndClipsOn = CheckBox5->isChecked() && !Ck2->isChecked();
    source.EndClips = EndClips;

    if (!package.MakeExe(fileName, source)) {
        QLineEdit* iconEdit = Tag == 1 ? Edit11 : Edit10;
        switch (package.Error) {
        case PackageError::IconMissing:
            ShowMessage(this, package.ErrorText, MsgIcon::Error);
            iconEdit->setFocus();
            break;
        case PackageError::IconUnusable:
        case PackageError::StubMissing:
            ShowMessage(this, package.ErrorText, MsgIcon::Error);
            ShowMessage(this, QString::fromUtf8(ResetIconText), MsgIcon::Error);
            iconEdit->setFocus();
            break;
        default:
            ShowPackageFailure(this, PackageWriter(), package.Error, package.ErrorText);
            break;
        }
        return false;
    }
    // A karaoke lyric file now stands as the LRC file that was stored.
    for (int i = 0; i < Lv2->topLevelItemCount() && i < static_cast<int>(source.Music.size()); ++i)
        if (!source.Music[static_cast<size_t>(i)].LyricFile.isEmpty())
            Lv2->topLevelItem(i)->setText(2, source.Music[static_cast<size_t>(i)].LyricFile);
    return true;
}

TWriter TForm8::PackageWriter() const
{
    return Tag == 1 ? TWriter::SlideshowScreensaver : TWriter::SlideshowExe;
}

bool TForm8::checkexe(const QString& fileName)
{
    if (package.CheckExe(fileName))
        return true;
    ShowPackageFailure(this, PackageWriter(), package.Error, package.ErrorText);
    return false;
}

void TForm8::BitBtn5Click()
{
    HideBalloonTip();
    // A picture that is gone is simply not used.
    if (Ck1->isChecked() && !QFileInfo(Edit1->text()).isFile())
        Ck1->setChecked(false);
    if (Ck10->isChecked() && !QFileInfo(Edit2->text()).isFile())
        Ck10->setChecked(false);

    const QByteArray before = AlbumSettingsState();
    StoreAlbumSettings();
    MarkAlbumIfChanged(before);
    WriteRegistrySettings(true);

    const bool screensaver = Tag == 1;
    const QString filter =
        screensaver ? QStringLiteral("Screen Saver (*.scr)|*.scr") : QStringLiteral("Exe (*.exe)|*.exe");
    const QString ext = screensaver ? QStringLiteral(".scr") : QStringLiteral(".exe");
    const QString fileName =
        TakeOutputName(this, screensaver ? TWriter::SlideshowScreensaver : TWriter::SlideshowExe,
                       ChooseSaveFile(filter, ext), ext, filter);
    if (fileName.isEmpty())
        return;
    GenerateExe(fileName);
}

void TForm8::GenerateExe(const QString& fileName)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TAlbumHeader& h = AlbumHeader;
    // A screensaver never carries a password: it could not ask for one.
    const std::uint8_t password = h.PasswordProtected;
    if (Tag == 1) {
        h.PasswordProtected = 0;
        h.DisplayCaption = Ck26->isChecked();
        h.CaptionMode = static_cast<std::uint8_t>(std::max(0, Cb12->currentIndex()));
    } else if (CheckBox3->isChecked()) {
        h.Email.Set(PlaybackControlsMarker);
    }
    // A file that could not be written is not checked: what stands there is
    // the previous file, untouched.
    const bool written = MakeExe(fileName) && checkexe(fileName);
    if (Tag == 1) {
        h.PasswordProtected = password;
        h.DisplayCaption = CK21->isChecked();
        h.CaptionMode = static_cast<std::uint8_t>(std::max(0, Cb11->currentIndex()));
    }
    QApplication::restoreOverrideCursor();
    // No desktop here installs a screensaver from a file: a screensaver ends
    // as a program does, shown where it was put.
    if (written && ShowGeneratedFile)
        ShowGeneratedFile(fileName);
}

void TForm8::BitBtn9Click()
{
    HideBalloonTip();
    if (Ck1->isChecked() && !QFileInfo(Edit1->text()).isFile())
        Ck1->setChecked(false);
    if (Ck10->isChecked() && !QFileInfo(Edit2->text()).isFile())
        Ck10->setChecked(false);
    // A music that is none is named with the reason before anything is made.
    const QString noMusic = QStringLiteral("Please set the right background music file location!");
    const bool none = Ck15->isChecked() && Edit13->text().trimmed().isEmpty();
    if (none)
        ShowMessage(this, noMusic, MsgIcon::Error);
    if (none || (Ck15->isChecked() && RefuseSource(this, MusicRefusal(noMusic, Edit13->text())))) {
        Edit13->setFocus();
        return;
    }
    const QByteArray before = AlbumSettingsState();
    StoreAlbumSettings();
    MarkAlbumIfChanged(before);
    WriteRegistrySettings(false);
    GenerateVideo();
}

bool TForm8::TakePicture(QLineEdit* edit, const QString& file)
{
    if (!AcceptChosenPicture(this, file))
        return false;
    edit->setText(file);
    return true;
}

void TForm8::BitBtn1Click()
{
    const QString file = ChooseFile(this, Edit1->text(), PictureFilter);
    if (!file.isEmpty())
        TakePicture(Edit1, file);
}

void TForm8::BitBtn2Click()
{
    const QString file = ChooseFile(this, Edit2->text(), PictureFilter);
    if (!file.isEmpty())
        TakePicture(Edit2, file);
}

void TForm8::BitBtn7Click()
{
    const QString file = ChooseFile(this, Edit10->text(), IconFilter);
    if (!file.isEmpty())
        Edit10->setText(file);
}

void TForm8::BitBtn8Click()
{
    const QString file = ChooseFile(this, Edit11->text(), IconFilter);
    if (!file.isEmpty())
        Edit11->setText(file);
}

void TForm8::Button1Click()
{
    EditFontSettings(this, PhotoTextFont);
}

void TForm8::Button3Click()
{
    EditFontSettings(this, LyricsFont);
}

void TForm8::Button4Click()
{
    EditFontSettings(this, CaptionFont);
}

void TForm8::Ck27Click()
{
    Ck24->setChecked(Ck27->isChecked());
}

void TForm8::Ck28Click()
{
    Ck22->setChecked(Ck28->isChecked());
}

void TForm8::Ck29Click()
{
    Ck23->setChecked(Ck29->isChecked());
}

void TForm8::SpinEdit10Change()
{
    SpinEdit9->setValue(SpinEdit10->value());
}

void TForm8::SpinEdit11Change()
{
    SpinEdit8->setValue(SpinEdit11->value());
}

void TForm8::CorBox4Click()
{
    CorBox3->SetSelected(CorBox4->Selected());
}

void TForm8::Cb7Click()
{
    const int index = Cb7->currentIndex();
    const bool preset = index >= 0 && index < static_cast<int>(std::size(VideoSizes));
    if (preset) {
        SpinEdit3->setValue(VideoSizes[index].width());
        SpinEdit4->setValue(VideoSizes[index].height());
    }
    SpinEdit3->setEnabled(!preset);
    SpinEdit4->setEnabled(!preset);
}

void TForm8::CK17Click()
{
    if (CK17->isChecked())
        CheckBox26->setChecked(false);
    // The photos added to reach the music's length are part of the video.
    RefVideoInfo();
}

void TForm8::CheckBox26Click()
{
    if (CheckBox26->isChecked())
        CK17->setChecked(false);
}

void TForm8::SetVideoMusic(const QString& musicFile)
{
    Edit13->setText(musicFile);
    if (QFileInfo(musicFile).suffix().compare(QStringLiteral("mp3"), Qt::CaseInsensitive) == 0)
        CK16->setChecked(true);
    // The last music's lyrics are gone before this one's are looked up, and
    // so before a refusal of them is told.
    Edit14->clear();
    Ck30->setChecked(false);
    // The music's own karaoke file comes first: the lookup's first candidate.
    const QString lyrics = FindLyricsFile(musicFile, QString(), TLyricLookup::Slideshow);
    Edit14->setText(lyrics);
    Ck30->setChecked(!lyrics.isEmpty());
    Ck15->setChecked(true);
    RefVideoInfo();
}

bool TForm8::TakeVideoMusic(const QString& musicFile)
{
    // A music refused leaves the music before it with its lyrics and tick.
    if (RefuseSource(this, MusicRefusal(QStringLiteral("Please re-select a valid sound file."), musicFile)))
        return false;
    SetVideoMusic(musicFile);
    return true;
}

void TForm8::SetVideoLyrics(const QString& lyricFile)
{
    Edit14->setText(lyricFile);
    Ck30->setChecked(true);
}

void TForm8::BitBtn10Click()
{
    const QString file = ChooseOpenFileDialog(this, QStringLiteral("MP3,Wav (*.mp3 *.wav)"));
    if (!file.isEmpty())
        TakeVideoMusic(file);
}

void TForm8::BitBtn11Click()
{
    const QString file = ChooseOpenFileDialog(this, QStringLiteral("All supported formats (*.lrc *.qzklok *.ksc)"));
    TakeVideoLyrics(file);
}

bool TForm8::TakeVideoLyrics(const QString& lyricFile)
{
    if (!TakeLyricFile(lyricFile, TLyricTaking::Chosen))
        return false;
    SetVideoLyrics(lyricFile);
    return true;
}
