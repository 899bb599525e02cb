/*
 * Edits the settings of one particle effect and hands them over as a TParticleDialogResult. Values
 * and SetValues move that record out of and into the controls; a change of preset or picture runs
 * this round trip with ApplyParticlePreset in the middle. applying_ keeps the round trip from
 * starting itself again, and activated_ limits the automatic preset to the first showing. The
 * window size has to be set before the dialog is shown, since the preset and the size picker both
 * use it. OK repairs the time texts and checks the picture before accepting.
 */
#include "dialogs/TForm76.h"

#include "album/ChosenPicture.h"
#include "album/BalloonTip.h"
#include "album/MainServices.h"
#include "album/PictureRoutines.h"
#include "dialogs/TForm22.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/WizardControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

namespace {

// Shared by TakePicture and the check on OK, so both refuse an unreadable picture in the same
// words.
QString ReadPictureErrorText()
{
    return QStringLiteral("Reads the image file data error, please re-select another available picture files.");
}

} // namespace

// The lists are filled before the signals are connected, so filling them runs no handler; the two
// time handlers are then called once by hand to bring the custom time boxes in line. The preset is
// not applied here but in FormActivate, after RunParticleDialogForm has set the window size.
TForm76::TForm76(const QStringList& timingList, QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form76"));
    setWindowTitle(QStringLiteral("Add particle effects"));
    // The leading :: picks the free function; without it the name would mean the member being
    // assigned.
    ProgramFolder = ::ProgramFolder();

    ComboBox1 = MakeNamed<QComboBox>(this, QStringLiteral("ComboBox1"));
    ComboBox1->addItems(ParticlePresetNames());
    // Stores each box under its own number, so SpinEdit[0] stays null and loops over the array
    // must start at 1.
    const auto spin = [this](int n, int low, int high, int value) {
        SpinEdit[static_cast<size_t>(n)] = MakeSpin(this, QStringLiteral("SpinEdit%1").arg(n), low, high, value);
        return SpinEdit[static_cast<size_t>(n)];
    };
    spin(1, 1, 300, 16);
    spin(2, 0, 300, 70);
    spin(3, 0, 300, 70);
    // Boxes 4 to 6 are the initial angles, 7 to 9 the final ones. The halved limits span
    // 1073741823 - (-1073741824) = 2147483647, which just fits an int; the full limits would not.
    for (int n = 4; n <= 9; ++n)
        spin(n, INT_MIN / 2, INT_MAX / 2, 0);
    spin(10, 1, 200, 98);
    spin(11, -1000, 1000, -100);
    spin(12, -1000, 1000, 100);
    spin(13, -1000, 1000, 100);
    spin(14, -1000, 1000, 100);
    spin(15, 0, 9, 7);
    // Entry 0 is a filler, so a caption's index equals its check box number.
    static const char* const checks[6] = {nullptr, "Random calculated opacity", "Random X", "Random calculate the size",
                                          "Random Y", "Random Z"};
    for (int n = 1; n <= 5; ++n)
        CheckBox[static_cast<size_t>(n)] = MakeCheck(this, QStringLiteral("CheckBox%1").arg(n),
                                                     QString::fromLatin1(checks[n]), false);
    Label3 = new QLabel(QStringLiteral("Particle picture:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    Button1 = MakeButton(this, QStringLiteral("Button1"), QStringLiteral("&Browse..."));
    Edit2 = MakeDecimalEdit(this, QStringLiteral("Edit2"), QStringLiteral("1.5"));
    Edit3 = MakeDecimalEdit(this, QStringLiteral("Edit3"), QStringLiteral("6.5"));
    Button2 = MakeButton(this, QStringLiteral("Button2"), QStringLiteral("&Set the initial size..."));
    Button3 = MakeButton(this, QStringLiteral("Button3"), QStringLiteral("Set the &final size..."));
    ComboBox2 = MakeNamed<QComboBox>(this, QStringLiteral("ComboBox2"));
    ComboBox3 = MakeNamed<QComboBox>(this, QStringLiteral("ComboBox3"));
    ComboBox2->addItems(timingList);
    ComboBox3->addItems(timingList);
    // Selects entry 1, the custom time, if there is one: two or more entries give 1, a single
    // entry gives 0, and an empty list gives -1, which means no selection.
    ComboBox2->setCurrentIndex(std::min(1, static_cast<int>(timingList.size()) - 1));
    ComboBox3->setCurrentIndex(std::min(1, static_cast<int>(timingList.size()) - 1));
    Edit4 = MakeDecimalEdit(this, QStringLiteral("Edit4"), QStringLiteral("1"));
    Edit5 = MakeDecimalEdit(this, QStringLiteral("Edit5"), QStringLiteral("10"));
    Label4Time = new QLabel(QStringLiteral("Specified time:"), this);
    Label5Time = new QLabel(QStringLiteral("Specified time:"), this);
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&OK"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    BitBtn1->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Effects:"), ComboBox1);
    form->addRow(QStringLiteral("Number:"), SpinEdit[1]);
    form->addRow(Label3, MakeRow({Edit1, Button1}));
    form->addRow(QStringLiteral("Basic time:"), MakeRow({Edit2, new QLabel(QStringLiteral("s"), this)}));
    form->addRow(QStringLiteral("Random increased time:"), MakeRow({Edit3, new QLabel(QStringLiteral("s"), this)}));
    form->addRow(QStringLiteral("Initial opacity:"), MakeRow({SpinEdit[2], new QLabel(QStringLiteral("%"), this)}));
    form->addRow(QStringLiteral("Final opacity:"), MakeRow({SpinEdit[3], new QLabel(QStringLiteral("%"), this)}));
    form->addRow(QString(), CheckBox[1]);
    form->addRow(QStringLiteral("Initial angle:"), MakeRow({SpinEdit[4], SpinEdit[5], SpinEdit[6]}));
    form->addRow(QStringLiteral("Final angle:"), MakeRow({SpinEdit[7], SpinEdit[8], SpinEdit[9]}));
    form->addRow(QString(), MakeRow({CheckBox[2], CheckBox[4], CheckBox[5]}));
    form->addRow(QString(), MakeRow({Button2, Button3, CheckBox[3]}));
    form->addRow(QStringLiteral("Appear time:"), MakeRow({ComboBox2, Label4Time, Edit4}));
    form->addRow(QStringLiteral("Disappear time:"), MakeRow({ComboBox3, Label5Time, Edit5}));
    form->addRow(QStringLiteral("Accounted screen range:"), SpinEdit[10]);
    form->addRow(QStringLiteral("The initial position and screen size ratio:"), MakeRow({SpinEdit[11], SpinEdit[12]}));
    form->addRow(QStringLiteral("Final position and screen size ratio:"), MakeRow({SpinEdit[13], SpinEdit[14]}));
    form->addRow(QStringLiteral("Layer ID:"), SpinEdit[15]);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addLayout(OkCancelRow(BitBtn1, BitBtn2));

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TForm76::ComboBox1Click);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TForm76::ComboBox2Click);
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, &TForm76::ComboBox3Click);
    connect(Button1, &QPushButton::clicked, this, &TForm76::Button1Click);
    // Hands a typed path to the same TakePicture as a browsed one, so it is checked alike and also
    // applies the preset again.
    TakeTypedFile(Edit1, [this](const QString& file) { return TakePicture(file); });
    connect(Button2, &QPushButton::clicked, this, &TForm76::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm76::Button3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm76::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    ComboBox2Click();
    ComboBox3Click();
    // ChoosePicture and PickSize are replaceable members; Button1Click and SetImageSize test them
    // for being empty before calling.
    ChoosePicture = [this](const QString& filter, const QString& current) {
        return ChooseOpenFileDialog(this, filter, current);
    };
    // The sizes are picked on the album window with the particle centred.
    PickSize = [this](const QImage& particle, int windowWidth, int windowHeight, QSize& size) {
        // A 200 x 100 size in an 800 x 600 window gives a rectangle starting at (300, 250).
        QRect layer((windowWidth - size.width()) / 2, (windowHeight - size.height()) / 2, size.width(),
                    size.height());
        // Passed because PickLayer takes an opacity; what it holds afterwards is not used, as the
        // dialog has its own opacity boxes.
        int opacity = 100;
        // Without a particle picture there is nothing to place, so this counts as a cancel and
        // size stays as it was.
        if (particle.isNull()
            || !TForm22::PickLayer(this, QSize(windowWidth, windowHeight),
                                   Bitmap::FromQImage(particle, PixelFormat::pf32bit), layer, opacity))
            return false;
        // Only the size matters to the caller; the position of the layer is dropped.
        size = layer.size();
        return true;
    };
}

// Reads the controls as they stand, without checking or repairing the texts; BitBtn1Click does
// that before the dialog is accepted. The zooms come from members because no control holds them.
TParticleDialogResult TForm76::Values() const
{
    TParticleDialogResult d;
    d.ComboBox1 = ComboBox1->currentIndex();
    for (int n = 1; n <= 15; ++n)
        d.SpinEdit[static_cast<size_t>(n)] = SpinEdit[static_cast<size_t>(n)]->value();
    for (int n = 1; n <= 5; ++n)
        d.CheckBox[static_cast<size_t>(n)] = CheckBox[static_cast<size_t>(n)]->isChecked();
    d.Edit1 = Edit1->text();
    d.Edit2 = Edit2->text();
    d.Edit3 = Edit3->text();
    d.Edit4 = Edit4->text();
    d.Edit5 = Edit5->text();
    d.ComboBox2 = ComboBox2->currentIndex();
    d.ComboBox3 = ComboBox3->currentIndex();
    d.StartZoomX = StartZoomX;
    d.StartZoomY = StartZoomY;
    d.EndZoomX = EndZoomX;
    d.EndZoomY = EndZoomY;
    return d;
}

// Spin boxes clamp what they are given, so Values may return something else than was set: a layer
// of 12 becomes 9 in SpinEdit[15].
void TForm76::SetValues(const TParticleDialogResult& d)
{
    // Putting back the earlier state instead of plain false keeps an outer call's guard in force
    // when calls nest.
    const bool wasApplying = applying_;
    applying_ = true;   // setting the preset list must not apply the preset again
    ComboBox1->setCurrentIndex(d.ComboBox1);
    applying_ = wasApplying;
    for (int n = 1; n <= 15; ++n)
        SpinEdit[static_cast<size_t>(n)]->setValue(d.SpinEdit[static_cast<size_t>(n)]);
    for (int n = 1; n <= 5; ++n)
        CheckBox[static_cast<size_t>(n)]->setChecked(d.CheckBox[static_cast<size_t>(n)]);
    Edit1->setText(d.Edit1);
    Edit2->setText(d.Edit2);
    Edit3->setText(d.Edit3);
    Edit4->setText(d.Edit4);
    Edit5->setText(d.Edit5);
    // If an index changes, the connected handler runs at once and shows or hides the matching
    // seconds box.
    ComboBox2->setCurrentIndex(d.ComboBox2);
    ComboBox3->setCurrentIndex(d.ComboBox3);
    StartZoomX = d.StartZoomX;
    StartZoomY = d.StartZoomY;
    EndZoomX = d.EndZoomX;
    EndZoomY = d.EndZoomY;
}

// Both event types lead to FormActivate, which does its work once, so their order and number do
// not matter.
bool TForm76::event(QEvent* e)
{
    // The first showing counts as the first activation: a window manager may
    // activate the dialog late, or never under the offscreen platform.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        FormActivate();
    return QDialog::event(e);
}

// QDialog's accept and reject both end here, so this one override takes the balloon down whichever
// way the dialog finishes.
void TForm76::done(int r)
{
    HideBalloonTip();
    QDialog::done(r);
}

void TForm76::FormActivate()
{
    // The preset fills the dialog when it is first shown; coming back to the
    // dialog (from the size picker, the file dialog or another window) must
    // not throw away what the user has set since.
    if (!activated_) {
        // Set before the calls below, so an activation event that arrives during them finds the
        // work already claimed.
        activated_ = true;
        ComboBox1Click();
        // The tip has to come after the preset, because ComboBox1Click hides the balloon.
        ShowInfo();
    }
}

void TForm76::ShowInfo()
{
    // Visibility is tested first, so CanShowTips is not asked on behalf of a dialog that is not on
    // screen.
    if (!isVisible() || !CanShowTips(QStringLiteral("ShowAboutLiZiType"), 10))
        return;
    ShowBalloonTip(ComboBox1, QStringLiteral("Tips"), QStringLiteral("Click here to choose a different particle effects"));
    FlashControl(ComboBox1, true);
}

// Applies the selected preset on top of the current settings: gathers them, lets
// ApplyParticlePreset work on them and on ParticleBmp, and writes them back. Besides the list,
// FormActivate and TakePicture call it, so taking a new picture also applies the preset again.
void TForm76::ComboBox1Click()
{
    if (applying_)
        return;
    HideBalloonTip();
    // The petals preset is the one that takes no picture, so the picture and size controls are
    // hidden for it. BitBtn1Click uses the same test to skip the picture check; the two must stay
    // in step.
    const bool picture = ComboBox1->currentIndex() != ParticlePresetPetals;
    for (QWidget* w : std::initializer_list<QWidget*>{Label3, Edit1, Button1, Button2, Button3, CheckBox[3]})
        w->setVisible(picture);
    TParticleDialogResult d = Values();
    ApplyParticlePreset(d, ProgramFolder, WindowWidth, WindowHeight, &ParticleBmp);
    SetValues(d);
}

// Entry 1 is the custom time, the only choice that needs a number of seconds. A hidden Edit4 keeps
// its text, and Values still returns it.
void TForm76::ComboBox2Click()
{
    HideBalloonTip();
    const bool custom = ComboBox2->currentIndex() == 1;
    Label4Time->setVisible(custom);
    Edit4->setVisible(custom);
}

// The same rule for the disappear time: index 1 shows Edit5 and its label, while 0, 2 or no
// selection hides them.
void TForm76::ComboBox3Click()
{
    HideBalloonTip();
    const bool custom = ComboBox3->currentIndex() == 1;
    Label5Time->setVisible(custom);
    Edit5->setVisible(custom);
}

void TForm76::Button1Click()
{
    if (!ChoosePicture)
        return;
    // The current path is passed on only if it names an existing file; a half-typed or outdated
    // one becomes an empty string.
    const QString current = QFileInfo(Edit1->text()).isFile() ? Edit1->text() : QString();
    const QString file = ChoosePicture(
        QStringLiteral("All supported formats (*.bmp;*.gif;*.jpg;*.jpeg;*.png)|*.bmp;*.gif;*.jpg;*.jpeg;*.png"), current);
    // An empty name means the choice was cancelled, so the present picture stays.
    if (!file.isEmpty())
        TakePicture(file);
}

bool TForm76::TakePicture(const QString& file)
{
    // A picture is accepted when the picture readers read it; the refusal
    // names the file and why, after the dialog's own words.
    if (!AcceptChosenPicture(this, file, ReadPictureErrorText()))
        return false;
    // The path must be in the box first, because ComboBox1Click passes it to the preset through
    // Values.
    Edit1->setText(file);
    ComboBox1Click();
    return true;
}

// Lets the user pick the start size (end 0) or the final size (any other value) in pixels and
// stores it as fractions of the window. With 800 x 600, zooms of 0.25 open the picker at 200 x
// 150, and a picked 400 x 150 is stored as 0.5 and 0.25.
void TForm76::SetImageSize(int end)
{
    // Width and height are divisors further down, so zero or less has to stop here.
    if (!PickSize || WindowWidth <= 0 || WindowHeight <= 0)
        return;
    const float zoomX = end == 0 ? StartZoomX : EndZoomX;
    const float zoomY = end == 0 ? StartZoomY : EndZoomY;
    // At least 2 pixels each way, so a zoom still at 0 gives the picker a real rectangle: 800 *
    // 0.001 = 0.8 rounds to 1 and is raised to 2.
    QSize size(std::max(2, static_cast<int>(DelphiRound(static_cast<long double>(WindowWidth) * zoomX))),
               std::max(2, static_cast<int>(DelphiRound(static_cast<long double>(WindowHeight) * zoomY))));
    // A cancel leaves both zooms untouched; not even the rounding above is stored.
    if (!PickSize(ParticleBmp, WindowWidth, WindowHeight, size))
        return;
    const float x = static_cast<float>(size.width()) / static_cast<float>(WindowWidth);
    const float y = static_cast<float>(size.height()) / static_cast<float>(WindowHeight);
    (end == 0 ? StartZoomX : EndZoomX) = x;
    (end == 0 ? StartZoomY : EndZoomY) = y;
}

// The time texts are repaired first and stay repaired in their boxes even if the picture is then
// refused.
void TForm76::BitBtn1Click()
{
    for (QLineEdit* edit : {Edit2, Edit3, Edit4, Edit5})
        edit->setText(RepairedSecondsText(edit->text()));
    // An effect drawn with a particle picture adds nothing without one: the
    // dialog says what is missing and stays open. A typed picture is held to
    // the rule a browsed one is.
    if (ComboBox1->currentIndex() != ParticlePresetPetals) {
        const QString file = Edit1->text().trimmed();
        const QString effect = ComboBox1->currentText();
        // An empty or missing path is sorted out before AcceptChosenPicture is called, so the
        // message can say which of the two it is.
        if (file.isEmpty() || !QFileInfo(file).isFile()) {
            ShowMessage(this,
                        file.isEmpty()
                            ? QStringLiteral("The effect \"%1\" needs a particle picture: choose one with "
                                             "\"Browse...\".").arg(effect)
                            : QStringLiteral("The effect \"%1\" needs a particle picture, and %2 cannot be found.")
                                  .arg(effect, QDir::toNativeSeparators(file)),
                        MsgIcon::Error);
            Edit1->setFocus();
            return;
        }
        if (!AcceptChosenPicture(this, file, ReadPictureErrorText())) {
            Edit1->setFocus();
            return;
        }
    }
    accept();
}

// The window size is set between construction and ExecModal, because the first showing applies the
// preset with it. result is pure output: its old content is not loaded into the dialog, and a
// cancel leaves it unchanged.
bool RunParticleDialogForm(QWidget* owner, int windowWidth, int windowHeight, const QStringList& timingList,
                           TParticleDialogResult& result)
{
    TForm76 dialog(timingList, owner);
    dialog.WindowWidth = windowWidth;
    dialog.WindowHeight = windowHeight;
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    result = dialog.Values();
    return true;
}
