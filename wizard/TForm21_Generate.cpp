// The wizard's generate page in the EXE and screensaver modes: the icon, the
// password, the "can output photos" switch, and the command that writes the
// album data file and packs it with the player into one checked program.
#include "wizard/TForm21.h"

#include "album/BalloonTip.h"
#include "album/Settings.h"
#include "enhanced/AlbumDataWriter.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedPackage.h"
#include "enhanced/MediaPreparation.h"
#include "enhanced/WizardSettings.h"
#include "wizard/WizardPages.h"
#include "media/FFmpegRunner.h"
#include "media/TempFiles.h"
#include "media/VideoConversionDialogs.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "album/PlayerPackage.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/ShowInFolder.h"
#include "platform/WizardControls.h"
#include "templates/TempletFile.h"
#include "templates/TempletPaths.h"
#include "platform/OutputName.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using S = TWizardSettings;

const char* const PasswordsDifferText = "Enter twice the password is different, please re-enter your password!";
const char* const InitializingText = "Initializing...";
const char* const InitializingLongText = "Initializing(May stop responding for some time, please be patient)...";
const char* const SavingDataErrorText = "Saving album data error:";
const char* const GeneratedText = "Enhanced album has been generated, Do you want to find the album file location?";
const char* const ReadyText = "Ready";
const char* const UntitledText = "Untitled";
// Albums above this many photos take long enough to warn about.
constexpr int ManyPhotos = 100;

// The hourglass while the package is written; the normal cursor on every way out.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { Release(); }
    void Release()
    {
        if (active_)
            QApplication::restoreOverrideCursor();
        active_ = false;
    }

private:
    bool active_ = true;
};

bool IsVideoFile(const QString& fileName)
{
    int kind = -1;
    return MediaKindOfFile(fileName, kind) && kind == MediaKindVideo;
}

} // namespace

void TForm21::BuildGeneratePage()
{
    StubFolder = ProgramFolder();
    // Templates are remembered apart from the programs, screensavers and
    // videos the wizard makes.
    ChooseSaveFile = [this](const QString& filter, const QString& defaultExt, const QString& proposed) {
        const TSaveKind kind = defaultExt == TempletExt ? TSaveKind::Templet : TSaveKind::Work;
        return ChooseSaveFileDialog(this, filter, defaultExt, proposed, kind);
    };
    ChooseOpenFile = [this](const QString& filter, const QString& current) {
        return ChooseOpenFileDialog(this, filter, current);
    };
    ShowGeneratedFile = [this](const QString& fileName) { ShowFileInFolder(this, fileName); };
    OpenGeneratedFolder = [](const QString& fileName) { OpenFileFolder(fileName); };
    SaveAlbumInfo = [this](const QString& datFile, QString& errorText) { return WriteAlbumData(datFile, errorText); };
    // A video the package starts with or shows behind the album goes into it
    // in the player's own format, once the user converted it.
    OfferVideoConversion = [this](const QString& source, const QString& label, const QString& target) {
        return AskVideoConversion(this, label, source, target);
    };

    QWidget* body = PageBody(13);
    auto* grid = new QGridLayout(body);
    grid->addWidget(new QLabel(QStringLiteral("Icon file:"), body), 0, 0);
    Edit7 = MakeNamed<QLineEdit>(body, QStringLiteral("Edit7"));
    grid->addWidget(Edit7, 0, 1);
    BitBtn57 = MakeButton(body, QStringLiteral("BitBtn57"), QStringLiteral("&Browse..."));
    grid->addWidget(BitBtn57, 0, 2);
    CheckBox15 = MakeNamed<QCheckBox>(body, QStringLiteral("CheckBox15"));
    CheckBox15->setText(QStringLiteral("Can output photos from the album"));
    grid->addWidget(CheckBox15, 1, 0, 1, 3);
    CheckBox28 = MakeNamed<QCheckBox>(body, QStringLiteral("CheckBox28"));
    CheckBox28->setText(QStringLiteral("Add password"));
    grid->addWidget(CheckBox28, 2, 0, 1, 3);
    Edit10 = MakeNamed<QLineEdit>(body, QStringLiteral("Edit10"));
    Edit11 = MakeNamed<QLineEdit>(body, QStringLiteral("Edit11"));
    grid->addWidget(new QLabel(QStringLiteral("Password:"), body), 3, 0);
    grid->addWidget(Edit10, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Confirm password:"), body), 4, 0);
    grid->addWidget(Edit11, 4, 1);
    for (QLineEdit* password : {Edit10, Edit11})
        password->setEchoMode(QLineEdit::Password);
    auto* hint = new QLabel(QStringLiteral("Tip: By: Ctrl + B Ctrl + G Ctrl + Y to turn on or turn off 3D mode."), body);
    hint->setWordWrap(true);
    grid->addWidget(hint, 5, 0, 1, 3);
    // The video page's anaglyph choices come here when the wizard makes a
    // program or a screensaver (FormActivate).
    generateStereoSlot_ = new QVBoxLayout;
    generateStereoSlot_->setContentsMargins(0, 8, 0, 0);
    grid->addLayout(generateStereoSlot_, 6, 0, 1, 3);
    grid->setRowStretch(7, 1);
    // The status line sits right above the progress bar.
    auto* status = new QVBoxLayout;
    status->setSpacing(1);
    Label55 = MakeNamed<QLabel>(body, QStringLiteral("Label55"));
    Pb1 = MakeNamed<QProgressBar>(body, QStringLiteral("Pb1"));
    Pb1->setTextVisible(false);
    status->addWidget(Label55);
    status->addWidget(Pb1);
    grid->addLayout(status, 8, 0, 1, 3);

    // The settings own the values; the controls show them and report changes.
    connect(Edit7, &QLineEdit::textChanged, this, [this](const QString& t) { Settings->SetText(&S::Edit7, t); });
    connect(Edit10, &QLineEdit::textChanged, this, [this](const QString& t) { Settings->SetText(&S::Edit10, t); });
    connect(Edit11, &QLineEdit::textChanged, this, [this](const QString& t) { Settings->SetText(&S::Edit11, t); });
    connect(CheckBox15, &QCheckBox::toggled, this, [this](bool on) {
        Settings->SetChecked(&S::CheckBox15, on, true);
        CheckBox15Click();
    });
    connect(CheckBox28, &QCheckBox::toggled, this, [this](bool on) { Settings->SetChecked(&S::CheckBox28, on, true); });
    connect(BitBtn57, &QPushButton::clicked, this, &TForm21::BitBtn57Click);
    // The icon's name is taken as it stands, as its Browse sets it.
    TakeTypedFile(Edit7, {});
    connect(BitBtn55, &QPushButton::clicked, this, &TForm21::BitBtn55Click);
    OnBackgroundPress(BkPanel13, [this] { BkPanel13Click(); });
    LoadGeneratePage();
}

void TForm21::LoadGeneratePage()
{
    const TWizardSettings& s = *Settings;
    auto setText = [](QLineEdit* edit, const QString& text) {
        const QSignalBlocker quiet(edit);
        edit->setText(text);
    };
    auto setChecked = [](QCheckBox* box, bool checked) {
        const QSignalBlocker quiet(box);
        box->setChecked(checked);
    };
    setText(Edit7, s.Edit7);
    setText(Edit10, s.Edit10);
    setText(Edit11, s.Edit11);
    setChecked(CheckBox15, s.CheckBox15);
    setChecked(CheckBox28, s.CheckBox28);
}

void TForm21::BkPanel13Click()
{
    HideBalloonTip();
}

void TForm21::CheckBox15Click()
{
    HideBalloonTip();
}

void TForm21::BitBtn57Click()
{
    HideBalloonTip();
    const QString current = QFileInfo(Edit7->text()).isFile() ? Edit7->text() : QString();
    const QString chosen = ChooseOpenFile ? ChooseOpenFile(QStringLiteral("icon file (*.ico)|*.ico"), current) : QString();
    if (!chosen.isEmpty())
        Edit7->setText(chosen);
}

void TForm21::BitBtn55Click()
{
    HideBalloonTip();
    TWizardSettings& s = *Settings;
    if (s.CheckBox28) {
        if (s.Edit10.isEmpty()) {
            CheckBox28->setChecked(false);
        } else if (s.Edit11 != s.Edit10) {
            ShowMessage(this, QString::fromUtf8(PasswordsDifferText), MsgIcon::Error);
            Edit10->clear();
            Edit11->clear();
            Edit10->setFocus();
            return;
        }
    }

    const bool screensaver = Mode() == TWizardMode::Screensaver;
    QString ext = QStringLiteral(".exe");
    QString filter = QStringLiteral("EXE file (*.exe)|*.exe");
    if (screensaver) {
        ext = QStringLiteral(".scr");
        filter = QStringLiteral("Windows Screensaver (*.scr)|*.scr");
        // A screensaver always fills the screen.
        s.SetChecked(&S::Rb6, true);
    }
    const QString fileName = TakeOutputName(
        this, PackageWriter(), ChooseSaveFile ? ChooseSaveFile(filter, ext, GetOkFileName(s.Edit1) + ext) : QString(),
        ext, filter);
    if (fileName.isEmpty())
        return;
    // A folder that takes no file is named at once, before a video is
    // converted for the package or anything else is asked.
    if (TEnhancedExePackage place; !place.CanMake(fileName)) {
        ShowPackageFailure(this, PackageWriter(), place.Error, place.ErrorText);
        return;
    }

    AskForMissingMusic();
    const int photos = Document ? Document->PhotoCount() : 0;
    Label55->setText(QString::fromUtf8(photos > ManyPhotos ? InitializingLongText : InitializingText));
    PumpMessages();
    if ((!Document || Document->UseTemplet == 0) && s.Edit1.isEmpty())
        s.SetText(&S::Edit1, QString::fromUtf8(UntitledText));

    // A converted video stands in for the chosen one during this generation only.
    const QString startAnimation = s.Edit3;
    const QString background = s.Edit4;
    // What a cancelled conversion left out of the package.
    QStringList leftOut;
    if (OfferVideoConversion) {
        auto offer = [this, &s, &leftOut](bool S::* use, QString S::* file, const char* label, const char* what) {
            if (!(s.*use) || !IsVideoFile(s.*file))
                return;
            const QString target = QFileInfo(s.*file).path() + QLatin1Char('/') +
                                   QFileInfo(s.*file).completeBaseName() + QStringLiteral(".qzv");
            const QString converted = OfferVideoConversion(s.*file, QString::fromUtf8(label), target);
            if (converted.isEmpty()) {
                s.SetChecked(use, false);
                leftOut << QString::fromUtf8(what) + QStringLiteral(" (") + QDir::toNativeSeparators(s.*file) +
                               QLatin1Char(')');
            } else {
                s.SetText(file, converted);
                convertedForPackage_ << converted;
            }
        };
        offer(&S::CK8, &S::Edit3, "Source video file (you setted the start animation):", "the start animation");
        offer(&S::Ck12, &S::Edit4, "Source video file (you setted the background video):", "the background");
    }

    WaitCursor wait;
    const bool made = MakeExe(fileName) && checkexe(fileName);
    // The status and the bar come back to rest whatever came of the build:
    // a full bar under the last step would say the package was written.
    Label55->setText(made ? QString::fromUtf8(ReadyText) : QString());
    Pb1->setValue(0);
    if (made) {
        wait.Release();
        // No desktop here installs a screensaver from a file, so a screensaver
        // ends like a program: with the offer to show where it was put.
        DelTempfiles();
        const QString generated =
            leftOut.isEmpty() ? QString::fromUtf8(GeneratedText)
                              : QStringLiteral("Left out, as its conversion was cancelled: ") +
                                    leftOut.join(QStringLiteral(", ")) + QStringLiteral(".\n") +
                                    QString::fromUtf8(GeneratedText);
        if (ShowMessage(this, generated, MsgIcon::Question, MsgButtons::YesNo) ==
                MsgResult::Yes &&
            ShowGeneratedFile)
            ShowGeneratedFile(fileName);
    }
    s.SetText(&S::Edit3, startAnimation);
    s.SetText(&S::Edit4, background);
}

void TForm21::AskForMissingMusic()
{
    if (!Document)
        return;
    std::vector<TMusicRow>& rows = Document->Lv2;
    bool changed = false;
    for (auto row = rows.begin(); row != rows.end();) {
        const QString file = row->MusicFile();
        if (QFileInfo(file).isFile()) {
            ++row;
            continue;
        }
        changed = true;
        QString located;
        if (ShowMessage(this, MissingTempletFileQuestion(QDir::toNativeSeparators(file)), MsgIcon::Question,
                        MsgButtons::YesNo) == MsgResult::Yes) {
            const QString ext =
                QFileInfo(file).suffix().isEmpty() ? QString() : QLatin1Char('.') + QFileInfo(file).suffix();
            const QString filter = QLatin1Char('*') + ext + QStringLiteral("|*") + ext;
            located = LocateFile ? LocateFile(filter, file) : ChooseOpenFileDialog(this, filter, file);
        }
        if (!located.isEmpty() && QFileInfo(located).isFile()) {
            *row = MusicRowForFile(located, row->Lyrics);
            ++row;
        } else {
            // Not located: the music and its lyrics leave the list, as the
            // package will be without them.
            row = rows.erase(row);
        }
    }
    if (changed && Pages)
        Pages->ShowMusicList();
}

bool TForm21::WriteAlbumData(const QString& datFile, QString& errorText)
{
    if (!Document) {
        errorText = QStringLiteral("there is no album to write");
        return false;
    }
    TAlbumDataWriter writer(*Document, *Settings);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        writer.Screen = screen->size();
        writer.ScreenPixelsPerInch = static_cast<int>(screen->logicalDotsPerInch());
    }
    const bool written = RunAlbumDataWriter(writer, datFile, 0);
    errorText = writer.ErrorText;
    return written;
}

bool TForm21::RunAlbumDataWriter(TAlbumDataWriter& writer, const QString& datFile, int mode)
{
    // Both pages' status lines and bars follow the writing, and are given
    // back as they were once it is over: the step that comes next shows its
    // own, and a build that fails later leaves no bar full of a step that
    // went well.
    struct Shown {
        QLabel* Label;
        QProgressBar* Bar;
        QString Text;
        int Minimum = 0, Maximum = 0, Value = 0;
    };
    std::vector<Shown> shown;
    for (const auto& [label, bar] : {std::pair{Label55, Pb1}, std::pair{Label67, PB2}})
        shown.push_back({label, bar, label ? label->text() : QString(), bar ? bar->minimum() : 0,
                         bar ? bar->maximum() : 0, bar ? bar->value() : 0});
    const auto restore = qScopeGuard([&shown] {
        for (const Shown& s : shown) {
            if (s.Label)
                s.Label->setText(s.Text);
            if (s.Bar) {
                s.Bar->setRange(s.Minimum, s.Maximum);
                if (s.Value < s.Minimum)
                    s.Bar->reset();
                else
                    s.Bar->setValue(s.Value);
            }
        }
    });
    writer.OnProgress = [this](const QString& status, int position, int max) {
        for (QLabel* label : {Label55, Label67})
            if (label)
                label->setText(status);
        for (QProgressBar* bar : {Pb1, PB2}) {
            if (!bar)
                continue;
            bar->setRange(0, std::max(0, max));
            bar->setValue(std::clamp(position, 0, std::max(0, max)));
        }
        PumpMessages();
    };
    // The window keeps drawing while the file is written, but a click could
    // start a second write and a close would delete the file being written.
    const bool wasEnabled = isEnabled();
    setEnabled(false);
    writingAlbumData_ = true;
    const bool written = writer.SaveAlbumInfo(datFile, mode);
    writingAlbumData_ = false;
    EnableAfterWork(wasEnabled);
    writer.OnProgress = nullptr;
    // Music left out because its file went, and photos stored unscaled, are
    // worth knowing about, not worth stopping for; the music page shows the
    // list the album was made with.
    if (written && Pages)
        Pages->ShowMusicList();
    for (const QString& warning : writer.Warnings)
        ShowMessage(this, warning, MsgIcon::Warning);
    return written;
}

bool TForm21::MakeExe(const QString& fileName)
{
    auto fail = [this](const QString& text) {
        ShowMessage(this, text, MsgIcon::Error);
        return false;
    };
    TEnhancedExePackage package;
    package.StubFolder = StubFolder;
    if (!QFileInfo(IncludeTrailingSlash(StubFolder) + EnhancedStubLayout.StubName).isFile())
        return fail(QString::fromUtf8(EnhancedStubMissingText));
    const QString icon = ResolveIconFile(Settings->Edit7, StubFolder);
    if (icon.isEmpty()) {
        fail(QString::fromUtf8(EnhancedIconMissingText));
        Edit7->setFocus();
        return false;
    }
    auto iconFailed = [&] {
        fail(package.ErrorText);
        fail(QString::fromUtf8(EnhancedResetIconText));
        Edit7->setFocus();
        return false;
    };
    QByteArray head;
    if (!package.MakeExeIco(icon, head))
        return iconFailed();

    QString datFile;
    QString why;
    if (!NewTempFileName(QStringLiteral(".dat"), datFile))
        why = QStringLiteral("no temporary file could be made");
    else if (!SaveAlbumInfo)
        why = QStringLiteral("no album data writer");
    else if (SaveAlbumInfo(datFile, why))
        why.clear();
    else if (why.isEmpty())
        why = QStringLiteral("the album data file could not be written");
    if (!why.isEmpty()) {
        if (!datFile.isEmpty())
            DeleteTempFile(datFile);
        return fail(QString::fromUtf8(SavingDataErrorText) + why);
    }
    // The package is written beside fileName and replaces an older one only
    // once it passed its check; the album data file goes in every case.
    if (package.MakeExe(fileName, icon, datFile))
        return true;
    if (package.Error == PackageError::IconUnusable || package.Error == PackageError::StubMissing)
        return iconFailed();
    if (!package.ErrorText.isEmpty())
        ShowPackageFailure(this, PackageWriter(), package.Error, package.ErrorText);
    return false;
}

TWriter TForm21::PackageWriter() const
{
    return Mode() == TWizardMode::Screensaver ? TWriter::EnhancedScreensaver : TWriter::EnhancedExe;
}

bool TForm21::checkexe(const QString& fileName)
{
    TEnhancedExePackage package;
    package.StubFolder = StubFolder;
    if (package.CheckExe(fileName))
        return true;
    if (!package.ErrorText.isEmpty())
        ShowPackageFailure(this, PackageWriter(), package.Error, package.ErrorText);
    return false;
}
