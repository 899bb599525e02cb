/*
 * Builds and binds the wizard's setting pages and runs what happens when one is entered, left or
 * changed. A change made in a control goes through the binder into the settings, and
 * SettingChanged then picks the handler by the control's name. EnterPage and LeavePage get the
 * page moved from or to, which tells forward from back and so decides on previews, tips and
 * checks. The pages share one preview, so a page that started it stops it on leaving. Handlers
 * read the settings through the binder, which must be given the form's settings again when these
 * are replaced; Refresh does that.
 */
#include "wizard/WizardPages.h"

#include "album/BalloonTip.h"
#include "album/AppState.h"
#include "album/MainServices.h"
#include "album/Settings.h"
#include "album/kdImageView.h"
#include "album/qzPlayer.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "enhanced/WizardFlow.h"
#include "wizard/WizardPageSprinkles.h"
#include "wizard/WizardPageVideo.h"
#include "enhanced/WizardSettings.h"
#include "gl/GlTarget.h"
#include "gl/qzSlideClass.h"
#include "media/WaveMix.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WizardControls.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QWidget>

// The order counts: the pages are built first, then the scene lists are filled, then the controls
// are bound, and only then do changes reach SettingChanged. No handler can thus run while a
// control it uses is still null.
TWizardPages::TWizardPages(TForm21* form) : Form(form), Preview(form)
{
    ProgramFolder = ::ProgramFolder();
    // Material folders are appended without a separator, so the slash is added here: "C:/Album"
    // becomes "C:/Album/". An empty folder stays empty, as a lone slash would point to the root of
    // the drive.
    if (!ProgramFolder.isEmpty() && !ProgramFolder.endsWith(QLatin1Char('/')))
        ProgramFolder += QLatin1Char('/');
    EditorFolder = ImageEditorFolder();
    ChooseFile = [form](const QString& filter, const QString& current) {
        return ChooseOpenFileDialog(form, filter, current);
    };
    ChooseFont = [form](TFontSettings& font) { return EditFontSettings(form, font); };
    ChooseColor = [form](TColor& color) {
        const QColor chosen = QColorDialog::getColor(ColorToQColor(color), form);
        // A cancelled colour dialog returns an invalid colour; the caller's colour is then left
        // untouched.
        if (!chosen.isValid())
            return false;
        color = QColorToColor(chosen);
        return true;
    };
    // Set before any preview can start. It asks the binder for the settings when it is called, so
    // it acts on those bound at that time, and CheckBox39 is both unticked and locked.
    Preview.OnSoftwareRenderer = [this] {
        if (TWizardSettings* s = Binder.Settings()) {
            s->SetChecked(&TWizardSettings::CheckBox39, false);
            s->CheckBox39Enabled = false;
            s->ScrollBox4Tag = 1;
        }
    };

    BuildWindowSizePage(form->PageBody(1));
    BuildLoadingPage(form->PageBody(2));
    BuildCaptionPage(form->PageBody(3));
    BuildBackgroundPage(form->PageBody(5));
    BuildPhotoTextPage(form->PageBody(9));
    BuildMusicPage(form->PageBody(6));
    BuildKaraokePage(form->PageBody(15));
    BuildStartPage(form->PageBody(4));
    BuildEndPage(form->PageBody(12));
    UpdatePTPW3DList();
    // The numbers are panel numbers, the same as in the PageBody calls above. A page added there
    // needs its number here too, or its controls stay unbound.
    for (int panel : {1, 2, 3, 4, 5, 6, 9, 12, 15})
        Binder.BindAll(form->PageBody(panel));
    Binder.OnChanged = [this](const QString& name) { SettingChanged(name); };
    Binder.SetSettings(form->Settings);
}

TWizardPages::~TWizardPages()
{
    // ReadWizardSounds is not a member and would outlive this object, so it is emptied here, after
    // the preview has been stopped.
    Preview.Stop();
    ReadWizardSounds = nullptr;
}

// Rebinding comes first because every handler below reads the settings through the binder. The
// handlers are then called directly, as enabled states and previews depend on values that may have
// been set without a control changing.
void TWizardPages::Refresh()
{
    Binder.SetSettings(Form->Settings);
    ApplyModeControls();
    Ck7Click(false);
    Ck1Click();
    Cb4Click();
    CK8Click();
    CheckBox42Click();
    if (PaintBox1)
        PaintBox1->update();
    SingleTextChanged();
}

TEnhancedDocument& TWizardPages::Doc() const
{
    // The fonts and lists of a wizard that has no document yet.
    static TEnhancedDocument own;
    // The stand-by document is static: all instances share it, and what is put into it stays until
    // the program ends.
    return Form->Document ? *Form->Document : own;
}

bool TWizardPages::PageVisible(int panel) const
{
    QWidget* page = Form->Panel(panel);
    // isHidden looks at the page's own flag, where isVisible would also be false while the form is
    // off screen. The current page is therefore found even before the form appears.
    return page && !page->isHidden();
}

void TWizardPages::WriteBadDrive(int value)
{
    WriteRegInt(QString::fromLatin1(AppSection), QStringLiteral("BadDrive"), value);
}

// Needs an engine, so it has to follow a successful start of the preview; without one the limits
// stay as they were.
void TWizardPages::TakeOverEngineLimits()
{
    TWizardSettings* s = Binder.Settings();
    TqzSlideClass* engine = Preview.PreviewSlide.get();
    if (!s || !engine)
        return;
    // A size of 0 or less says nothing usable, and the earlier limit stays.
    if (engine->MaxTexSize > 0)
        MaxVideoSize = engine->MaxTexSize;
    Form->OffscreenOutputAvailable = engine->Target && engine->Target->Capabilities().MaxRenderbufferSize > 0;
    // Multisampling support both unlocks the box and ticks it, even if the user had unticked it.
    // Without support the box is locked and its tick left alone.
    s->CheckBox45Enabled = engine->MultisampleSupported;
    if (s->CheckBox45Enabled)
        s->SetChecked(&TWizardSettings::CheckBox45, true);
    Binder.Refresh();
}

bool TWizardPages::StartPreview(QFrame* panel, bool retry)
{
    // A form not on screen has no window to draw into: the preview starts
    // when it is shown.
    if (!Form->isVisible())
        return false;
    return Preview.Start(panel, retry);
}

// Makes up for the preview that StartPreview refused while the form was off screen. The page found
// visible is entered as if coming forward, so page 5 is told it was reached from 4, and page 12
// from 15. An engine that already exists means there is nothing to catch up on.
void TWizardPages::FormShown()
{
    shown_ = true;
    Refresh();
    if (Preview.PreviewSlide)
        return;
    if (PageVisible(2))
        EnterLoadingPage(true);
    else if (PageVisible(5))
        EnterBackgroundPage(4);
    else if (PageVisible(4))
        EnterStartPage(3);
    else if (PageVisible(12))
        EnterEndPage(15);
    else if (PageVisible(3))
        RefTextEff();
    else if (PageVisible(9))
        ReCreatekdImg1();
}

void TWizardPages::EnterPage(int panel, int from)
{
    // A page shows the model as it is now, whatever set it meanwhile.
    Binder.Refresh();
    switch (panel) {
    case 1:
        ApplyModeControls();
        break;
    case 2:
        // Only the way forward from page 1 asks for a retry; coming back from page 3 does not.
        EnterLoadingPage(from == 1);
        break;
    case 3:
        RefTextEff();
        // In video mode the window page leads here straight away.
        if (from == PreviousWizardPage(3, Form->Mode()) &&
            PlayGuidedTip(QStringLiteral("ShowAboutTitle"), QStringLiteral("006.mp3")))
            ShowBalloonTip(Ck1, QStringLiteral("Tips"),
                           QLatin1Char('"') + Ck1->text() +
                               QStringLiteral("\"Options can set whether to display the title."));
        break;
    case 4:
        EnterStartPage(from);
        break;
    case 5:
        EnterBackgroundPage(from);
        break;
    case 12:
        EnterEndPage(from);
        break;
    case 6:
        // The list is filled again at each entry, so it shows what the document holds now.
        ShowMusicList();
        if (from == 5)
            PlayGuidedTip(QStringLiteral("ShowAboutMusic"), QStringLiteral("009.mp3"));
        break;
    case 7:
        // Coming back to this page skips both the length line and the tip.
        if (from != PreviousWizardPage(7, Form->Mode()))
            break;
        // A video has no music page: the length line shows what the pages
        // before set.
        if (Form->Mode() == TWizardMode::Video && Form->VideoPage) {
            // A length that cannot be worked out must not keep the page from opening, so the
            // exception ends here and the tip still plays.
            try {
                Form->VideoPage->RefVideoInfo(false);
            } catch (...) {
            }
        }
        PlayGuidedTip(QStringLiteral("ShowAboutPlaySet"), QStringLiteral("010.mp3"));
        break;
    case 9:
        // Back from the lyrics page the preview is as it was.
        if (from != 15 || !kdImg1->CanReDraw)
            ReCreatekdImg1();
        if (from == 11)
            PlayGuidedTip(QStringLiteral("ShowAboutInfo"), QStringLiteral("013.mp3"));
        break;
    case 15:
        if (from == 9 || from == 12)
            PlayGuidedTip(QStringLiteral("ShowAboutKLOK"), QStringLiteral("014.mp3"));
        break;
    case 13:
        if (from == 12)
            FlashControl(Form->BitBtn55, false);
        break;
    case 14:
        // The length line follows what the other pages changed.
        if (Form->VideoPage)
            Form->VideoPage->RefVideoInfo(false);
        // Comes after the length line, because it may ask a question and open the sound synthesis
        // tool.
        if (from == 12)
            EnterVideoPageFromEnd();
        break;
    default:
        break;
    }
}

void TWizardPages::LeavePage(int panel, int to)
{
    // Hidden before the switch, since leaving page 8 for page 11 puts up a new balloon that has to
    // stay.
    HideBalloonTip();
    TWizardSettings* s = Binder.Settings();
    // The synced lyrics of a video keep the karaoke page's margin from the
    // moment the pages around the end animation page are left.
    const bool marginTaken = (panel == 15 && to == 12) || (panel == 12 && (to == 13 || to == 14)) ||
                             ((panel == 13 || panel == 14) && to == 12);
    // Going from 15 to 12 or from 12 to 14 copies the margin, while going from 12 back to 15 does
    // not, as the user is then about to edit it.
    if (marginTaken && s && Form->Document)
        Form->Document->LyricsMargin = s->SpinEdit19;
    switch (panel) {
    case 1:
        // A video goes on past the loading animation page as if through it.
        if (to == 3)
            WriteBadDrive(0);
        break;
    case 2:
        // The preview is shared with the pages that follow, so it has to be free before the next
        // one starts it on its own panel.
        Preview.Stop();
        if (to == 3)
            WriteBadDrive(0);
        break;
    case 3:
        // Applies to the way forward only. A title of nothing but spaces counts as empty and
        // switches the caption off; going back to page 1 or 2 leaves the tick as it is.
        if (s && to != 2 && to != 1) {
            WriteBadDrive(1);
            if (s->Edit1.trimmed().isEmpty())
                s->SetChecked(&TWizardSettings::Ck1, false);
            Binder.Refresh();
        }
        break;
    case 4:
        Preview.Stop();
        break;
    case 12:
        LeaveEndPage(to);
        break;
    case 6:
        if (to == 7) {
            // The music list is checked on the way forward only; going back to page 5 leaves it as
            // it stands.
            WriteBadDrive(0);
            CheckMusicList();
        }
        break;
    case 7:
        if (to == 8) {
            WriteBadDrive(0);
            PlayGuidedTip(QStringLiteral("ShowAboutMask"), QStringLiteral("011.mp3"));
        }
        break;
    case 8:
        // The balloon and the flashing point at a button of the next page, so SprinklePage must
        // exist already.
        if (to == 11 && Form->SprinklePage) {
            QPushButton* add = Form->SprinklePage->BitBtn58;
            ShowBalloonTip(add, QStringLiteral("Tips"),
                           QStringLiteral("Click on the \"") + CaptionText(add->text())
                               + QStringLiteral("\" button, you can add a variety of embellishments to enhance your "
                                                "photo album results.\r\n\r\nFor example, let the album at a specified "
                                                "time, specify a location, display the specified image, animation, "
                                                "text, 3D objects and so on."));
            FlashControl(add, false);
            PlayGuidedTip(QStringLiteral("ShowAboutSprinke"), QStringLiteral("012.mp3"));
        }
        break;
    case 5:
        Preview.Stop();
        if (to != 4)
            WriteBadDrive(0);
        // Reset together with the preview, so that the next visit does not count the floating
        // textures as built.
        FloatingTexturesBuilt = false;
        break;
    default:
        break;
    }
}

void TWizardPages::EnterVideoPageFromEnd()
{
    TWizardSettings* s = Binder.Settings();
    PlayGuidedTip(QStringLiteral("ShowAboutVideoMusic"), QStringLiteral("016.mp3"));
    // Music that is already chosen and exists makes the question needless. A path whose file is
    // gone counts as no music, so the question comes again.
    if (!s || QFileInfo(s->Edit13).isFile() || !Form->VideoPage)
        return;
    if (ShowMessage(Form,
                    QStringLiteral("Do you want to use \"Sound synthesis tool\" making an album background music "
                                   "now?\r\n\r\n* Tip: Use sound synthesis tool can add multiple background "
                                   "music;\r\n\r\n       You can add video Embellishment's audio"),
                    MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes)
        Form->VideoPage->N24Click();
}

QString TWizardPages::DialogStart(const QString& current, const QString& materialFolder) const
{
    // An empty path is no file and falls through to the material folder. If that is missing too,
    // the empty result leaves the choice to the dialog.
    if (QFileInfo(current).isFile())
        return current;
    const QString folder = ProgramFolder + materialFolder;
    return QFileInfo(folder).isDir() ? folder : QString();
}

bool TWizardPages::PlayGuidedTip(const QString& tipName, const QString& sound)
{
    // The limit is checked before anything else, so a tip that is used up neither creates a player
    // nor sounds. Callers that add a balloon rely on the result to show it only along with the
    // sound.
    if (!CanShowTips(tipName, 3))
        return false;
    if (!TipPlayer)
        TipPlayer = std::make_unique<TqzPlayer>();
    PlaySoundTip(*TipPlayer, sound);
    return true;
}

// Runs after the binder has stored the change, so the handlers find the new value in the settings.
// Names are compared in order and the first match ends the search; a name found nowhere needs no
// more than the storing. A new control with an effect on the preview has to be added to one of the
// lists or branches.
void TWizardPages::SettingChanged(const QString& name)
{
    static const QStringList captionNames = {"Edit1", "Cb1", "Cb2", "CorBox1", "Ck2", "Ck3", "Ck4", "Ck5"};
    static const QStringList backgroundNames = {"CorBox5", "CorBox6", "CorBox7", "CorBox8",
                                                "Ck10",    "ComboBox1", "Ck11",  "Ck12"};
    static const QStringList photoTextNames = {
        "ComboBox12", "ComboBox13", "ComboBox15", "ComboBox17", "CheckBox32", "CheckBox31", "CheckBox33",
        "CheckBox34", "SpinEdit15", "SpinEdit14", "SpinEdit16", "SpinEdit17", "Ck13",       "Ck14",
        "Ck15",       "Ck16"};
    static const QStringList singleTextNames = {"Cb7", "Cb8", "CorBox9", "Ck18", "Ck19", "Ck20", "CK21"};
    static const QStringList floatingNames = {"CheckBox8", "CheckBox9", "CheckBox10", "CheckBox11", "CheckBox12",
                                              "SpinEdit6"};
    if (name == QLatin1String("SpinEdit3")) {
        SpinEdit3Change();
    } else if (name == QLatin1String("Rb6") || name == QLatin1String("Rb7")) {
        PaintBox1->update();
    } else if (name == QLatin1String("Ck7")) {
        Ck7Click(true);
    } else if (name == QLatin1String("CorBox2")) {
        CorBox2Change();
    } else if (name == QLatin1String("CK8")) {
        CK8Click();
    } else if (name == QLatin1String("CheckBox42")) {
        CheckBox42Click();
    } else if (name == QLatin1String("CorBox3") || name == QLatin1String("Ck9")) {
        CorBox3Change();
    } else if (name == QLatin1String("Ck1")) {
        Ck1Click();
    } else if (captionNames.contains(name)) {
        RefTextEff();
    } else if (name == QLatin1String("Cb3")) {
        Cb3Click();
    } else if (name == QLatin1String("CorBox4")) {
        // The name goes along because CorBox4Click treats a colour chosen by hand in CorBox4
        // differently from a change in another background control.
        CorBox4Click(name);
    } else if (name == QLatin1String("Cb4")) {
        Cb4Click();
    } else if (backgroundNames.contains(name)) {
        CorBox4Click(name);
    } else if (floatingNames.contains(name)) {
        CheckBox8Click();
    } else if (name == QLatin1String("Cb9")) {
        Cb9Click();
    } else if (singleTextNames.contains(name)) {
        RefTextEff1();
    } else if (photoTextNames.contains(name)) {
        // Drawing is worth it only while page 9 is shown. Entering that page from any page but 15
        // creates the picture anew from the settings.
        if (PageVisible(9))
            ReDrawkdimg1();
    }
}
