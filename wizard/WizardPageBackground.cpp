// Page 5 of the wizard: what the album shows behind the photos (a colour, a
// gradient, a picture, animation or video) and the floating 3D objects, all
// shown at once in the live preview.
#include "wizard/WizardPages.h"

#include "album/ChosenPicture.h"
#include "album/AlbumModel.h"
#include "album/BalloonTip.h"
#include "enhanced/BackgroundMedia.h"
#include "wizard/TForm21.h"
#include "enhanced/WizardFlow.h"
#include "wizard/WizardPageHistory.h"
#include "enhanced/WizardSettings.h"
#include "gl/FloatingObjects.h"
#include "gl/qzSlideClass.h"
#include "platform/FormControls.h"
#include "platform/WizardControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

const char* const BackgroundFilter =
    "All supported formats|*.bmp;*.bmpex;*.jpg;*.jpeg;*.gif;*.avi;*.mpg;*.mpeg;*.flv;*.wmv;*.asf;*.mp4;*.3gp;"
    "*.dat;*.vob;*.qzv;*.mov;*.f4v";
// Upper limit on the album photos used as textures for the floating objects.
constexpr int MaxFloatingPhotos = 6;

} // namespace

// Lays out page 5. Label40 and Label41 are members, unlike the other captions, because Cb4Click
// shows and hides them together with the third and fourth colour box.
void TWizardPages::BuildBackgroundPage(QWidget* body)
{
    auto* grid = new QGridLayout(body);
    const auto label = [body](const char* caption) { return new QLabel(QString::fromUtf8(caption), body); };
    const auto colorBox = [body](const char* name) { return MakeNamed<TColorBox>(body, QString::fromLatin1(name)); };
    const auto check = [body](const char* name, const char* caption) {
        auto* box = MakeNamed<QCheckBox>(body, QString::fromLatin1(name));
        box->setText(QString::fromUtf8(caption));
        return box;
    };
    CorBox4 = colorBox("CorBox4");
    grid->addWidget(label("background color:"), 0, 0);
    grid->addWidget(CorBox4, 0, 1);
    Ck11 = check("Ck11", "Gradient:");
    Cb4 = MakeNamed<QComboBox>(body, QStringLiteral("Cb4"));
    grid->addWidget(Ck11, 1, 0);
    grid->addWidget(Cb4, 1, 1);
    CorBox5 = colorBox("CorBox5");
    CorBox6 = colorBox("CorBox6");
    CorBox7 = colorBox("CorBox7");
    CorBox8 = colorBox("CorBox8");
    Label40 = MakeNamed<QLabel>(body, QStringLiteral("Label40"));
    Label40->setText(QStringLiteral("Color 3:"));
    Label41 = MakeNamed<QLabel>(body, QStringLiteral("Label41"));
    Label41->setText(QStringLiteral("Color 4:"));
    grid->addWidget(label("Color 1:"), 2, 0);
    grid->addWidget(CorBox5, 2, 1);
    grid->addWidget(label("Color 2:"), 2, 2);
    grid->addWidget(CorBox6, 2, 3);
    grid->addWidget(Label40, 3, 0);
    grid->addWidget(CorBox7, 3, 1);
    grid->addWidget(Label41, 3, 2);
    grid->addWidget(CorBox8, 3, 3);
    Ck10 = check("Ck10", "Continuous random transform");
    grid->addWidget(Ck10, 4, 0, 1, 2);

    Ck12 = check("Ck12", "Picture or animation:");
    Edit4 = MakeNamed<QLineEdit>(body, QStringLiteral("Edit4"));
    // Holds the path out of sight; ComboBox23 is the control the user works with.
    Edit4->hide();
    ComboBox23 = MakeNamed<QComboBox>(body, QStringLiteral("ComboBox23"));
    TieFileHistory(Edit4, ComboBox23, [this] { CorBox4Click(QStringLiteral("ComboBox23")); });
    BitBtn18 = MakeButton(body, QStringLiteral("BitBtn18"), QStringLiteral("&Browse..."));
    connect(BitBtn18, &QPushButton::clicked, this, &TWizardPages::BitBtn18Click);
    grid->addWidget(Ck12, 5, 0);
    grid->addWidget(ComboBox23, 5, 1, 1, 2);
    grid->addWidget(BitBtn18, 5, 3);
    ComboBox1 = MakeNamed<QComboBox>(body, QStringLiteral("ComboBox1"));
    grid->addWidget(label("Background picture or animation position:"), 6, 0);
    grid->addWidget(ComboBox1, 6, 1);

    CheckBox8 = check("CheckBox8", "Display 3D objects:");
    CheckBox9 = check("CheckBox9", "Flat");
    CheckBox10 = check("CheckBox10", "Cube");
    CheckBox11 = check("CheckBox11", "Sphere");
    CheckBox12 = check("CheckBox12", "Cone and cylinder");
    SpinEdit6 = MakeNamed<QSpinBox>(body, QStringLiteral("SpinEdit6"));
    grid->addWidget(CheckBox8, 7, 0);
    grid->addWidget(CheckBox9, 7, 1);
    grid->addWidget(CheckBox10, 7, 2);
    grid->addWidget(CheckBox11, 8, 1);
    grid->addWidget(CheckBox12, 8, 2);
    grid->addWidget(label("Number:"), 9, 0);
    grid->addWidget(SpinEdit6, 9, 1);
    ComboBox26 = MakeNamed<QComboBox>(body, QStringLiteral("ComboBox26"));
    grid->addWidget(label("Background style:"), 10, 0);
    grid->addWidget(ComboBox26, 10, 1);

    ScrollBox4 = MakeNamed<QFrame>(body, QStringLiteral("ScrollBox4"));
    ScrollBox4->setFixedSize(320, 240);
    grid->addWidget(ScrollBox4, 0, 4, 11, 1);
    grid->setRowStretch(11, 1);
}

// Prepares page 5. Every page except the one that follows it in the current mode counts as
// forward, and only then are a missing file replaced, the engine limits taken over and the tips
// shown. The page must be visible and the preview running before CorBox4Click can show anything.
void TWizardPages::EnterBackgroundPage(int from)
{
    TWizardSettings* s = Binder.Settings();
    if (!s)
        return;
    // Back from the page after this one (the music page, or the playback
    // page of a video) the preview only starts again.
    const bool forward = from != NextWizardPage(5, Form->Mode());
    if (forward) {
        WriteBadDrive(0);
        // Only the background file's setting goes back to its default; it is found in the key
        // table by its member pointer. A path that still exists is kept.
        if (!QFileInfo(s->Edit4).isFile()) {
            for (const TSettingKey& key : WizardSettingKeys)
                if (key.TextMember == &TWizardSettings::Edit4)
                    s->ApplyDefault(key, ProgramFolder);
            Binder.Refresh();
        }
    }
    if (!StartPreview(ScrollBox4, forward))
        return;
    if (forward)
        TakeOverEngineLimits();
    Preview.StartTimer();
    // Loads colours and picture into the preview just started. Called earlier it would return
    // without doing anything.
    CorBox4Click();
    // The balloon points at a control, so it waits for a form that is on screen.
    if (forward && Form->isVisible())
        ShowBalloonTip(ComboBox23, QStringLiteral("Tips"),
                       QStringLiteral("Background supports AVI, MPG, MPEG, WMV, 3GP, MP4, MOV and other video "
                                      "format.\r\nOf course also supports BMP, jpg, GIF format images, and "
                                      "animation."));
    if (forward)
        FlashControl(BitBtn18, false);
    if (from == 4)
        PlayGuidedTip(QStringLiteral("ShowAboutBack"), QStringLiteral("008.mp3"));
}

// Rebuilds the preview background from the settings: plan, colours, picture if the plan asks for
// one, then type and setup. Changes to colours, gradient kind and file all end here. The sender
// name matters only when it is CorBox4.
void TWizardPages::CorBox4Click(const QString& sender)
{
    TWizardSettings* s = Binder.Settings();
    if (!s || !(PageVisible(4) || PageVisible(5) || PageVisible(6)))
        return;
    // Choosing the plain colour resets the file's tag. This comes before the engine checks, so it
    // takes effect even while no preview is running.
    if (sender == QLatin1String("CorBox4"))
        s->Edit4Tag = 0;
    TqzSlideClass* engine = Preview.PreviewSlide.get();
    if (!engine || !Preview.Running())
        return;
    try {
        // The plan is told whether the file exists, so the choice between picture and colours
        // takes a missing file into account.
        const TPreviewBackground plan = PlanPreviewBackground(*s, QFileInfo(s->Edit4).isFile());
        // The colours go in before the picture, so they are in place even if the load then fails.
        SetBackgroundColors(*engine, plan);
        if (plan.LoadPicture) {
            Preview.LoadBkimage(s->Edit4, plan.Color);
            // The load may leave no slide behind, and the engine pointer taken above would then
            // point to nothing usable.
            if (!Preview.PreviewSlide)
                return;
        }
        // The type is set first because SetupBackground works on the engine's current state.
        engine->BackType = plan.Type;
        engine->SetupBackground();
    } catch (...) {
        // The preview keeps what it had.
    }
}

// Shows the third and fourth colour only for gradient kind 2, the one that uses four colours, and
// redraws the background. For the other kinds the two boxes and their labels are hidden.
void TWizardPages::Cb4Click()
{
    TWizardSettings* s = Binder.Settings();
    if (!s)
        return;
    // The model swapped the default colours when the kind changed.
    const bool vertex = s->Cb4.ItemIndex == 2;
    for (QWidget* w : std::initializer_list<QWidget*>{CorBox7, CorBox8, Label40, Label41})
        w->setVisible(vertex);
    CorBox4Click(QStringLiteral("Cb4"));
}

void TWizardPages::BitBtn18Click()
{
    TWizardSettings* s = Binder.Settings();
    if (!s || !ChooseFile)
        return;
    HideBalloonTip();
    const QString file =
        ChooseFile(QString::fromLatin1(BackgroundFilter), DialogStart(s->Edit4, QStringLiteral("Background/")));
    if (!file.isEmpty() && AcceptChosenMedia(Form, file)) {
        // Lets events still waiting after the file dialog, such as repaints, be handled before
        // loading holds up the window.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        // No timer tick should draw the preview while its background is being exchanged. The timer
        // is started again at the end.
        Preview.Timer1->stop();
        // The order matters: the settings take the file, the controls show it, CorBox4Click loads
        // it from the settings, and the history then takes it from ComboBox23.
        s->ChooseBackgroundFile(file);
        Binder.Refresh();
        CorBox4Click(QStringLiteral("BitBtn18"));
        AddFileEditHistory(ComboBox23);
    }
    // Outside the block above, so the preview also goes on after a cancelled or refused choice.
    if (Preview.Running())
        Preview.StartTimer();
}

// Brings the floating objects in the preview in line with the settings. Switching them on builds
// the textures once and then sets the number of each shape; switching them off sets all four
// numbers to 0. It works only while page 5 is visible and its preview runs.
void TWizardPages::CheckBox8Click()
{
    TWizardSettings* s = Binder.Settings();
    if (!s || !PageVisible(5))
        return;
    TqzSlideClass* engine = Preview.PreviewSlide.get();
    if (!engine || !Preview.Running())
        return;
    try {
        if (s->CheckBox8) {
            // Building textures from photos is slow, so later calls skip it and change only the
            // numbers. The flag is set after the build succeeds, so a build that throws is tried
            // again at the next call.
            if (!FloatingTexturesBuilt) {
                QApplication::setOverrideCursor(Qt::WaitCursor);
                std::vector<QByteArray> pictures;
                // Both the album's count and the real list size limit the loop, so the index stays
                // inside Photos. With 10 photos the first 6 are used, with 3 all of them.
                const int count = std::min({PhotoCount, static_cast<int>(Photos.size()), MaxFloatingPhotos});
                for (int i = 0; i < count; ++i)
                    pictures.push_back(Photos[static_cast<size_t>(i)].Photo);
                MakeFloatingTextures(*engine, pictures, true, 0xFFFFFF);
                FloatingTexturesBuilt = true;
                QApplication::restoreOverrideCursor();
            }
            // The four entries are used in this order: flat shapes, boxes, spheres, cylinders.
            const std::array<int, 4> counts = s->FloatingObjectCounts();
            Binder.Refresh();
            SetFloatingRects(*engine, counts[0], s->CheckBox9, false, false, true, true, 0);
            SetFloatingBoxes(*engine, counts[1], s->CheckBox10, false, false, true, true, 0);
            SetFloatingSpheres(*engine, counts[2], false, false, true, true, 0);
            SetFloatingCylinders(*engine, counts[3], false, false, true, true, 0);
        } else {
            // A number of 0 takes each kind out of the preview, while FloatingTexturesBuilt stays
            // set, so switching on again does not rebuild the textures.
            SetFloatingRects(*engine, 0, s->CheckBox9, false, false, true, true, 0);
            SetFloatingBoxes(*engine, 0, s->CheckBox10, false, false, true, true, 0);
            SetFloatingSpheres(*engine, 0, false, false, true, true, 0);
            SetFloatingCylinders(*engine, 0, false, false, true, true, 0);
        }
    } catch (...) {
        // An exception during the texture build would otherwise leave the wait cursor on. When no
        // override is active, Qt ignores this call.
        QApplication::restoreOverrideCursor();
    }
}
