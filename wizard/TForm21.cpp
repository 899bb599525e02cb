#include "wizard/TForm21.h"
#include "wizard/TForm21_Templet.h"
#include "wizard/WizardPageVideo.h"

#include "album/BalloonTip.h"
#include "album/Settings.h"
#include "enhanced/MediaPreparation.h"
#include "enhanced/WizardFlow.h"
#include "enhanced/WizardHelpers.h"
#include "wizard/WizardPageHistory.h"
#include "wizard/WizardPages.h"
#include "wizard/WizardPageSprinkles.h"
#include "wizard/WizardPagePlayback.h"
#include "enhanced/WizardSettings.h"
#include "enhanced/WizardWindowSize.h"
#include "platform/WizardRules.h"
#include "platform/DelphiMath.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WizardControls.h"
#include "platform/ScreenSize.h"
#include "scenes/ParticleBuilder.h"
#include "scenes/SceneDataFiles.h"
#include "media/VideoConversionDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

TForm21* Form21 = nullptr;

namespace {

// The buttons of each page: "&Previous", the page's forward button and "&Cancel".
struct PageButtonRow {
    int Panel;
    QPushButton* TForm21::*Previous;
    const char* PreviousName;
    QPushButton* TForm21::*Next;
    const char* NextName;
    const char* NextCaption;
    QPushButton* TForm21::*Cancel;
    const char* CancelName;
};

const PageButtonRow PageButtons[] = {
    {1, nullptr, nullptr, &TForm21::BitBtn7, "BitBtn7", "&Next", &TForm21::BitBtn8, "BitBtn8"},
    {2, &TForm21::BitBtn10, "BitBtn10", &TForm21::BitBtn11, "BitBtn11", "&Next", &TForm21::BitBtn12, "BitBtn12"},
    {3, &TForm21::BitBtn2, "BitBtn2", &TForm21::BitBtn3, "BitBtn3", "&Next", &TForm21::BitBtn4, "BitBtn4"},
    {4, &TForm21::BitBtn15, "BitBtn15", &TForm21::BitBtn16, "BitBtn16", "&Next", &TForm21::BitBtn17, "BitBtn17"},
    {5, &TForm21::BitBtn20, "BitBtn20", &TForm21::BitBtn21, "BitBtn21", "&Next", &TForm21::BitBtn22, "BitBtn22"},
    {6, &TForm21::BitBtn24, "BitBtn24", &TForm21::BitBtn25, "BitBtn25", "&Next", &TForm21::BitBtn26, "BitBtn26"},
    {7, &TForm21::BitBtn28, "BitBtn28", &TForm21::BitBtn29, "BitBtn29", "&Next", &TForm21::BitBtn30, "BitBtn30"},
    {8, &TForm21::BitBtn32, "BitBtn32", &TForm21::BitBtn33, "BitBtn33", "&Next", &TForm21::BitBtn34, "BitBtn34"},
    {11, &TForm21::BitBtn62, "BitBtn62", &TForm21::BitBtn63, "BitBtn63", "&Next", &TForm21::BitBtn64, "BitBtn64"},
    {9, &TForm21::BitBtn37, "BitBtn37", &TForm21::BitBtn38, "BitBtn38", "&Next", &TForm21::BitBtn39, "BitBtn39"},
    {15, &TForm21::BitBtn72, "BitBtn72", &TForm21::BitBtn73, "BitBtn73", "&Next", &TForm21::BitBtn74, "BitBtn74"},
    {12, &TForm21::BitBtn78, "BitBtn78", &TForm21::BitBtn79, "BitBtn79", "&Next", &TForm21::BitBtn80, "BitBtn80"},
    {13, &TForm21::BitBtn54, "BitBtn54", &TForm21::BitBtn55, "BitBtn55", "&Generate EXE", &TForm21::BitBtn56,
     "BitBtn56"},
    {14, &TForm21::BitBtn66, "BitBtn66", &TForm21::BitBtn67, "BitBtn67", "&Generate video...", &TForm21::BitBtn68,
     "BitBtn68"},
};

// The page members by panel number (0 unused).
QWidget* TForm21::*const PanelMembers[WizardPanelCount + 1] = {
    nullptr,             &TForm21::BkPanel1,  &TForm21::BkPanel2,  &TForm21::BkPanel3,  &TForm21::BkPanel4,
    &TForm21::BkPanel5,  &TForm21::BkPanel6,  &TForm21::BkPanel7,  &TForm21::BkPanel8,  &TForm21::BkPanel9,
    &TForm21::BkPanel10, &TForm21::BkPanel11, &TForm21::BkPanel12, &TForm21::BkPanel13, &TForm21::BkPanel14,
    &TForm21::BkPanel15,
};

const QString LoadingEmbellishmentText = QStringLiteral("Loading embellishment...");
const QString GeneratingVideoText = QStringLiteral("Generating video...");

} // namespace

TForm21::TForm21(QWidget* owner) : QDialog(owner), ownSettings_(std::make_unique<TWizardSettings>())
{
    Settings = ownSettings_.get();
    savedOnError_ = FFmpegOnError;
    savedOnDone_ = FFmpegOnDone;
    savedOnProgress_ = FFmpegOnProgress;
    // A scene's video background is offered for conversion while the wizard
    // is open; in video mode the renderer plays it from its own file.
    SceneFileHooks().ConvertVideo = [this](const QString& source, QString& target) {
        if (Settings && Settings->Tag == WizardVideoTag)
            return TVideoOffer::NotOffered;
        QApplication::processEvents();
        const QString converted =
            AskVideoConversion(this, QStringLiteral("Source video file (the scene video background):"), source, target);
        if (converted.isEmpty())
            return TVideoOffer::Declined;
        target = converted;
        return TVideoOffer::Converted;
    };
    FormCreate();
}

TForm21::~TForm21()
{
    // The pages release their preview while its panel still exists.
    delete Pages;
    Pages = nullptr;
    if (Form21 == this)
        Form21 = nullptr;
    FFmpegOnError = savedOnError_;
    FFmpegOnDone = savedOnDone_;
    FFmpegOnProgress = savedOnProgress_;
    SceneFileHooks().ConvertVideo = nullptr;
}

void TForm21::FormCreate()
{
    setObjectName(QStringLiteral("Form21"));
    setWindowTitle(WizardCaption(TWizardMode::Exe));
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Form21 = this;
    SceneListCount = 0;
    // The scenes are laid out against the window size until an aspect ratio
    // is chosen.
    SceneWindowWidth = Settings->SpinEdit1;
    SceneWindowHeight = Settings->SpinEdit2;
    AspectRatioChosen = false;
    UpdateMediaEvent();
    // No outside sound or picture library is bound: the wizard decodes and
    // encodes everything itself (enhanced/PictureLoader.h).

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int panel = 1; panel <= WizardPanelCount; ++panel) {
        QWidget* page = MakeNamed<QFrame>(this, WizardPanelName(panel));
        this->*PanelMembers[panel] = page;
        layout->addWidget(page, 1);
        BuildPage(panel);
    }
    BkPanel10_ = MakeNamed<QFrame>(this, QStringLiteral("BkPanel10_"));
    layout->addWidget(BkPanel10_, 1);
    BkPanel10_->hide();
    BuildTempletButtons();

    // The video page reports the export's progress.
    auto* status = new QVBoxLayout(PageBody(14));
    status->addStretch(1);
    Label67 = MakeNamed<QLabel>(PageBody(14), QStringLiteral("Label67"));
    KeepOneLineHeight(Label67);
    PB2 = MakeNamed<QProgressBar>(PageBody(14), QStringLiteral("PB2"));
    PB2->setTextVisible(false);
    status->addWidget(Label67);
    status->addWidget(PB2);
    VideoPage = new TWizardPageVideo(*this);

    BuildGeneratePage();
    BuildTempletSaveButtons();
    BuildButtonRows();
    Pages = new TWizardPages(this);
    VideoPage->BindControls(Pages->Binder);
    SprinklePage = new TWizardPageSprinkles(this, PageBody(11));
    SprinklePage->AddParticleLayer = SceneParticleLayerAdder([this] {
        TMediaLayerContext context = AlbumMediaLayerContext(Settings->SpinEdit1, Settings->SpinEdit2);
        context.ActImageInfo = GetActImageInfo;
        return context;
    });
    SprinklePage->UpdateCommands();
    PlaybackPage = new TWizardPagePlayback(this, PageBody(7), PageBody(8));
    connect(BitBtn63, &QPushButton::clicked, SprinklePage, &TWizardPageSprinkles::BitBtn63Click);
    ApplyMode(TWizardMode::Exe);
    ShowPage(1);
    resize(680, 468);
    QApplication::restoreOverrideCursor();
}

void TForm21::BuildPage(int panel)
{
    QWidget* page = Panel(panel);
    PageParts& parts = pages_[static_cast<size_t>(panel)];
    auto* column = new QVBoxLayout(page);
    // BkPanel13's title line is the one the screensaver command renames.
    const QString titleName = panel == 13 ? QStringLiteral("Panel4") : WizardPanelName(panel) + QStringLiteral("Title");
    parts.Title = MakeNamed<QLabel>(page, titleName);
    parts.Title->setFrameShape(QFrame::Panel);
    parts.Title->setFrameShadow(QFrame::Sunken);
    QFont titleFont = parts.Title->font();
    titleFont.setBold(true);
    parts.Title->setFont(titleFont);
    if (panel == 13)
        Panel4 = parts.Title;
    parts.Body = MakeNamed<QWidget>(page, WizardPanelName(panel) + QStringLiteral("Body"));
    column->addWidget(parts.Title);
    column->addWidget(parts.Body, 1);

    const auto row = std::find_if(std::begin(PageButtons), std::end(PageButtons),
                                  [panel](const PageButtonRow& r) { return r.Panel == panel; });
    if (row == std::end(PageButtons)) {
        // BkPanel10 has no place in any flow: a title and a body only.
        parts.Title->hide();
        return;
    }
    if (row->Previous) {
        parts.Previous = MakeButton(page, QString::fromLatin1(row->PreviousName), QStringLiteral("&Previous"));
        this->*(row->Previous) = parts.Previous;
        connect(parts.Previous, &QPushButton::clicked, this, &TForm21::PreviousPageClick);
    }
    parts.Next = MakeButton(page, QString::fromLatin1(row->NextName), QString::fromUtf8(row->NextCaption));
    this->*(row->Next) = parts.Next;
    // The generate buttons start their page's command; the others walk on.
    if (panel != 13 && panel != 14)
        connect(parts.Next, &QPushButton::clicked, this, &TForm21::NextPageClick);
    parts.Cancel = MakeButton(page, QString::fromLatin1(row->CancelName), QStringLiteral("&Cancel"));
    this->*(row->Cancel) = parts.Cancel;
    connect(parts.Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QPushButton* TForm21::AddRowButton(int panel, const QString& name, const QString& caption)
{
    QPushButton* button = MakeButton(Panel(panel), name, caption);
    pages_[static_cast<size_t>(panel)].Left << button;
    return button;
}

void TForm21::BuildButtonRows()
{
    for (int panel = 1; panel <= WizardPanelCount; ++panel) {
        const PageParts& parts = pages_[static_cast<size_t>(panel)];
        if (parts.Next)
            WizardButtonRow(Panel(panel), {{parts.Previous}, {parts.Next}, {parts.Cancel}, parts.Left});
    }
}

QWidget* TForm21::Panel(int panel) const
{
    if (panel < 1 || panel > WizardPanelCount)
        return nullptr;
    return this->*PanelMembers[panel];
}

QLabel* TForm21::PageTitle(int panel) const
{
    return Panel(panel) ? pages_[static_cast<size_t>(panel)].Title : nullptr;
}

QWidget* TForm21::PageBody(int panel) const
{
    return Panel(panel) ? pages_[static_cast<size_t>(panel)].Body : nullptr;
}

QPushButton* TForm21::PreviousButton(int panel) const
{
    return Panel(panel) ? pages_[static_cast<size_t>(panel)].Previous : nullptr;
}

QPushButton* TForm21::NextButton(int panel) const
{
    return Panel(panel) ? pages_[static_cast<size_t>(panel)].Next : nullptr;
}

QPushButton* TForm21::CancelButton(int panel) const
{
    return Panel(panel) ? pages_[static_cast<size_t>(panel)].Cancel : nullptr;
}

namespace {

// A font name the wizard offers, as it is drawn on this computer: the name
// itself when the font is installed, else the family drawn in its place.
QString DrawnFontName(const QString& name)
{
    if (name.isEmpty() || QFontDatabase::families().contains(name))
        return name;
    return QFontInfo(QFont(name)).family();
}

} // namespace

void TForm21::SetModel(TEnhancedDocument* document, TWizardSettings* settings)
{
    Document = document;
    Settings = settings ? settings : ownSettings_.get();
    // The font lists name the font the previews draw, so a template saves it.
    for (TComboState TWizardSettings::*fonts : {&TWizardSettings::Cb1, &TWizardSettings::Cb10, &TWizardSettings::Cb7})
        Settings->SetComboText(fonts, DrawnFontName((Settings->*fonts).Text));
    // The lyrics font is made with the wizard in the face of the music page's list.
    if (Document && !Settings->Cb10.Text.isEmpty())
        Document->LyricFont.Name = Settings->Cb10.Text;
    // The album window starts at a size that suits this screen; an aspect
    // ratio or a template chosen afterwards replaces it.
    const QSize window =
        DefaultWizardWindowSize(ScreenSize(), QSize(Settings->SpinEdit1, Settings->SpinEdit2));
    Settings->SetValue(&TWizardSettings::SpinEdit1, window.width());
    Settings->SetValue(&TWizardSettings::SpinEdit2, window.height());
    SceneWindowWidth = window.width();
    SceneWindowHeight = window.height();
    ApplyMode(Settings->Mode());
    LoadGeneratePage();
    SprinklePage->RefreshRows();
    PlaybackPage->RefreshRows();
}

TWizardMode TForm21::Mode() const
{
    return Settings->Mode();
}

void TForm21::ApplyMode(TWizardMode mode)
{
    Settings->Tag = mode == TWizardMode::Video ? WizardVideoTag : 0;
    Settings->BitBtn55Tag = mode == TWizardMode::Screensaver ? WizardScreensaverTag : 0;
    setWindowTitle(WizardCaption(mode));
    BitBtn55->setText(mode == TWizardMode::Screensaver ? QStringLiteral("&Make screensavers...")
                                                       : QStringLiteral("&Generate EXE"));
    // A page the mode skips keeps the title it has: it is never shown.
    for (int panel = 1; panel <= WizardPanelCount; ++panel) {
        const QString title = WizardPageTitle(panel, mode);
        if (!title.isEmpty())
            PageTitle(panel)->setText(title);
    }
    if (PlaybackPage)
        PlaybackPage->StaticText2->setVisible(mode == TWizardMode::Video);
    if (Pages)
        Pages->Refresh();
}

void TForm21::HidePanels()
{
    for (int panel = 1; panel <= WizardPanelCount; ++panel)
        Panel(panel)->hide();
}

void TForm21::ShowPage(int panel)
{
    QWidget* page = Panel(panel);
    if (!page)
        return;
    const int from = CurrentPage();
    if (Pages && from != panel)
        Pages->LeavePage(from, panel);
    HidePanels();
    page->show();
    if (Pages && from != panel)
        Pages->EnterPage(panel, from);
    // The scene builders and templates write the photo rows meanwhile.
    if (PlaybackPage && from != panel && (panel == 7 || panel == 8))
        PlaybackPage->RefreshRows();
    QList<QWidget*> pages;
    for (int p = 1; p <= WizardPanelCount; ++p)
        pages << Panel(p);
    WizardPageShown(pages, page, GoesOn(panel));
}

QPushButton* TForm21::GoesOn(int panel) const
{
    const auto row = std::find_if(std::begin(PageButtons), std::end(PageButtons),
                                  [panel](const PageButtonRow& r) { return r.Panel == panel; });
    return row == std::end(PageButtons) ? nullptr : this->*(row->Next);
}

void TForm21::EnableAfterWork(bool enabled)
{
    setEnabled(enabled);
    if (enabled)
        FocusAfterWork(GoesOn(CurrentPage()), Panel(CurrentPage()));
}

int TForm21::CurrentPage() const
{
    for (int panel = 1; panel <= WizardPanelCount; ++panel)
        if (!Panel(panel)->isHidden())
            return panel;
    return 0;
}

void TForm21::NextPageClick()
{
    if (const int next = NextWizardPage(CurrentPage(), Mode()))
        ShowPage(next);
}

void TForm21::PreviousPageClick()
{
    if (const int previous = PreviousWizardPage(CurrentPage(), Mode()))
        ShowPage(previous);
}

void TForm21::ShowFFmpegError(const QString& text)
{
    if (!Form21)
        return;
    Form21->FFmpegDone = false;
    ShowMessage(Form21, QStringLiteral("Error: ") + text, MsgIcon::Error);
}

void TForm21::SetFFmpegDone()
{
    if (Form21)
        Form21->FFmpegDone = true;
}

void TForm21::ShowFFmpegProgress(double seconds)
{
    if (!Form21 || !Form21->PB2)
        return;
    QProgressBar* bar = Form21->PB2;
    const long double ms =
        std::clamp<long double>(static_cast<long double>(seconds) * 1000, bar->minimum(), bar->maximum());
    bar->setValue(static_cast<int>(DelphiRound(ms)));
    // There is no taskbar progress to mirror on this platform.
    PumpMessagesWhenDue();
}

void TForm21::OnLoadProgress(int total, int current)
{
    if (!Form21 || !Form21->PB2 || !Form21->Label67)
        return;
    Form21->Label67->setText(LoadingEmbellishmentText);
    if (current % 30 == 0)
        PumpMessages();
    if (!Form21)
        return;
    QProgressBar* bar = Form21->PB2;
    if (total > 0) {
        const long double part = static_cast<long double>(bar->maximum()) * current / total;
        bar->setValue(static_cast<int>(std::clamp<long double>(DelphiRound(part), bar->minimum(), bar->maximum())));
    }
    if (current >= total - 1) {
        bar->setValue(0);
        Form21->Label67->setText(GeneratingVideoText);
    }
}

void TForm21::UpdateMediaEvent()
{
    FFmpegOnError = &TForm21::ShowFFmpegError;
    FFmpegOnDone = &TForm21::SetFFmpegDone;
    FFmpegOnProgress = &TForm21::ShowFFmpegProgress;
    InstallFFmpegProgram();
}

const QStringList TForm21::HistoryBoxes = {QStringLiteral("ComboBox21"), QStringLiteral("ComboBox22"),
                                           QStringLiteral("ComboBox23"), QStringLiteral("ComboBox24"),
                                           QStringLiteral("ComboBox28")};

void TForm21::showEvent(QShowEvent* event)
{
    // A minimised wizard that is restored gets a show event from the window
    // system: it is not shown anew, and the show steps must not undo what the
    // user set meanwhile (the lyrics margin of the next video among them).
    if (event->spontaneous()) {
        QDialog::showEvent(event);
        FormActivate();
        return;
    }
    FormShow();
    QDialog::showEvent(event);
    FormActivate();
    // The preview needs the window on screen: it starts once the show is done.
    if (Pages)
        QTimer::singleShot(0, Pages, [pages = Pages] { pages->FormShown(); });
}

void TForm21::FormShow()
{
    // A box joins when its page is built; a page not built yet has none.
    for (const QString& name : HistoryBoxes)
        LoadFileEditHistory(findChild<QComboBox*>(name));
    if (Document)
        Document->LyricsMargin = 40;
    // A wizard opened for a built-in template builds it once it is on screen.
    if (Document && Document->UseTemplet == 1 && !templetBuilt_) {
        templetBuilt_ = true;
        QTimer::singleShot(0, this, [this] {
            if (Document)
                CreateTemplet(Document->TempletIndex);
        });
    }
    // Otherwise the template the chooser named is loaded once it is on screen.
    else if (Document && Document->UseTemplet == 0 && !templetBuilt_) {
        templetBuilt_ = true;
        QTimer::singleShot(0, this, [this] { LoadStartTemplet(); });
    }
}

void TForm21::FormActivate()
{
    if (VideoPage && Mode() != TWizardMode::Video)
        VideoPage->PlaceStereoOptions(generateStereoSlot_);
}

void TForm21::done(int result)
{
    // Closing waits for the album data file being written (it would delete it).
    if (writingAlbumData_)
        return;
    FormClose();
    QDialog::done(result);
}

void TForm21::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    HideBalloonTip();
    SceneListCount = 0;
    if (Form21 == this)
        Form21 = nullptr;
    // Whether the render window may be covered while a video is made is
    // remembered for the next wizard.
    WriteRegInt(QStringLiteral("Application"), QStringLiteral("ReadBufferChecked"), Settings->CheckBox29 ? 1 : 0);
    // The intermediate files of the writers: only our own, the folder is shared.
    DeleteOwnNumberedTempFiles(QStringLiteral(".dat"));
    for (const QString& converted : OwnTempFiles(convertedForPackage_))
        DeleteTempFile(converted);
    convertedForPackage_.clear();
}
