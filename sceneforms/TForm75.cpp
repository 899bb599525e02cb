/*
 * Lets the user pick one ready-made scene, adjust its options and preview it, leaving the result
 * in SceneOption. Filling the list on the first show selects row 0; a later change of row runs
 * LVSelectItem, which loads that scene's options into SceneOption and from there into the
 * controls. BitBtn1Click carries the controls back, checks the files and accepts the dialog.
 * BitBtn3Click borrows the same pass, with BitBtn1Tag telling it whether the checks succeeded,
 * then writes a temporary file and shows it in a TForm80. One timer keeps the small picture of the
 * selected scene fresh, another holds back the tips until a selection has rested for a second.
 */
#include "sceneforms/TForm75.h"

#include "album/ChosenPicture.h"
#include "album/BalloonTip.h"
#include "album/MainServices.h"
#include "enhanced/PictureLoader.h"
#include "media/TempFiles.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/WizardControls.h"
#include "scenes/SceneDataFiles.h"
#include "scenes/SceneIcons.h"
#include "sceneforms/TForm80.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The position in this list is the number stored in ShowStyle, so reordering or inserting entries
// changes what a stored value means.
const char* const ZoomStyles[] = {"Normal", "From near and far", "From far and near", "Random distance"};
// Stored by position too, in BackType.
const char* const BackStyles[] = {"Normal style", "Extensible Style 1", "Extensible Style 2", "Extensible Style 3",
                                  "Extensible Style 4"};
// The position is stored as FrParticleType, and ComboBox3Click sorts the positions into groups: 0
// alone, 1 to 8 drifting, 9 to 17 ejected, 18 and 19 near and far. A new entry anywhere but at the
// end shifts those groups, and one at the end needs a group of its own there.
const char* const ParticlePresets[] = {
    "Petals falling from the top",
    "Particles from the bottom of the shift",
    "Particles from the top down",
    "Particles left from the right",
    "Particles from the left to the right",
    "From the lower right corner of the particles move",
    "Down from the top left corner particles",
    "From the lower left corner of the particles move",
    "Down from the top right corner of the particles",
    "Particles ejected from the middle",
    "Particles ejected from the upper left corner",
    "Particles ejected from the left",
    "Particles ejected from the lower left",
    "Particles ejected from the bottom",
    "Particles ejected from the lower right corner",
    "Particles ejected from the right",
    "Particles ejected from the upper right corner",
    "Particles ejected from the top",
    "The particles far and near",
    "Particles from near and far",
};

// A description, a bar, then the patterns separated by semicolons. Videos are listed here and not
// in PictureFilter because the background box alone accepts them (TakeSceneFile).
const QString BackgroundFilter = QStringLiteral(
    "All supported formats (*.bmp;*.gif;*.jpg;*.jpeg;*.avi;*.mpg;*.mpeg;*.wmv;*.mp4;*.mov;*.3gp;*.flv;*.f4v)|"
    "*.bmp;*.gif;*.jpg;*.jpeg;*.avi;*.mpg;*.mpeg;*.mp4;*.wmv;*.mov;*.3gp;*.flv;*.f4v");
const QString PictureFilter =
    QStringLiteral("All supported formats (*.bmp;*.gif;*.jpg;*.jpeg;*.png)|*.bmp;*.gif;*.jpg;*.jpeg;*.png");
// Relative to ProgramFolder and joined to it without a separator, so ProgramFolder has to end in
// one.
const QString SpotMaterial = QStringLiteral("Embellishment/Small bright spot.bmp");

// False for an empty name, a missing file and a folder alike, so callers need no separate test for
// an empty box.
bool IsFile(const QString& name)
{
    return !name.isEmpty() && QFileInfo(name).isFile();
}

// A colour of a colour box as a plain RGB value (system colours resolved).
TColor RgbOf(const TColorBox* box)
{
    const QColor c = TColorBox::DisplayColor(box->Selected());
    // Red goes in the lowest byte and blue in the third: red 255, green 128, blue 0 gives 255 +
    // 128 * 256 = 33023 (0x0080FF).
    return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 | static_cast<TColor>(c.blue()) << 16;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption)
{
    auto* label = MakeNamed<QLabel>(parent, name);
    label->setText(caption);
    return label;
}

QComboBox* MakeList(QWidget* parent, const QString& name, std::initializer_list<const char*> items = {})
{
    auto* box = MakeNamed<QComboBox>(parent, name);
    for (const char* item : items)
        box->addItem(QString::fromUtf8(item));
    return box;
}

// The count is passed along because an array handed over as a pointer loses its size; callers take
// it with std::size.
void FillList(QComboBox* box, const char* const* items, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        box->addItem(QString::fromUtf8(items[i]));
}

} // namespace

// Returns the name of the file to use in place of fileName: the same name when the picture can be
// used as it is, the name of a converted BMP when its kind is not drawn as stored, or an empty
// string when it is missing or cannot be read. Callers must therefore keep the result, not the
// name they passed in.
QString CheckPictureFile(const QString& fileName)
{
    if (!IsFile(fileName))
        return QString();
    // A file of no known kind gives null and is not turned away here; the trial load below decides
    // about it.
    const PictureKind* kind = PictureKindOfFile(fileName);
    if (kind && !kind->PlayerDrawsAsStored) {
        QString bmp;
        return ConvertPngToBmp(fileName, bmp) ? bmp : QString();
    }
    // Whether it reads; a small size decodes every byte of it all the same.
    Bitmap picture;
    if (!LoadPicture(fileName, picture, DrawnWithin(64)) || picture.Width() <= 0 || picture.Height() <= 0)
        return QString();
    return fileName;
}

// The two writers are set up as replaceable functions before the controls are built. The leading
// :: is needed throughout, since the members ProgramFolder, WriteSceneFile and WriteStageFile hide
// the free functions of the same names; without it the lambdas would call themselves.
TForm75::TForm75(QWidget* owner) : QDialog(owner), ProgramFolder(::ProgramFolder())
{
    // The preview never asks to convert a video background.
    WriteSceneFile = [](const QString& fileName, const TSceneOption& option, int& photoIndex) {
        return ::WriteSceneFile(fileName, option, photoIndex, true);
    };
    WriteStageFile = [](const QString& fileName, const TSceneOption& option, int& photoIndex) {
        return ::WriteStageFile(fileName, option, true, true, photoIndex);
    };
    FormCreate();
}

// Covers a dialog destroyed without having gone through done(); after a normal close, closed_
// turns this call into a no-op.
TForm75::~TForm75()
{
    FormClose();
}

// Builds the controls and connects them, but loads no scene: the list stays empty until showEvent.
// The controls belong to their Qt parents, so nothing is deleted by hand. Values given here are
// starting values that LVSelectItem replaces as soon as a scene is selected.
void TForm75::FormCreate()
{
    setObjectName(QStringLiteral("Form75"));
    setWindowTitle(QStringLiteral("Add scene"));
    setFont(QFont(QStringLiteral("Tahoma"), 9));

    LV = MakeNamed<QListWidget>(this, QStringLiteral("LV"));
    LV->setViewMode(QListView::IconMode);
    LV->setIconSize(QSize(SceneIconSize, SceneIconSize));
    LV->setResizeMode(QListView::Adjust);
    LV->setMovement(QListView::Static);
    LV->setWordWrap(true);
    LV->setMinimumWidth(3 * (SceneIconSize + 24));
    // The row is -1 when the list has no current item, for which there is no scene to load.
    connect(LV, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            LVSelectItem(row);
    });

    Panel1 = MakeNamed<QLabel>(this, QStringLiteral("Panel1"));
    Panel1->setFixedSize(249, 185);
    Panel1->setFrameShape(QFrame::StyledPanel);

    ScrollBox1 = MakeNamed<QScrollArea>(this, QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(true);
    // Created without a parent; ScrollBox1 takes ownership at setWidget below.
    auto* box = new QWidget;
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(2, 2, 2, 2);

    // Photo count.
    Panel2 = MakeNamed<QWidget>(box, QStringLiteral("Panel2"));
    // 1 to 999 holds only until the first selection, when LVSelectItem narrows the range to what
    // the scene and the remaining photos allow.
    SpinEdit1 = MakeSpin(Panel2, QStringLiteral("SpinEdit1"), 1, 999, 3);
    ComboBox4 = MakeList(Panel2, QStringLiteral("ComboBox4"));
    FillList(ComboBox4, ZoomStyles, std::size(ZoomStyles));
    CheckBox10 = MakeCheck(Panel2, QStringLiteral("CheckBox10"), QStringLiteral("Show full photo"), false);
    {
        auto* row = MakeRow({MakeLabel(Panel2, QStringLiteral("Label1"), QStringLiteral("Number of photos:")),
                             SpinEdit1, ComboBox4, CheckBox10});
        row->addStretch(1);
        Panel2->setLayout(row);
    }
    // A plain QWidget has no click signal, so presses on the bare panel are caught in eventFilter.
    Panel2->installEventFilter(this);
    connect(SpinEdit1, qOverload<int>(&QSpinBox::valueChanged), this, [this] { SpinEdit1Change(); });
    // activated fires for a choice by the user and not for setCurrentIndex, so LVSelectItem can
    // fill the box without writing back into SceneOption.
    connect(ComboBox4, qOverload<int>(&QComboBox::activated), this, [this] { ComboBox4Click(); });

    // Background.
    Panel3 = MakeNamed<QWidget>(box, QStringLiteral("Panel3"));
    CheckBox1 = MakeCheck(Panel3, QStringLiteral("CheckBox1"), QStringLiteral("Background(picture or video):"), false);
    Edit1 = MakeNamed<QLineEdit>(Panel3, QStringLiteral("Edit1"));
    Button1 = MakeButton(Panel3, QStringLiteral("Button1"), QStringLiteral("..."));
    Label8 = MakeLabel(Panel3, QStringLiteral("Label8"), QStringLiteral("Style:"));
    ComboBox2 = MakeList(Panel3, QStringLiteral("ComboBox2"));
    FillList(ComboBox2, BackStyles, std::size(BackStyles));
    {
        auto* col = new QVBoxLayout(Panel3);
        col->setContentsMargins(0, 0, 0, 0);
        col->addLayout(MakeRow({CheckBox1, Edit1, Button1}));
        auto* style = MakeRow({Label8, ComboBox2});
        style->addStretch(1);
        col->addLayout(style);
    }
    connect(Button1, &QPushButton::clicked, this, &TForm75::Button1Click);
    // A typed name goes through the same checks as one picked with the button, since both end in
    // TakeSceneFile.
    TakeTypedFile(Edit1, [this](const QString& file) { return TakeSceneFile(Edit1, file); });

    // Frame.
    Panel4 = MakeNamed<QWidget>(box, QStringLiteral("Panel4"));
    CheckBox2 = MakeCheck(Panel4, QStringLiteral("CheckBox2"), QStringLiteral("Frame:"), false);
    Edit2 = MakeNamed<QLineEdit>(Panel4, QStringLiteral("Edit2"));
    Button2 = MakeButton(Panel4, QStringLiteral("Button2"), QStringLiteral("..."));
    Panel4->setLayout(MakeRow({CheckBox2, Edit2, Button2}));
    connect(Button2, &QPushButton::clicked, this, &TForm75::Button2Click);
    TakeTypedFile(Edit2, [this](const QString& file) { return TakeSceneFile(Edit2, file); });

    // The scene's list option.
    Panel5 = MakeNamed<QWidget>(box, QStringLiteral("Panel5"));
    Label3 = MakeLabel(Panel5, QStringLiteral("Label3"), QStringLiteral("Set 1"));
    ComboBox1 = MakeList(Panel5, QStringLiteral("ComboBox1"));
    {
        auto* row = MakeRow({Label3, ComboBox1});
        row->setSpacing(2);
        // The list, second in the row, takes the spare width; the label keeps its own.
        row->setStretch(1, 1);
        Panel5->setLayout(row);
    }
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, [] { HideBalloonTip(); });

    // The scene's check option.
    Panel6 = MakeNamed<QWidget>(box, QStringLiteral("Panel6"));
    CheckBox3 = MakeCheck(Panel6, QStringLiteral("CheckBox3"), QStringLiteral("Set 2"), false);
    Panel6->setLayout(MakeRow({CheckBox3}));

    // Colours of the 3D scenes.
    Panel7 = MakeNamed<QWidget>(box, QStringLiteral("Panel7"));
    // The three radio buttons share Panel7 as parent, which makes them exclude one another:
    // checking one is enough to clear the rest, and LVSelectItem relies on that.
    RadioButton1 = MakeNamed<QRadioButton>(Panel7, QStringLiteral("RadioButton1"));
    RadioButton1->setText(QStringLiteral("Transparent"));
    RadioButton2 = MakeNamed<QRadioButton>(Panel7, QStringLiteral("RadioButton2"));
    RadioButton2->setText(QStringLiteral("Color:"));
    RadioButton3 = MakeNamed<QRadioButton>(Panel7, QStringLiteral("RadioButton3"));
    RadioButton3->setText(QStringLiteral("Gradients:"));
    ColorBox1 = MakeNamed<TColorBox>(Panel7, QStringLiteral("ColorBox1"));
    ColorBox2 = MakeNamed<TColorBox>(Panel7, QStringLiteral("ColorBox2"));
    ColorBox3 = MakeNamed<TColorBox>(Panel7, QStringLiteral("ColorBox3"));
    RadioButton2->setChecked(true);
    {
        // Two lines, so that the row fits the options box across.
        auto* col = new QVBoxLayout(Panel7);
        col->setContentsMargins(0, 0, 0, 0);
        auto* plain = MakeRow({RadioButton1, RadioButton2, ColorBox1});
        plain->addStretch(1);
        auto* gradient = MakeRow({RadioButton3, ColorBox2, ColorBox3});
        gradient->addStretch(1);
        col->addLayout(plain);
        col->addLayout(gradient);
    }

    // Ground.
    Panel9 = MakeNamed<QWidget>(box, QStringLiteral("Panel9"));
    SpinEdit4 = MakeSpin(Panel9, QStringLiteral("SpinEdit4"), 0, 100, 100);
    ColorBox4 = MakeNamed<TColorBox>(Panel9, QStringLiteral("ColorBox4"));
    ColorBox5 = MakeNamed<TColorBox>(Panel9, QStringLiteral("ColorBox5"));
    {
        auto* col = new QVBoxLayout(Panel9);
        col->setContentsMargins(0, 0, 0, 0);
        auto* opacity = MakeRow({MakeLabel(Panel9, QStringLiteral("Label9"), QStringLiteral("Ground Opacity:")), SpinEdit4});
        opacity->addStretch(1);
        auto* colours = MakeRow({MakeLabel(Panel9, QStringLiteral("Label10"), QStringLiteral("Color1:")), ColorBox4,
                                 MakeLabel(Panel9, QStringLiteral("Label11"), QStringLiteral("Color2:")), ColorBox5});
        colours->addStretch(1);
        col->addLayout(opacity);
        col->addLayout(colours);
    }

    // Rotation.
    Panel10 = MakeNamed<QWidget>(box, QStringLiteral("Panel10"));
    SpinEdit5 = MakeSpin(Panel10, QStringLiteral("SpinEdit5"), -3600, 3600, 60);
    {
        auto* row = MakeRow({MakeLabel(Panel10, QStringLiteral("Label12"), QStringLiteral("Rotation speed:")),
                             SpinEdit5,
                             MakeLabel(Panel10, QStringLiteral("Label13"),
                                       QStringLiteral("Deg / sec  (less than 0 are reverse)"))});
        row->addStretch(1);
        Panel10->setLayout(row);
    }

    // Particles, kept at the bottom.
    Panel8 = MakeNamed<QWidget>(box, QStringLiteral("Panel8"));
    CheckBox5 = MakeCheck(Panel8, QStringLiteral("CheckBox5"), QStringLiteral("Particle:"), false);
    ComboBox3 = MakeList(Panel8, QStringLiteral("ComboBox3"));
    FillList(ComboBox3, ParticlePresets, std::size(ParticlePresets));
    // The longest preset would widen the options box past its scroll box.
    ComboBox3->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox3->setMinimumContentsLength(12);
    Label5 = MakeLabel(Panel8, QStringLiteral("Label5"), QStringLiteral("Particle picture:"));
    Edit4 = MakeNamed<QLineEdit>(Panel8, QStringLiteral("Edit4"));
    Button4 = MakeButton(Panel8, QStringLiteral("Button4"), QStringLiteral("..."));
    SpinEdit2 = MakeSpin(Panel8, QStringLiteral("SpinEdit2"), 1, 300, 16);
    Label4 = MakeLabel(Panel8, QStringLiteral("Label4"), QStringLiteral("Rotation:"));
    CheckBox4 = MakeCheck(Panel8, QStringLiteral("CheckBox4"), QStringLiteral("X"), false);
    CheckBox6 = MakeCheck(Panel8, QStringLiteral("CheckBox6"), QStringLiteral("Y"), false);
    CheckBox7 = MakeCheck(Panel8, QStringLiteral("CheckBox7"), QStringLiteral("Z"), false);
    Label7 = MakeLabel(Panel8, QStringLiteral("Label7"), QStringLiteral("Degrees:"));
    SpinEdit3 = MakeSpin(Panel8, QStringLiteral("SpinEdit3"), 0, 36000, 720);
    CheckBox8 = MakeCheck(Panel8, QStringLiteral("CheckBox8"), QStringLiteral("Rnd"), true);
    // Shown the other way round from how it is stored: ticked means FrParticleMoveChange is false.
    CheckBox9 = MakeCheck(Panel8, QStringLiteral("CheckBox9"), QStringLiteral("Line"), true);
    {
        auto* col = new QVBoxLayout(Panel8);
        col->setContentsMargins(0, 0, 0, 0);
        // Short lines, so that the row fits the options box across.
        auto* first = MakeRow({CheckBox5, ComboBox3});
        first->addStretch(1);
        auto* count = MakeRow({MakeLabel(Panel8, QStringLiteral("Label6"), QStringLiteral("Number:")), SpinEdit2,
                               Label4, CheckBox4, CheckBox6, CheckBox7});
        count->addStretch(1);
        auto* degrees = MakeRow({Label7, SpinEdit3, CheckBox8, CheckBox9});
        degrees->addStretch(1);
        col->addLayout(first);
        col->addLayout(count);
        col->addLayout(MakeRow({Label5, Edit4, Button4}));
        col->addLayout(degrees);
    }
    // As activated ignores changes made in code, LVSelectItem has to call ComboBox3Click itself
    // after setting the preset.
    connect(ComboBox3, qOverload<int>(&QComboBox::activated), this, [this] { ComboBox3Click(); });
    connect(Button4, &QPushButton::clicked, this, &TForm75::Button4Click);
    TakeTypedFile(Edit4, [this](const QString& file) { return TakeSceneFile(Edit4, file); });
    connect(CheckBox5, &QCheckBox::clicked, this, [] { HideBalloonTip(); });

    for (QWidget* panel : {Panel2, Panel3, Panel4, Panel5, Panel6, Panel7, Panel9, Panel10})
        rows->addWidget(panel);
    rows->addStretch(1);
    rows->addWidget(Panel8);
    ScrollBox1->setWidget(box);
    // Hidden until a selected scene asks for them through ApplyRowVisibility.
    Panel7->hide();
    Panel9->hide();
    Panel10->hide();

    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Ok"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    BitBtn3 = MakeButton(this, QStringLiteral("BitBtn3"), QStringLiteral("&Preview scene"));
    connect(BitBtn1, &QPushButton::clicked, this, &TForm75::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm75::BitBtn3Click);

    auto* right = new QVBoxLayout;
    right->addWidget(Panel1, 0, Qt::AlignHCenter);
    right->addWidget(ScrollBox1, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(LV, 1);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn3);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(960, 600);

    // Runs from creation on, even before the dialog is shown; its handler does nothing while no
    // row is selected.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TForm75::Timer1Timer);
    Timer1->start();
    // Not started here: LVSelectItem starts it after each selection, and being single-shot it
    // fires once per start.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, &TForm75::Timer2Timer);
}

// Fills the list on the first show only, so showing the dialog again keeps the selection and the
// settings. PhotosLeft and PhotosUsed have to be set before that first show, because selecting row
// 0 already derives the photo range from PhotosLeft.
void TForm75::showEvent(QShowEvent* event)
{
    if (LV->count() == 0)
        FormShow();
    QDialog::showEvent(event);
}

// OK, Cancel and the Escape key all end here in Qt, which makes it the one place to stop the
// timers before the dialog closes.
void TForm75::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TForm75::FormShow()
{
    RefSceneList();
}

// Runs its steps once; closed_ lets done() and the destructor both call it.
void TForm75::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    Timer1->stop();
    Timer2->stop();
    HideBalloonTip();
}

void TForm75::FormClick()
{
    HideBalloonTip();
}

void TForm75::Panel2Click()
{
    HideBalloonTip();
}

void TForm75::mousePressEvent(QMouseEvent* event)
{
    FormClick();
    QDialog::mousePressEvent(event);
}

// Watches the press without consuming it: the base class result is returned, so the panel still
// gets the event.
bool TForm75::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel2 && event->type() == QEvent::MouseButtonPress)
        Panel2Click();
    return QDialog::eventFilter(watched, event);
}

// A list can have a current item that is not selected, for instance after the user clears the
// selection. That counts as no row and gives -1.
int TForm75::SelectedRow() const
{
    const QListWidgetItem* item = LV->currentItem();
    return item && item->isSelected() ? LV->row(item) : -1;
}

// Rebuilds the list so that row, scene number and position in ImageList1 are the same index. The
// other methods pass the row straight on as the scene number, so the list must not be sorted or
// filtered.
void TForm75::RefSceneList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Blocked to the end of the method: clearing, adding items and setting the current row would
    // otherwise each be able to trigger LVSelectItem. It is called once by hand instead, when the
    // list is complete.
    const QSignalBlocker block(LV);
    LV->clear();
    ImageList1.clear();
    for (int i = 0; i < SceneCount; ++i) {
        ImageList1.push_back(DrawSceneIcon(i, ProgramFolder));
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(ImageList1.back())), GetSceneName(i), LV);
        item->setData(Qt::UserRole, GetSceneDescription(i));
        item->setToolTip(GetSceneDescription(i));   // LVInfoTip
    }
    QApplication::restoreOverrideCursor();
    LV->setCurrentRow(0);
    LVSelectItem(0);
}

// Shows the rows the scene has a use for. BitBtn1Click tests several of the same flags, so the
// values behind a hidden background, frame, list or check row stay as InitSceneOptions left them.
void TForm75::ApplyRowVisibility()
{
    const TSceneOption& o = SceneOption;
    Panel3->setVisible(o.BkPicVisible);
    Label8->setVisible(o.BackStyleVisible);
    ComboBox2->setVisible(o.BackStyleVisible);
    // Two lines with the style list, one without it. The height is fixed, so another line in this
    // panel needs a new number here.
    Panel3->setFixedHeight(o.BackStyleVisible ? 46 : 24);
    Panel4->setVisible(o.FrameVisible);
    Panel5->setVisible(o.Set1Visible);
    Panel6->setVisible(o.Set2Visible);
    Panel7->setVisible(o.BackColorVisible);
    Panel9->setVisible(o.DeskVisible);
    Panel10->setVisible(o.RcSpeedVisible);
    Panel8->setVisible(o.FrParticleVisible);
    ComboBox4->setVisible(o.ShowStyleVisible);
    CheckBox10->setVisible(o.ShowAllPhotoVisible);
    BitBtn3->setVisible(o.PreviewVisible);
}

// Loads a scene: its options go into SceneOption first, then from there into the controls. The
// order matters in places, as ComboBox3Click writes preset defaults that the scene's own particle
// values must then overwrite. Rows outside the scene table are ignored and leave everything as it
// was.
void TForm75::LVSelectItem(int row)
{
    if (row < 0 || row >= SceneCount)
        return;
    // Stops a tip still waiting for the scene selected before; it would otherwise appear over the
    // new one.
    Timer2->stop();
    TSceneOption& o = SceneOption;
    InitSceneOptions(row, o, ProgramFolder);
    ApplyRowVisibility();

    // At least one photo, at most what the scene allows and the album has left, but the scene's
    // minimum wins. With MinPicCnt 2, MaxPicCnt 10 and PhotosLeft 5 the range is 2 to 5; with
    // PhotosLeft 1 it is 2 to 2, as the outer max keeps high from falling below low.
    const int low = std::max(o.MinPicCnt, 1);
    const int high = std::max(low, std::min(o.MaxPicCnt, PhotosLeft));
    {
        // Changing the range can move the value by itself; blocking keeps SpinEdit1Change out
        // until range and value agree.
        const QSignalBlocker block(SpinEdit1);
        SpinEdit1->setRange(low, high);
        SpinEdit1->setValue(std::min(high, o.PicCnt));
    }

    // A stored style beyond the list picks the nearest entry instead of leaving the box blank.
    ComboBox4->setCurrentIndex(std::clamp(o.ShowStyle, 0, ComboBox4->count() - 1));
    CheckBox10->setChecked(o.ShowAllPhoto);
    CheckBox1->setChecked(o.UseBkPic);
    Edit1->setText(o.BkPic.Get());
    ComboBox2->setCurrentIndex(std::clamp(o.BackType, 0, ComboBox2->count() - 1));
    CheckBox2->setChecked(o.UseFrame);
    Edit2->setText(o.Frame.Get());
    Label3->setText(o.Set1Caption.Get());
    if (o.Set1Visible) {
        ComboBox1->clear();
        ComboBox1->addItems(SceneSet1Items(row));
        // The inner max keeps the upper bound at 0 when the scene has no items, since std::clamp
        // requires its upper bound not to lie below the lower one.
        ComboBox1->setCurrentIndex(std::clamp(o.Set1Value, 0, std::max(0, ComboBox1->count() - 1)));
    }
    CheckBox3->setText(o.Set2Caption.Get());
    CheckBox3->setChecked(o.Set2Checked);

    // Reads the colours the way BitBtn1Click stores them: a plain colour is a pair of equal
    // colours, so two different ones mean a gradient. Hiding the background comes first and wins
    // over both.
    if (o.FrBackHide)
        RadioButton1->setChecked(true);
    else if (o.BackColor == o.BackColor2)
        RadioButton2->setChecked(true);
    else
        RadioButton3->setChecked(true);
    ColorBox1->SetSelected(o.BackColor);
    ColorBox2->SetSelected(o.BackColor);
    ColorBox3->SetSelected(o.BackColor2);
    SpinEdit4->setValue(o.DeskAlpha);
    ColorBox4->SetSelected(o.DeskCor1);
    ColorBox5->SetSelected(o.DeskCor2);
    SpinEdit5->setValue(o.RcSpeed);

    CheckBox5->setChecked(o.UseFrParticle);
    Edit4->setText(o.FrParticleFilename.Get());
    // Unlike the lists above this one is not clamped; a type outside the presets skips both the
    // selection and the preset's defaults.
    if (o.FrParticleType >= 0 && o.FrParticleType < ComboBox3->count()) {
        ComboBox3->setCurrentIndex(o.FrParticleType);
        ComboBox3Click();
    }
    // Zero or less means the scene names no count of its own, so the number set by the preset
    // stands.
    if (o.FrParticleCnt > 0)
        SpinEdit2->setValue(o.FrParticleCnt);
    CheckBox4->setChecked(o.FrParticleXRc);
    CheckBox6->setChecked(o.FrParticleYRc);
    CheckBox7->setChecked(o.FrParticleZRc);
    SpinEdit3->setValue(o.FrParticelMaxRcValue);
    CheckBox8->setChecked(o.FrParticleRndRc);
    CheckBox9->setChecked(!o.FrParticleMoveChange);

    // A locked background is one the scene cannot do without: the box is ticked and disabled so it
    // cannot be switched off. BitBtn1Click later recognises the lock by the disabled box and then
    // insists on an existing file. The frame below works the same way.
    const bool bkLocked = o.BkPicVisible && o.BkPicLocked;
    if (bkLocked)
        CheckBox1->setChecked(true);
    CheckBox1->setEnabled(!bkLocked);
    const bool frameLocked = o.FrameVisible && o.FrameLocked;
    if (frameLocked)
        CheckBox2->setChecked(true);
    CheckBox2->setEnabled(!frameLocked);
    if (!CheckBox5->isEnabled())
        CheckBox5->setChecked(false);

    HideBalloonTip();
    // Lets the changed rows be laid out and painted before the one-second wait for the tip begins.
    QCoreApplication::processEvents();
    Timer2->start();
}

// Asks for the preview picture ten times a second instead of once per selection, so the picture
// follows the list without LVSelectItem having to set it. With nothing selected the last picture
// stays.
void TForm75::Timer1Timer()
{
    const int row = SelectedRow();
    if (row >= 0)
        Panel1->setPixmap(QPixmap::fromImage(LoadScenePreview(row, ProgramFolder, Panel1->contentsRect().size())));
}

// Shows one tip at most. The particle tip goes first, but only while its row is shown and
// unticked; a scene with both rows and particles already ticked gets the tip about its list
// option.
void TForm75::Timer2Timer()
{
    Timer2->stop();
    if (SceneOption.FrParticleVisible && !CheckBox5->isChecked())
        ShowInfo(false);
    else if (SceneOption.Set1Visible)
        ShowInfo(true);
}

// With true, points at the scene's list option, within the limits kept by CanShowTips; with false,
// at the particle box, with no such limit.
void TForm75::ShowInfo(bool listOption)
{
    if (listOption) {
        // Both counters advance.
        const bool second = CanShowTips(QStringLiteral("ShowAboutSceneSet2"), 30);
        const bool first = CanShowTips(QStringLiteral("ShowAboutSceneSet1"), 30);
        if (!second || !first)
            return;
        ShowBalloonTip(ComboBox1, QStringLiteral("Tips"),
                       QStringLiteral("Here you can select more \u201C") + Label3->text() + QStringLiteral("\u201D"));
        FlashControl(ComboBox1, true);
        return;
    }
    ShowBalloonTip(CheckBox5, QStringLiteral("Tips"),
                   QStringLiteral("You can add particles to the scene\r\n\r\nOn the right side of the list can choose "
                                  "different particle effects."));
    FlashControl(CheckBox5, true);
}

// Applies the defaults of the chosen preset. Preset 0 hides the picture and rotation controls and
// sets 16 particles. Presets 1 to 8 set 50 with no rotation; 9 to 17 set 20 and 18 to 19 set 30,
// these two groups turning about Z by up to 720 degrees at random. It overwrites what the user had
// entered, so it must run before stored values are put in the controls.
void TForm75::ComboBox3Click()
{
    const int index = ComboBox3->currentIndex();
    const bool more = index != 0;
    // The number and the "Line" box are left out because they stay in view for preset 0 as well.
    for (QWidget* w : std::initializer_list<QWidget*>{Label5, Edit4, Button4, CheckBox4, CheckBox6, CheckBox7, Label7,
                                                      SpinEdit3, CheckBox8, Label4})
        w->setVisible(more);
    if (index == 0) {
        SpinEdit2->setValue(16);
    } else if (index >= 1 && index <= 8) {
        SpinEdit2->setValue(50);
        CheckBox4->setChecked(false);
        CheckBox6->setChecked(false);
        CheckBox7->setChecked(false);
    } else if (index >= 9 && index <= 19) {
        SpinEdit2->setValue(index <= 17 ? 20 : 30);
        CheckBox7->setChecked(true);
        CheckBox4->setChecked(false);
        CheckBox6->setChecked(false);
        SpinEdit3->setValue(720);
        CheckBox8->setChecked(true);
    }
    // Fills in the bright spot only when the box names no existing file, so a picture the user has
    // chosen survives a change of preset.
    if (index >= 1 && index <= 19 && !IsFile(Edit4->text())) {
        const QString spot = ProgramFolder + SpotMaterial;
        if (IsFile(spot))
            Edit4->setText(spot);
    }
}

// Stored at once because BitBtn1Click does not read this box; without this line a changed style
// would be lost on OK.
void TForm75::ComboBox4Click()
{
    SceneOption.ShowStyle = ComboBox4->currentIndex();
}

void TForm75::SpinEdit1Change()
{
    if (SpinEdit1->hasFocus() && SpinEdit1->minimum() == SpinEdit1->maximum()
        && SpinEdit1->value() != SpinEdit1->minimum())
        SpinEdit1->setValue(SpinEdit1->minimum());
}

// Asks for a file, through ChooseOpenFile when one is set and the standard dialog otherwise. The
// dialog starts at the current file if it still exists, else in the given folder. An empty result
// means nothing was chosen, which the callers test for.
QString TForm75::ChooseFile(const QString& filter, const QString& folder, const QString& current)
{
    return ChooseOpenFile ? ChooseOpenFile(filter, folder, current)
                          : ChooseOpenFileDialog(this, filter, IsFile(current) ? current : folder);
}

// The common way in for browsed and typed files. The box passed in decides the wording of the
// refusal, the kind of check and which option gets ticked. False means the file was refused and
// the box still holds its former text.
bool TForm75::TakeSceneFile(QLineEdit* edit, const QString& file)
{
    const QString refusal =
        edit == Edit1 ? QStringLiteral("Read background documents data error, please re-select another available "
                                       "background documents.")
        : edit == Edit2 ? QStringLiteral("Read frame file data error, please re-select another frame file available.")
                        : QStringLiteral("Reads the image file data error, please re-select another available "
                                         "picture files.");
    // A picture the program refuses is refused here, after the box's own
    // words; the box keeps its file.
    // The background box also takes videos, which have their own reader.
    if (!(edit == Edit1 ? AcceptChosenMedia(this, file, refusal) : AcceptChosenPicture(this, file, refusal)))
        return false;
    // A frame or particle picture may come back as a converted BMP, so the box can show a
    // different name from the one picked. An unreadable one comes back empty, which the IsFile
    // test below reports. The background keeps its name, as it may be a video.
    edit->setText(edit == Edit1 ? file : CheckPictureFile(file));
    // Choosing a file switches its option on. A particle picture does not tick CheckBox5.
    if (edit == Edit1)
        CheckBox1->setChecked(true);
    else if (edit == Edit2)
        CheckBox2->setChecked(true);
    if (!IsFile(edit->text()))
        ShowMessage(this, refusal, MsgIcon::Error);
    return true;
}

void TForm75::Button1Click()
{
    HideBalloonTip();
    const QString file = ChooseFile(BackgroundFilter, ProgramFolder + QStringLiteral("Background/"), Edit1->text());
    if (!file.isEmpty())
        TakeSceneFile(Edit1, file);
}

void TForm75::Button2Click()
{
    HideBalloonTip();
    const QString file = ChooseFile(PictureFilter, ProgramFolder + QStringLiteral("Embellishment/"), Edit2->text());
    if (!file.isEmpty())
        TakeSceneFile(Edit2, file);
}

void TForm75::Button4Click()
{
    const QString file = ChooseFile(PictureFilter, ProgramFolder + QStringLiteral("Embellishment/"), Edit4->text());
    if (!file.isEmpty())
        TakeSceneFile(Edit4, file);
}

// Copies the controls into SceneOption, checks them and accepts the dialog. The first failure
// shows its message, puts the focus on the field and returns, with the values copied up to then
// left in SceneOption. When BitBtn3Click has set BitBtn1Tag to 10, success resets the tag and
// returns without closing, so a tag still at 10 afterwards means a check failed.
void TForm75::BitBtn1Click()
{
    // The options still belong to the scene loaded last, so the signal is blocked: LVSelectItem
    // would replace what the user has entered.
    if (SelectedRow() < 0 && LV->count() > 0) {
        const QSignalBlocker block(LV);
        LV->setCurrentRow(0);
    }
    TSceneOption& o = SceneOption;
    auto fail = [this](QWidget* field, const QString& text) {
        ShowMessage(this, text, MsgIcon::Error);
        field->setFocus();
    };
    // A path that does not fit its field is refused, never cut.
    auto setPath = [&](ShortStr<255>& field, QLineEdit* edit) {
        if (SetScenePath(field, edit->text()))
            return true;
        fail(edit, QStringLiteral("The file name is too long:\r\n") + edit->text());
        return false;
    };

    o.PicCnt = SpinEdit1->value();
    if (o.BkPicVisible) {
        o.UseBkPic = CheckBox1->isChecked();
        if (o.UseBkPic) {
            if (!setPath(o.BkPic, Edit1))
                return;
        } else {
            // An option switched off keeps no path, so SceneOption never names a background it
            // does not use.
            o.BkPic.Clear();
        }
    }
    if (o.FrameVisible) {
        o.UseFrame = CheckBox2->isChecked();
        if (o.UseFrame) {
            if (!setPath(o.Frame, Edit2))
                return;
        } else {
            o.Frame.Clear();
        }
    }
    if (o.Set1Visible)
        o.Set1Value = ComboBox1->currentIndex();
    if (o.Set2Visible)
        o.Set2Checked = CheckBox3->isChecked();
    if (o.FrParticleVisible)
        o.UseFrParticle = CheckBox5->isChecked();

    // The disabled box stands for a locked background (LVSelectItem). An optional background
    // without an existing file passes here.
    if (o.BkPicVisible && !CheckBox1->isEnabled() && !IsFile(Edit1->text())) {
        fail(Edit1, QStringLiteral("The scene must be set a available background image!"));
        return;
    }
    if (o.FrameVisible && !CheckBox2->isEnabled() && !IsFile(Edit2->text())) {
        fail(Edit2, QStringLiteral("The scene must be set a available photo frame image!"));
        return;
    }
    // Only particles in use need their picture.
    const bool particles = o.FrParticleVisible && CheckBox5->isChecked();
    // Preset 0 is exempt, as its picture box is hidden and the user could not fill it in.
    if (particles && ComboBox3->currentIndex() != 0 && !IsFile(Edit4->text())) {
        fail(Edit4, QStringLiteral("Please set up a particle picture."));
        return;
    }

    // Stored whether or not particles are in use, so a path that is too long stops OK even with
    // the box unticked.
    if (!setPath(o.FrParticleFilename, Edit4))
        return;
    o.FrParticleType = ComboBox3->currentIndex();
    o.FrParticleCnt = SpinEdit2->value();
    o.FrParticleXRc = CheckBox4->isChecked();
    o.FrParticleYRc = CheckBox6->isChecked();
    o.FrParticleZRc = CheckBox7->isChecked();
    o.FrParticelMaxRcValue = SpinEdit3->value();
    o.FrParticleRndRc = CheckBox8->isChecked();
    o.FrParticleMoveChange = !CheckBox9->isChecked();
    o.FrBackHide = RadioButton1->isChecked();
    // A plain colour is written to both fields, which is how LVSelectItem tells it from a
    // gradient. Transparent takes the else branch too and stores the gradient pair next to
    // FrBackHide.
    if (RadioButton2->isChecked()) {
        o.BackColor = o.BackColor2 = RgbOf(ColorBox1);
    } else {
        o.BackColor = RgbOf(ColorBox2);
        o.BackColor2 = RgbOf(ColorBox3);
    }
    o.DeskCor1 = RgbOf(ColorBox4);
    o.DeskCor2 = RgbOf(ColorBox5);
    o.DeskAlpha = SpinEdit4->value();
    o.BackType = ComboBox2->currentIndex();
    o.RcSpeed = SpinEdit5->value();
    o.ShowAllPhoto = CheckBox10->isChecked();

    if (BitBtn1Tag == 10) {
        BitBtn1Tag = 0;
        return;
    }
    accept();
}

// Previews the scene with the current settings: it warns about effects the preview lacks, runs the
// checks of OK, writes a temporary file and shows it modally. SceneOption holds the new settings
// afterwards, even if the dialog is then cancelled.
void TForm75::BitBtn3Click()
{
    HideBalloonTip();
    // Read from the controls because SceneOption does not have the user's changes until
    // BitBtn1Click runs below.
    const bool frame = SceneOption.FrameVisible && CheckBox2->isChecked() && IsFile(Edit2->text());
    const bool particles = SceneOption.FrParticleVisible && CheckBox5->isChecked();
    if (frame || particles) {
        const QString what = frame && particles ? QStringLiteral("\"Frame\" and \"particle\" effect")
                             : particles       ? QStringLiteral("\"Particle\" effect")
                                               : QStringLiteral("\"Frame\" effect");
        ShowMessage(this,
                    QStringLiteral("Tips: \r\n\r\n") + what
                        + QStringLiteral(" is temporarily unable to preview, can only see the corresponding effect on "
                                         "the final album."),
                    MsgIcon::Information);
    }

    BitBtn1Tag = 10;
    BitBtn1Click();
    // The tag is still 10, so a check failed and the user has already been told why; it is cleared
    // here so that the next real OK closes the dialog.
    if (BitBtn1Tag == 10) {
        BitBtn1Tag = 0;
        return;
    }

    // Picks the writer: 1 to 3 go to WriteSceneFile, 4 to 12 to WriteStageFile. With any other
    // number nothing is written and the failure message follows.
    const int type = SceneOption.Scene3DID;
    QString fileName;
    const bool named = NewTempFileName(QStringLiteral(".tmp"), fileName);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Disabled before events are processed, or a second click waiting in the queue would start
    // another preview inside this one.
    BitBtn3->setEnabled(false);
    QCoreApplication::processEvents();
    // A copy, because the writers take the index by reference and may move it on; PhotosUsed must
    // stay put for the next preview to start at the same photo.
    int photoIndex = PhotosUsed;
    bool written = false;
    if (named) {
        if (type >= 1 && type <= 3)
            written = WriteSceneFile && WriteSceneFile(fileName, SceneOption, photoIndex);
        else if (type >= 4 && type <= 12)
            written = WriteStageFile && WriteStageFile(fileName, SceneOption, photoIndex);
    }
    if (!written) {
        // Restored before the message, which would otherwise appear under the wait cursor.
        QApplication::restoreOverrideCursor();
        if (named)
            QFile::remove(fileName);
        ShowMessage(this, QStringLiteral("Create a preview file failed!"), MsgIcon::Error);
        if (type >= 1 && type <= 3)
            BitBtn3->setEnabled(true);
        return;
    }
    BitBtn3->setEnabled(true);
    QApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
    {
        // The inner block destroys the preview form before the temporary file is removed, so
        // whatever the form holds open is released first.
        TForm80 preview(QApplication::activeWindow());
        // Fits the height to a 16:9 album: a panel 640 wide becomes 640 * 9 / 16 = 360 high. For
        // 4:3 the form's own size is kept.
        if (IsWide)
            preview.Panel1->setFixedHeight(static_cast<int>(DelphiRound(preview.Panel1->width() * 9.0L / 16.0L)));
        // The scene type and the file name reach the form through Tag and Hint, so both have to be
        // set before it is run.
        preview.Tag = type;
        preview.Hint = fileName;
        ExecModal(preview);
    }
    QFile::remove(fileName);
}
