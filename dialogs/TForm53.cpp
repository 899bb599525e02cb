/*
 * Edits one embellishment in six steps beside a live GL preview. The choices live in
 * Form37->Model: FillFromModel shows them in the controls, the handlers write changes back and
 * tell Form37, and filling_ marks the changes this form makes itself. For the preview,
 * LoadSprinkle reads a file, Cb5Click puts the model's look on it and ShowSprinkle displays it.
 * The preview starts in showEvent, and closing by any way runs StopPreview, which ends the timers
 * before it frees the GL objects and their target.
 */
#include "dialogs/TForm53.h"

#include "album/AlbumModel.h"
#include "album/BalloonTip.h"
#include "dialogmodels/SprinkleDialogLists.h"
#include "dialogmodels/SprinkleKeyStates.h"
#include "dialogs/TForm37.h"
#include "dialogs/TForm93.h"
#include "dialogs/TForm94.h"
#include "dialogs/TForm95.h"
#include "enhanced/EnhancedTables.h"
#include "enhanced/WizardPreviewRules.h"
#include "gl/QtWidgetTarget.h"
#include "gl/SceneGL.h"
#include "gl/qzSlideClass.h"
#include "platform/WizardRules.h"
#include "platform/Folders.h"
#include "platform/WizardControls.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/OutputName.h"
#include "platform/WriteFailure.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// 20 frames a second on a hardware renderer and 10 on a software one. StartPreview chooses between
// them once the engine can name its renderer.
constexpr int PreviewFrameMs = 50;
constexpr int SoftwarePreviewFrameMs = 100;
// The wait after the last opacity change before the file is loaded again; see SpinEdit4Change.
constexpr int OpacityDebounceMs = 500;

// The layout is a QVBoxLayout with the bold title first. The constructor relies on that type when
// it casts layout() to add a form or a stretch, so another layout here would break those casts.
QWidget* StepPanel(QWidget* parent, const QString& name, const QString& heading)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    auto* column = new QVBoxLayout(panel);
    auto* title = new QLabel(heading, panel);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    column->addWidget(title);
    return panel;
}

// "View zoom:" and the zoom in percent with at most one decimal ("50%", "62.5%").
QString ViewZoomText(double zoom)
{
    // Rounding at tenths of a percent comes first, then the shortest format drops a zero decimal:
    // 0.4567 becomes 456.7, then 457, then "45.7", while 0.5 becomes "50".
    return QStringLiteral("View zoom:") + QString::number(std::round(zoom * 1000.0) / 10.0, 'f', QLocale::FloatingPointShortest)
           + QStringLiteral("%");
}

std::unique_ptr<GlTarget> DefaultTarget(QWidget* panel)
{
    return QtWidgetTarget::CreateInPanel(panel);
}

} // namespace

namespace {

// The 3D text, textures and custom position dialogs over the dialog's state.
bool Edit3DTextDialog(QWidget* owner, TSprinkleDialogResult& state, int textRows)
{
    TForm94 dialog(owner);
    T3DTextBlock block;
    // Every line goes into the block, also those past textRows, which are only hidden. On OK all
    // of them are written back, so a hidden line returns with the values it was given here.
    for (int n = 0; n < Text3DLineCount; ++n) {
        const TSceneTextLine& line = state.SceneTexts[static_cast<std::size_t>(n)];
        block[static_cast<std::size_t>(n)] = {line.FontName, line.Style, line.Charset, line.Color,
                                              line.Text,     line.ReSet != 0, line.Depth};
        dialog.SetVisible(n, n < textRows);
        // Each row is labelled with its scene object's name.
        dialog.SetLabel(n, (line.Name.isEmpty() ? QStringLiteral("Text %1").arg(n + 1) : line.Name) + QStringLiteral(":"));
    }
    dialog.SetBlock(block);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    for (int n = 0; n < Text3DLineCount; ++n) {
        const T3DTextLine& line = dialog.Block[static_cast<std::size_t>(n)];
        TSceneTextLine& own = state.SceneTexts[static_cast<std::size_t>(n)];
        // The dialog's lines carry no object name, so the old one is put into the new value.
        // Without it the assignment would clear the name, and the row would be labelled "Text 1"
        // and so on next time.
        own = {line.FontName, line.FontStyle, line.FontCharSet, line.FontColor, line.Text,
               line.TextSet ? std::uint8_t(1) : std::uint8_t(0), line.TextDepth, own.Name};
    }
    return true;
}

bool EditTexturesDialog(QWidget* owner, TSprinkleDialogResult& state, int photoSlots, const QStringList& photoCaptions,
                        const QList<QIcon>& photoIcons)
{
    TForm95 dialog(photoCaptions, photoIcons, owner);
    for (int n = 0; n < photoSlots; ++n) {
        const QString& name = state.ScenePhotoNames[static_cast<std::size_t>(n)];
        dialog.AddSlot(name.isEmpty() ? QStringLiteral("Photo slot %1").arg(n + 1) : name,
                       state.ScenePhotoIDs[static_cast<std::size_t>(n)]);
    }
    // Starts on the first slot, so that a photo can be chosen without selecting a slot first.
    if (photoSlots > 0)
        dialog.ListView1->setCurrentItem(dialog.ListView1->topLevelItem(0));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // After OK every listed slot counts as set, also those the user left alone, and a slot without
    // a photo (a negative number) is stored as photo 0. photoSlots must fit the arrays of the
    // state, which are indexed without a check here.
    for (int n = 0; n < photoSlots; ++n) {
        state.ScenePhotoSet[static_cast<std::size_t>(n)] = 1;
        state.ScenePhotoIDs[static_cast<std::size_t>(n)] = std::max(0, dialog.SlotPhoto(n));
    }
    return true;
}

bool EditCustomPositionDialog(QWidget* owner, TSprinkleDialogResult& state, const TSceneExtent& extent,
                              const std::function<void(float, float, float)>& preview)
{
    // The dialog works on a copy, so a cancel leaves the state as it was. The preview callback may
    // have moved the scene on screen by then; CCBClick packs the position from the state again
    // afterwards, whatever this returns.
    TCustomPosition position;
    position.Pos3DX = static_cast<float>(state.Pos3DX);
    position.Pos3DY = static_cast<float>(state.Pos3DY);
    position.Pos3DZ = static_cast<float>(state.Pos3DZ);
    position.CustomPosX = static_cast<float>(state.CustomPosX);
    position.CustomPosY = static_cast<float>(state.CustomPosY);
    if (!RunCustomPositionDialog(owner, extent, position, preview))
        return false;
    state.Pos3DX = position.Pos3DX;
    state.Pos3DY = position.Pos3DY;
    state.Pos3DZ = position.Pos3DZ;
    state.CustomPosX = position.CustomPosX;
    state.CustomPosY = position.CustomPosY;
    return true;
}

} // namespace

TStepWizardHooks& StepWizardHooks()
{
    // Made at the first call and shared by all wizards. Only the three editing dialogs are set
    // here; the wizard tests each hook before calling it, so one left empty just switches its
    // feature off. CaptureClip has to be set before a wizard is constructed, because the
    // constructor decides then whether Label47 shows.
    static TStepWizardHooks hooks = [] {
        TStepWizardHooks h;
        h.Edit3DText = Edit3DTextDialog;
        h.EditTextures = EditTexturesDialog;
        h.EditCustomPosition = EditCustomPositionDialog;
        return h;
    }();
    return hooks;
}

// TForm53::MakeTarget is a reference to this one function object, so replacing it changes the
// target of every preview started afterwards, not that of a single wizard. An empty function is
// allowed: StartPreview then goes on without a target.
static std::function<std::unique_ptr<GlTarget>(QWidget*)> MakeTargetHook = DefaultTarget;
std::function<std::unique_ptr<GlTarget>(QWidget*)>& TForm53::MakeTarget = MakeTargetHook;

TForm53::TForm53(TForm37* form37, QWidget* owner) : QDialog(owner), Form37(form37), Hooks(StepWizardHooks())
{
    setObjectName(QStringLiteral("Form53"));
    setWindowTitle(QStringLiteral("Add embellishment"));
    resize(756, 530);
    // The preview's target is made when the wizard shows.
    QtWidgetTarget::PrepareWindow(this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(PreviewFrameMs);
    Timer2 = new QTimer(this);
    Timer2->setSingleShot(true);
    Timer2->setInterval(OpacityDebounceMs);

    // Step 1
    Panel1 = StepPanel(this, QStringLiteral("Panel1"), QStringLiteral("Step 1: Select embellishment"));
    ListView1 = MakeNamed<QListWidget>(Panel1, QStringLiteral("ListView1"));
    ListView1->setIconSize(QSize(LayerIconSize, LayerIconSize));
    Label47 = MakeNamed<QLabel>(Panel1, QStringLiteral("Label47"));
    Label47->setText(QStringLiteral("<a href=\"#\">Captures video clip</a>"));
    Label47->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    Label47->setVisible(static_cast<bool>(Hooks.CaptureClip));
    StaticText7 = new QLabel(Panel1);
    StaticText7->setObjectName(QStringLiteral("StaticText7"));
    StaticText7->hide();
    BitBtn13 = MakeButton(Panel1, QStringLiteral("BitBtn13"), QStringLiteral("Change text..."));
    Button6 = MakeButton(Panel1, QStringLiteral("Button6"), QStringLiteral("Change photos..."));
    BitBtn13->hide();
    Button6->hide();
    BitBtn1 = MakeButton(Panel1, QStringLiteral("BitBtn1"), QStringLiteral("&Next"));
    Panel1->layout()->addWidget(ListView1);
    Panel1->layout()->addWidget(Label47);
    Panel1->layout()->addWidget(StaticText7);

    // Step 2
    Panel3 = StepPanel(this, QStringLiteral("Panel3"), QStringLiteral("Step 2: Set appear and disappear time"));
    const QStringList timing = TimingList(PhotoCountOf(form37));
    Cb1 = MakeCombo(Panel3, QStringLiteral("Cb1"), timing);
    Cb2 = MakeCombo(Panel3, QStringLiteral("Cb2"), timing);
    SpinEdit1 = MakeDecimalEdit(Panel3, QStringLiteral("SpinEdit1"), QString(), true);
    SpinEdit2 = MakeDecimalEdit(Panel3, QStringLiteral("SpinEdit2"), QString(), true);
    CheckBox2 = MakeCheck(Panel3, QStringLiteral("CheckBox2"), QStringLiteral("Disappears after finishes playing"), false);
    SpinEdit3 = MakeSpin(Panel3, QStringLiteral("SpinEdit3"), 0, 999999, 0);
    CheckBox9 = MakeCheck(Panel3, QStringLiteral("CheckBox9"), QString(), false);
    CheckBox9->hide();
    BitBtn3 = MakeButton(Panel3, QStringLiteral("BitBtn3"), QStringLiteral("&Previous"));
    BitBtn2 = MakeButton(Panel3, QStringLiteral("BitBtn2"), QStringLiteral("&Next"));
    {
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Appear:"), MakeRow({Cb1, SpinEdit1}));
        form->addRow(QStringLiteral("Disappear:"), MakeRow({Cb2, SpinEdit2}));
        form->addRow(QString(), CheckBox2);
        form->addRow(QStringLiteral("Repeated occurrences:"), SpinEdit3);
        form->addRow(QString(), CheckBox9);
        static_cast<QVBoxLayout*>(Panel3->layout())->addLayout(form);
    }

    // Step 3
    Panel4 = StepPanel(this, QStringLiteral("Panel4"), QStringLiteral("Step 3: Set morphological"));
    Cb5 = MakeCombo(Panel4, QStringLiteral("Cb5"), ShapeItems(true));
    CheckBox1 = MakeCheck(Panel4, QStringLiteral("CheckBox1"), QStringLiteral("Auto Scaling"), false);
    CheckBox10 = MakeCheck(Panel4, QStringLiteral("CheckBox10"), QStringLiteral("Auto stretch"), false);
    ComboBox3 = MakeCombo(Panel4, QStringLiteral("ComboBox3"), BlendModeItems(true));
    SpinEdit4 = MakeSpin(Panel4, QStringLiteral("SpinEdit4"), 1, 1000, 100);
    SpinEdit5 = MakeSpin(Panel4, QStringLiteral("SpinEdit5"), -3600, 3600, 0);
    SpinEdit6 = MakeSpin(Panel4, QStringLiteral("SpinEdit6"), -3600, 3600, 0);
    SpinEdit7 = MakeSpin(Panel4, QStringLiteral("SpinEdit7"), -3600, 3600, 0);
    GroupBox2 = new QWidget(Panel4);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    SpinEdit8 = MakeSpin(GroupBox2, QStringLiteral("SpinEdit8"), -360, 360, 30);
    SpinEdit9 = MakeSpin(GroupBox2, QStringLiteral("SpinEdit9"), -360, 360, 30);
    SpinEdit10 = MakeSpin(GroupBox2, QStringLiteral("SpinEdit10"), -360, 360, 30);
    auto* speeds = MakeRow({new QLabel(QStringLiteral("Rotation speed"), GroupBox2), SpinEdit8, SpinEdit9, SpinEdit10});
    speeds->setContentsMargins(0, 0, 0, 0);
    GroupBox2->setLayout(speeds);
    Button1 = MakeButton(Panel4, QStringLiteral("Button1"), QStringLiteral("Add mask..."));
    BitBtn6 = MakeButton(Panel4, QStringLiteral("BitBtn6"), QStringLiteral("Resize..."));
    CheckBox7 = MakeCheck(Panel4, QStringLiteral("CheckBox7"), QStringLiteral("The relative size of the window to zoom"), true);
    CheckBox8 = MakeCheck(Panel4, QStringLiteral("CheckBox8"), QStringLiteral("Show reflection, reflection ratio:"), false);
    SpinEdit18 = MakeSpin(Panel4, QStringLiteral("SpinEdit18"), 1, 600, 50);
    BitBtn4 = MakeButton(Panel4, QStringLiteral("BitBtn4"), QStringLiteral("&Previous"));
    BitBtn5 = MakeButton(Panel4, QStringLiteral("BitBtn5"), QStringLiteral("&Next"));
    {
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Form:"), Cb5);
        form->addRow(QString(), MakeRow({CheckBox1, CheckBox10}));
        form->addRow(QStringLiteral("Mixed mode:"), ComboBox3);
        form->addRow(QStringLiteral("Opacity %:"), SpinEdit4);
        form->addRow(QStringLiteral("Angle of rotation:"), MakeRow({SpinEdit5, SpinEdit6, SpinEdit7}));
        form->addRow(QString(), GroupBox2);
        form->addRow(QString(), MakeRow({Button1, BitBtn6}));
        form->addRow(QString(), CheckBox7);
        form->addRow(QString(), MakeRow({CheckBox8, SpinEdit18, new QLabel(QStringLiteral("%"), Panel4)}));
        static_cast<QVBoxLayout*>(Panel4->layout())->addLayout(form);
    }

    // Step 4
    Panel5 = StepPanel(this, QStringLiteral("Panel5"), QStringLiteral("Step 4: Set position"));
    CCB = MakeCombo(Panel5, QStringLiteral("CCB"), PositionChoiceItems(true));
    SpinEdit17 = MakeSpin(Panel5, QStringLiteral("SpinEdit17"), 0, 9, 5);
    Edit4 = MakeNamed<QLineEdit>(Panel5, QStringLiteral("Edit4"));
    Edit4->setPlaceholderText(QStringLiteral("可以不填或随意填写"));
    SpinEdit19 = MakeSpin(Panel5, QStringLiteral("SpinEdit19"), -1000000, 1000000, 0);
    ListBox1 = MakeNamed<QListWidget>(Panel5, QStringLiteral("ListBox1"));
    Button2 = MakeButton(Panel5, QStringLiteral("Button2"), QStringLiteral("&Add status..."));
    Button3 = MakeButton(Panel5, QStringLiteral("Button3"), QStringLiteral("&Remove status"));
    CheckBox6 = MakeCheck(Panel5, QStringLiteral("CheckBox6"), QStringLiteral("Loop status"), false);
    Button4 = MakeButton(Panel5, QStringLiteral("Button4"), QStringLiteral("保存点缀状态列表..."));
    Button5 = MakeButton(Panel5, QStringLiteral("Button5"), QStringLiteral("载入状态列表..."));
    Button4->hide();
    Button5->hide();
    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("Reset time value..."));
    N3 = PopupMenu1->addAction(QStringLiteral("将当前状态更新到选中的状态中"));
    N3->setVisible(false);
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    BitBtn7 = MakeButton(Panel5, QStringLiteral("BitBtn7"), QStringLiteral("&Previous"));
    BitBtn8 = MakeButton(Panel5, QStringLiteral("BitBtn8"), QStringLiteral("&Next"));
    {
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Position:"), CCB);
        form->addRow(QStringLiteral("Layer ID:"), SpinEdit17);
        form->addRow(QStringLiteral("Memo:"), Edit4);
        form->addRow(QStringLiteral("Minimum spacing and edge:"),
                     MakeRow({SpinEdit19, new QLabel(QStringLiteral("pixels"), Panel5)}));
        form->addRow(ListBox1);
        form->addRow(QString(), MakeRow({Button2, Button3, Button4, Button5}));
        form->addRow(QString(), CheckBox6);
        static_cast<QVBoxLayout*>(Panel5->layout())->addLayout(form);
    }

    // Step 5
    Panel6 = StepPanel(this, QStringLiteral("Panel6"), QStringLiteral("Step 5: set appear and disappear effects"));
    Cb3 = MakeCombo(Panel6, QStringLiteral("Cb3"), AppearEffectItems());
    Cb4 = MakeCombo(Panel6, QStringLiteral("Cb4"), DisappearEffectItems());
    ComboBox1 = MakeCombo(Panel6, QStringLiteral("ComboBox1"), AddEffectItems());
    ComboBox2 = MakeCombo(Panel6, QStringLiteral("ComboBox2"), AddEffectItems());
    Edit1 = MakeDecimalEdit(Panel6, QStringLiteral("Edit1"), QString(), true);
    Edit2 = MakeDecimalEdit(Panel6, QStringLiteral("Edit2"), QString(), true);
    Label15 = MakeButton(Panel6, QStringLiteral("Label15"), QStringLiteral("Preview effect"));
    Label16 = MakeButton(Panel6, QStringLiteral("Label16"), QStringLiteral("Preview effect"));
    Label15->setFlat(true);
    Label16->setFlat(true);
    SpinEdit11 = MakeSpin(Panel6, QStringLiteral("SpinEdit11"), -360, 360, 0);
    SpinEdit12 = MakeSpin(Panel6, QStringLiteral("SpinEdit12"), -360, 360, 0);
    SpinEdit13 = MakeSpin(Panel6, QStringLiteral("SpinEdit13"), -360, 360, 0);
    SpinEdit14 = MakeSpin(Panel6, QStringLiteral("SpinEdit14"), -360, 360, 0);
    SpinEdit15 = MakeSpin(Panel6, QStringLiteral("SpinEdit15"), -360, 360, 0);
    SpinEdit16 = MakeSpin(Panel6, QStringLiteral("SpinEdit16"), -360, 360, 0);
    BitBtn9 = MakeButton(Panel6, QStringLiteral("BitBtn9"), QStringLiteral("&Previous"));
    BitBtn10 = MakeButton(Panel6, QStringLiteral("BitBtn10"), QStringLiteral("&Next"));
    {
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Appear effect:"), MakeRow({Cb3, ComboBox1}));
        form->addRow(QString(), MakeRow({Edit1, Label15}));
        form->addRow(QStringLiteral("Disappear effect:"), MakeRow({Cb4, ComboBox2}));
        form->addRow(QString(), MakeRow({Edit2, Label16}));
        form->addRow(QStringLiteral("Before appear angle:"), MakeRow({SpinEdit11, SpinEdit12, SpinEdit13}));
        form->addRow(QStringLiteral("Disappears angle:"), MakeRow({SpinEdit14, SpinEdit15, SpinEdit16}));
        static_cast<QVBoxLayout*>(Panel6->layout())->addLayout(form);
    }

    // Step 6
    Panel8 = StepPanel(this, QStringLiteral("Panel8"), QStringLiteral("Step 6: Set command"));
    ComboBox4 = MakeCombo(Panel8, QStringLiteral("ComboBox4"), ClickActionItems(true));
    Edit3 = MakeNamed<QLineEdit>(Panel8, QStringLiteral("Edit3"));
    CheckBox3 = MakeCheck(Panel8, QStringLiteral("CheckBox3"), QStringLiteral("Auto hide when the mouse out"), false);
    CheckBox4 = MakeCheck(Panel8, QStringLiteral("CheckBox4"), QStringLiteral("Auto hide when click the mouse"), false);
    BitBtn11 = MakeButton(Panel8, QStringLiteral("BitBtn11"), QStringLiteral("&Previous"));
    BitBtn12 = MakeButton(Panel8, QStringLiteral("BitBtn12"), QStringLiteral("&Ok"));
    BitBtn12->setDefault(true);
    {
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("On Click:"), ComboBox4);
        form->addRow(QStringLiteral("Specify URL:"), Edit3);
        form->addRow(QString(), CheckBox3);
        form->addRow(QString(), CheckBox4);
        static_cast<QVBoxLayout*>(Panel8->layout())->addLayout(form);
    }

    // The preview beside the steps.
    Panel2 = new QLabel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    ScrollBox1 = new QWidget(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFixedSize(457, 345);
    Panel7 = new QWidget(ScrollBox1);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    auto* steps = new QVBoxLayout;
    for (QWidget* panel : {Panel1, Panel3, Panel4, Panel5, Panel6, Panel8}) {
        // Each step's title and controls stand from its top.
        static_cast<QVBoxLayout*>(panel->layout())->addStretch();
        // The six panels share one column. A hidden widget takes no room in a layout, so the one
        // visible step gets the whole height.
        steps->addWidget(panel, 1);
    }
    auto* right = new QVBoxLayout;
    right->addWidget(Panel2);
    right->addWidget(ScrollBox1);
    right->addStretch();
    auto* row = new QHBoxLayout(this);
    row->addLayout(steps, 1);
    row->addLayout(right);
    WizardButtonRow(Panel1, {{}, {BitBtn1}, {}, {BitBtn13, Button6}});
    WizardButtonRow(Panel3, {{BitBtn3}, {BitBtn2}, {}, {}});
    WizardButtonRow(Panel4, {{BitBtn4}, {BitBtn5}, {}, {}});
    WizardButtonRow(Panel5, {{BitBtn7}, {BitBtn8}, {}, {}});
    WizardButtonRow(Panel6, {{BitBtn9}, {BitBtn10}, {}, {}});
    WizardButtonRow(Panel8, {{BitBtn11}, {BitBtn12}, {}, {}});
    // The lists of effects and modes have long entries: their boxes show a
    // short part, the open list all of it, so that the steps' room stays
    // small.
    for (QComboBox* box : findChildren<QComboBox*>()) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(10);
    }
    // Closing the window is its cancel; it has no Cancel button.
    KeepOpenOnEscape(this);
    ShowStep(1);

    // Runs before the connections below, so the first fill sets off no handler. Whatever only a
    // handler does, such as showing the box for a typed time, has therefore not happened yet.
    FillFromModel();

    // Navigation.
    connect(BitBtn1, &QPushButton::clicked, this, &TForm53::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { ShowStep(1); });
    connect(BitBtn2, &QPushButton::clicked, this, &TForm53::BitBtn2Click);
    connect(BitBtn4, &QPushButton::clicked, this, [this] { HideBalloonTip(); ShowStep(2); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { HideBalloonTip(); ShowStep(4); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { ShowStep(3); });
    connect(BitBtn8, &QPushButton::clicked, this, [this] { ShowStep(5); });
    connect(BitBtn9, &QPushButton::clicked, this, [this] { ShowStep(4); });
    connect(BitBtn10, &QPushButton::clicked, this, &TForm53::BitBtn10Click);
    connect(BitBtn11, &QPushButton::clicked, this, [this] { ShowStep(5); });
    connect(BitBtn12, &QPushButton::clicked, this, &TForm53::BitBtn12Click);
    // Step 1.
    connect(ListView1, &QListWidget::currentRowChanged, this, &TForm53::ListView1SelectItem);
    connect(ListView1, &QListWidget::itemClicked, this, &TForm53::ListView1Click);
    connect(Label47, &QLabel::linkActivated, this, &TForm53::Label47Click);
    connect(BitBtn13, &QPushButton::clicked, this, &TForm53::BitBtn13Click);
    connect(Button6, &QPushButton::clicked, this, &TForm53::Button6Click);
    // Step 2: every change goes into the dialog's state.
    auto model = [this]() -> TSprinkleDialogResult& { return Form37->Model; };
    // Reports a change to Form37 unless the boxes are being filled. The handlers below capture
    // with [=, this], which copies this helper and the one above into each of them; captured by
    // reference, both would be gone once the constructor returns.
    auto written = [this] {
        if (!filling_)
            Form37->ModelChanged();
    };
    connect(Cb1, &QComboBox::currentIndexChanged, this, &TForm53::Cb1Click);
    connect(Cb2, &QComboBox::currentIndexChanged, this, &TForm53::Cb2Click);
    connect(SpinEdit1, &QLineEdit::textChanged, this, [=, this](const QString& t) { if (!filling_) { model().SpinEdit1 = t; written(); } });
    connect(SpinEdit2, &QLineEdit::textChanged, this, [=, this](const QString& t) { if (!filling_) { model().SpinEdit2 = t; written(); } });
    connect(CheckBox2, &QCheckBox::toggled, this, [=, this](bool on) { if (!filling_) { model().CheckBox[2] = on; written(); } });
    connect(SpinEdit3, &QSpinBox::valueChanged, this, [=, this](int v) { if (!filling_) { model().SpinEdit[11] = v; written(); } });
    // Step 3.
    connect(Cb5, &QComboBox::currentIndexChanged, this, [=, this](int i) {
        if (filling_)
            return;
        // The model is written before Cb5Click runs, since that reads the form and the look from
        // the model and not from the boxes.
        model().Cb5 = i;
        written();
        Cb5Click();
    });
    // clicked comes from the user only, while toggled would also come from setChecked. So neither
    // FillFromModel nor CheckBox1Click, when it clears the other box, leads back into the handler.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(CheckBox1); });
    connect(CheckBox10, &QCheckBox::clicked, this, [this] { CheckBox1Click(CheckBox10); });
    // Pairs each box with its index in Model.SpinEdit, so one handler serves the three angles and
    // the three rotation speeds.
    const std::pair<QSpinBox*, int> look[] = {{SpinEdit5, 5}, {SpinEdit6, 6}, {SpinEdit7, 7},
                                              {SpinEdit8, 8}, {SpinEdit9, 9}, {SpinEdit10, 10}};
    for (auto [box, n] : look)
        connect(box, &QSpinBox::valueChanged, this, [=, this, n = n](int v) {
            if (filling_)
                return;
            model().SpinEdit[static_cast<std::size_t>(n)] = v;
            // The angles of rotation (5 to 7) also go through Form37->SpinEdit4Change, as the
            // opacity does. The rotation speeds (8 to 10) do not.
            if (n <= 7)
                Form37->SpinEdit4Change();
            written();
            Cb5Click();
        });
    connect(SpinEdit4, &QSpinBox::valueChanged, this, &TForm53::SpinEdit4Change);
    connect(Timer2, &QTimer::timeout, this, &TForm53::Timer2Timer);
    // Choosing the item already shown still writes it: the dialog's state may
    // hold another mode than the box shows while it is being filled.
    connect(ComboBox3, &QComboBox::activated, this, &TForm53::ComboBox3Click);
    connect(Button1, &QPushButton::clicked, this, &TForm53::Button1Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TForm53::BitBtn6Click);
    connect(CheckBox7, &QCheckBox::toggled, this, [=, this](bool on) { if (!filling_) { model().CheckBox[7] = on; written(); } });
    connect(CheckBox8, &QCheckBox::toggled, this, &TForm53::CheckBox8Click);
    connect(SpinEdit18, &QSpinBox::valueChanged, this, &TForm53::SpinEdit18Change);
    // Step 4.
    connect(CCB, &QComboBox::activated, this, &TForm53::CCBClick);
    connect(SpinEdit17, &QSpinBox::valueChanged, this, &TForm53::SpinEdit17Change);
    connect(Edit4, &QLineEdit::textChanged, this, [=, this](const QString& t) { if (!filling_) { model().Edit4 = t; written(); } });
    connect(SpinEdit19, &QSpinBox::valueChanged, this, &TForm53::SpinEdit19Change);
    connect(ListBox1, &QListWidget::itemClicked, this, &TForm53::ListBox1Click);
    connect(Button2, &QPushButton::clicked, Form37, &TForm37::Button2Click);
    connect(Button3, &QPushButton::clicked, this, [this] {
        // Form37 has no view of this list, so the selected row goes into Model.ComboBox5 before
        // its handler is called. N1Click and N3Click do the same.
        Form37->Model.ComboBox5 = ListBox1->currentRow();
        Form37->Button3Click();
    });
    connect(CheckBox6, &QCheckBox::toggled, this, [=, this](bool on) {
        if (filling_)
            return;
        model().CheckBox[6] = on;
        written();
        Form37->CheckBox6Click();
    });
    connect(ListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // With row 0 or no row (-1) both commands are greyed out; they are for the later lines
        // only.
        const bool onState = ListBox1->currentRow() > 0;
        N1->setEnabled(onState);
        N3->setEnabled(onState);
        PopupMenu1->popup(ListBox1->viewport()->mapToGlobal(at));
    });
    connect(N1, &QAction::triggered, this, &TForm53::N1Click);
    connect(N3, &QAction::triggered, this, &TForm53::N3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm53::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm53::Button5Click);
    // Step 5.
    connect(Cb3, &QComboBox::activated, this, &TForm53::Cb3Click);
    connect(Cb4, &QComboBox::activated, this, &TForm53::Cb4Click);
    // The model keeps a text beside the index. Picking an entry clears it, so that no older text
    // stands next to the new index.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [=, this](int i) { if (!filling_) { model().ComboBox1 = i; model().ComboBox1Text.clear(); written(); } });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [=, this](int i) { if (!filling_) { model().ComboBox2 = i; model().ComboBox2Text.clear(); written(); } });
    connect(Edit1, &QLineEdit::textChanged, this, [=, this](const QString& t) { if (!filling_) { model().Edit1 = t; written(); } });
    connect(Edit2, &QLineEdit::textChanged, this, [=, this](const QString& t) { if (!filling_) { model().Edit2 = t; written(); } });
    for (QSpinBox* box : {SpinEdit11, SpinEdit12, SpinEdit13, SpinEdit14, SpinEdit15, SpinEdit16})
        connect(box, &QSpinBox::valueChanged, this, &TForm53::SpinEdit11Change);
    connect(Label15, &QPushButton::clicked, this, &TForm53::Label15Click);
    connect(Label16, &QPushButton::clicked, this, &TForm53::Label16Click);
    // Step 6.
    connect(ComboBox4, &QComboBox::currentIndexChanged, this, [=, this](int i) { if (!filling_) { model().ComboBox4 = i; written(); } });
    connect(Edit3, &QLineEdit::textChanged, this, [=, this](const QString& t) { if (!filling_) { model().Edit3 = t; written(); } });
    connect(CheckBox3, &QCheckBox::toggled, this, [=, this](bool on) { if (!filling_) { model().CheckBox[3] = on; written(); } });
    connect(CheckBox4, &QCheckBox::toggled, this, [=, this](bool on) { if (!filling_) { model().CheckBox[4] = on; written(); } });

    // What the dialog changes in its state, this form shows.
    connect(Form37, &TForm37::ListSelectionMoved, this, [this](int row) {
        // Form37 has already made this move. Unblocked, setCurrentRow would emit
        // currentRowChanged, and ListView1SelectItem would select the same item in Form37 a second
        // time.
        QSignalBlocker block(ListView1);
        ListView1->setCurrentRow(row);
    });
    connect(Form37, &TForm37::ListItemAdded, this, [this](int at, const QString& caption, const QIcon& icon) {
        QSignalBlocker block(ListView1);
        auto* item = new QListWidgetItem(icon, caption);
        // Coloured before it goes into the list, as the items copied by FillFromModel are.
        ListView1CustomDrawItem(item);
        ListView1->insertItem(at, item);
        ListView1->scrollToItem(item);
    });
    connect(Form37, &TForm37::PreviewFile, this, [this](const QString& file) {
        // A file chosen in Form37 reaches the preview here. It is loaded and shown first; Cb5Click
        // then puts the model's look and position on it and shows it again.
        LoadSprinkle(file);
        ShowSprinkle(file);
        Cb5Click();
    });
    connect(Form37, &TForm37::StateLinesChanged, this, &TForm53::CopyStateLines);
    connect(Form37, &TForm37::StateLineStored, this, [this](int line, const QString& text) {
        if (QListWidgetItem* item = ListBox1->item(ListBox1->currentRow() >= 0 ? ListBox1->currentRow() : line))
            item->setText(text);
    });
    connect(Form37, &TForm37::MaskChanged, this, [this](const QString& mask) { Button1->setToolTip(mask); });
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (Preview)
            Preview->Timer1Timer();
    });
}

TForm53::~TForm53()
{
    // The child widgets still exist in this body, so the GL target goes while Panel7, the panel it
    // was made in, is alive.
    StopPreview();
}

// Counts the photos back from Form37's own timing box, which holds two entries for each photo
// after two leading ones: 12 entries give (12 - 2) / 2 = 5 photos. A box with fewer than two
// entries gives 0, and so does a missing form.
int TForm53::PhotoCountOf(const TForm37* form37)
{
    return form37 ? std::max(0, form37->Cb1->count() - 2) / 2 : 0;
}

void TForm53::FillFromModel()
{
    // Held over the whole fill. Otherwise the first box to change would write to the model and
    // notify Form37 while the boxes after it still show old values.
    filling_ = true;
    const TSprinkleDialogResult& d = Form37->Model;
    ListView1->clear();
    for (int i = 0; i < Form37->ListView1->count(); ++i) {
        const QListWidgetItem* own = Form37->ListView1->item(i);
        auto* item = new QListWidgetItem(own->icon(), own->text());
        ListView1CustomDrawItem(item);
        ListView1->addItem(item);
    }
    // The same choice, none included: a list without a current row would
    // take its first one, "Add text...", when it gets the focus.
    ListView1->setCurrentIndex(ListView1->model()->index(Form37->ListView1->currentRow(), 0));
    SetComboIndex(Cb1, d.Cb1);
    SetComboIndex(Cb2, d.Cb2);
    SpinEdit1->setText(d.SpinEdit1);
    SpinEdit2->setText(d.SpinEdit2);
    CheckBox2->setChecked(d.CheckBox[2]);
    // Model.SpinEdit does not follow this form's numbers throughout. Boxes 4 to 10 sit at their
    // own number, box 3 at 11, boxes 11 to 16 at 12 to 17, and boxes 17, 18 and 19 at 18, 19 and
    // 20. The handlers use the same places, so a change here has to be made there too.
    SpinEdit3->setValue(d.SpinEdit[11]);
    SetComboIndex(Cb5, d.Cb5);
    CheckBox1->setChecked(d.CheckBox[1]);
    CheckBox10->setChecked(d.CheckBox[10]);
    SetComboIndex(ComboBox3, d.ComboBox3);
    SpinEdit4->setValue(d.SpinEdit[4]);
    QSpinBox* look[] = {SpinEdit5, SpinEdit6, SpinEdit7, SpinEdit8, SpinEdit9, SpinEdit10};
    for (int k = 0; k < 6; ++k)
        look[k]->setValue(d.SpinEdit[static_cast<std::size_t>(5 + k)]);
    CheckBox7->setChecked(d.CheckBox[7]);
    CheckBox8->setChecked(d.CheckBox[8]);
    SpinEdit18->setValue(d.SpinEdit[19]);
    Button1->setToolTip(d.MaskName);
    SetComboIndex(CCB, d.CCB);
    SpinEdit17->setValue(d.SpinEdit[18]);
    Edit4->setText(d.Edit4);
    SpinEdit19->setValue(d.SpinEdit[20]);
    CheckBox6->setChecked(d.CheckBox[6]);
    SetComboIndex(Cb3, d.Cb3);
    SetComboIndex(Cb4, d.Cb4);
    SetComboIndex(ComboBox1, d.ComboBox1);
    SetComboIndex(ComboBox2, d.ComboBox2);
    Edit1->setText(d.Edit1);
    Edit2->setText(d.Edit2);
    QSpinBox* angles[] = {SpinEdit11, SpinEdit12, SpinEdit13, SpinEdit14, SpinEdit15, SpinEdit16};
    for (int k = 0; k < 6; ++k)
        angles[k]->setValue(d.SpinEdit[static_cast<std::size_t>(12 + k)]);
    SetComboIndex(ComboBox4, d.ComboBox4);
    Edit3->setText(d.Edit3);
    CheckBox3->setChecked(d.CheckBox[3]);
    CheckBox4->setChecked(d.CheckBox[4]);
    // Forms 1, 3 and 5 have rotation speeds; forms 0 and 1 can have a reflection. Form 1 thus
    // shows both groups and form 2 neither. Cb5Click makes the same tests after each change, so
    // the two places have to agree.
    GroupBox2->setVisible(d.Cb5 == 1 || d.Cb5 == 3 || d.Cb5 == 5);
    const bool flat = d.Cb5 == 0 || d.Cb5 == 1;
    CheckBox8->setVisible(flat);
    SpinEdit18->setVisible(flat);
    CopyStateLines(d.ComboBox5);
    filling_ = false;
}

void TForm53::CopyStateLines(int select)
{
    // The list's handler hangs on itemClicked, which setCurrentRow does not emit, so rebuilding
    // the lines loads no state into the model. A row of -1 leaves nothing selected.
    ListBox1->clear();
    ListBox1->addItems(Form37->Model.ComboBox5Lines);
    ListBox1->setCurrentRow(select);
}

int TForm53::Step() const
{
    // The step is read from the panels and not stored, so it cannot drift from what is shown.
    // isHidden tells a panel's own state and works before the window is on screen, when isVisible
    // would be false for all of them. With Panel4 the only one not hidden the answer is 3; with
    // all hidden it is 0.
    const QWidget* panels[] = {Panel1, Panel3, Panel4, Panel5, Panel6, Panel8};
    for (int k = 0; k < 6; ++k)
        if (!panels[k]->isHidden())
            return k + 1;
    return 0;
}

void TForm53::HidePanels()
{
    for (QWidget* panel : {Panel1, Panel3, Panel4, Panel5, Panel6, Panel8})
        panel->hide();
}

void TForm53::ShowStep(int step)
{
    HidePanels();
    // The two arrays run in parallel, a panel and the button that goes on from it, in the order
    // Step() uses. Panel numbers are not step numbers: Panel2 and Panel7 belong to the preview, so
    // step 5 is Panel6 and step 6 is Panel8.
    QWidget* panels[] = {Panel1, Panel3, Panel4, Panel5, Panel6, Panel8};
    QPushButton* goesOn[] = {BitBtn1, BitBtn2, BitBtn5, BitBtn8, BitBtn10, BitBtn12};
    // A step outside 1 to 6 goes to the nearest one: 0 shows the first and 9 the last.
    const int shown = std::clamp(step, 1, 6) - 1;
    panels[shown]->show();
    WizardPageShown({std::begin(panels), std::end(panels)}, panels[shown], goesOn[shown]);
}

bool TForm53::IsScene() const
{
    // Goes by the name of the last file asked for, not by a loaded scene, so it is also true for a
    // scene that failed to load. Without a preview it is false. Code that needs the scene itself
    // tests SceneObject, as ShowSceneButtons does.
    return Preview && Preview->Panel7Hint.toLower().endsWith(QLatin1String(".qz3ds"));
}

// ---- Preview -------------------------------------------------------------------

bool TForm53::StartPreview()
{
    // A start while a preview runs replaces it: the old one is freed with its target before the
    // new one is made in the same panel.
    StopPreview();
    // At least 1 x 1, because the sizes are divisors below.
    const QSize album(std::max(1, Form37->WindowWidth), std::max(1, Form37->WindowHeight));
    // The panel takes the album's aspect inside the scroll box.
    const QSize client = ScrollBox1->size();
    QSize panel;
    // The side that meets the scroll box first decides. In 457 x 345, a 1024 x 768 album gives
    // 345/768 = 0.449 against 457/1024 = 0.446, so the width is the limit and the panel becomes
    // 457 x 343. A 768 x 1024 album is limited by the height and becomes 259 x 345, set 99 pixels
    // from the left.
    if (double(client.height()) / album.height() >= double(client.width()) / album.width())
        panel = QSize(client.width(), static_cast<int>(std::lround(double(album.height()) / album.width() * client.width())));
    else
        panel = QSize(static_cast<int>(std::lround(double(album.width()) / album.height() * client.height())), client.height());
    Panel7->setGeometry((client.width() - panel.width()) / 2, (client.height() - panel.height()) / 2, panel.width(),
                        panel.height());
    Preview = std::make_unique<TSprinklePreview>();
    Preview->PhotoCount = PhotoCountOf(Form37);
    Preview->PhotoJpeg = [](int index) {
        return index >= 0 && index < static_cast<int>(Photos.size()) ? Photos[static_cast<std::size_t>(index)].Photo
                                                                      : QByteArray();
    };
    // The preview holds a pointer to the model and no copy, so Form37 has to outlive it. This is
    // also why a finished text or photo dialog needs no more than another ShowSprinkle.
    Preview->SceneState = &Form37->Model;
    const TStepWizardOwner owner = Hooks.Owner ? Hooks.Owner() : TStepWizardOwner{};
    target_ = MakeTarget ? MakeTarget(Panel7) : nullptr;
    // Preview stays allocated when this fails. The handlers can then go on writing to
    // WorkSprinkle, showEvent does not try again, and code outside this method asks IsBound before
    // it touches the engine. The zoom label is worked out from the panel instead: 457 of 1024
    // pixels reads 44.6%.
    if (!target_ || !Preview->Init(*target_, album, owner.PhotoPercent, owner.SoftwareRenderer)) {
        Panel2->setText(ViewZoomText(double(panel.width()) / album.width()));
        return false;
    }
    Panel2->setText(ViewZoomText(Preview->ViewZoom));
    Preview->Engine().ClearColor = {ColorRed(owner.BackColor) / 255.0f, ColorGreen(owner.BackColor) / 255.0f,
                                    ColorBlue(owner.BackColor) / 255.0f};
    // Either the owner's setting or the name the engine reports is enough for the slower timer.
    // The name can be asked only after Init has succeeded.
    const bool software = owner.SoftwareRenderer || IsSoftwareRenderer(Preview->Engine().RendererName);
    Timer1->setInterval(software ? SoftwarePreviewFrameMs : PreviewFrameMs);
    Timer1->start();
    return true;
}

void TForm53::StopPreview()
{
    // The timers stop first, so that no tick meets a half-freed preview. Free then releases the GL
    // objects while their target still exists, and the target goes last. A second call finds
    // nothing to free, which matters because closeEvent, done and the destructor can follow one
    // another.
    Timer1->stop();
    Timer2->stop();
    if (Preview) {
        Preview->Free();
        Preview.reset();
    }
    target_.reset();
}

void TForm53::LoadSprinkle(const QString& fileName)
{
    if (!Preview)
        return;
    // Remembered for later: the opacity, mask and size handlers load this name again, and IsScene
    // looks at its extension. It is set before the load and stays when the load fails.
    Preview->Panel7Hint = fileName;
    TSprinkleDialogResult& d = Form37->Model;
    // The mask is worked out anew at each load from the name in the model, which is why a new mask
    // shows only after the file is loaded again. Its path is cut to 200 characters.
    const TMaskChoice mask = ResolveMask(d.MaskName, Form37->ProgramFolder);
    Preview->WorkSprinkle.UseMask = mask.UseMask;
    Preview->WorkSprinkle.MaskFile.Set(mask.MaskFile.left(200));
    Preview->WorkSprinkle.MaskSize = mask.MaskSize;
    Preview->LoadSprinkle(fileName, d);
    if (!Preview->PictureBmp.IsEmpty()) {
        // Form37 gets the picture and the model its size, so both forms work on what the preview
        // loaded. A load without a bitmap leaves the earlier picture and size in place.
        Form37->PictureBmp = Preview->PictureBmp;
        d.PictureSize = QSize(Preview->PictureBmp.Width(), Preview->PictureBmp.Height());
    }
    if (!Preview->Message.isEmpty())
        ShowMessage(this, Preview->Message, MsgIcon::Error);
    // A 3D scene's texts and photos are changed through their dialogs.
    StaticText7->setVisible(Preview->VideoLengthMs >= 0);
    StaticText7->setText(Preview->VideoText);
    // The length in milliseconds stays on the label for BitBtn12Click. A negative length means
    // that there is no video and hides the label; its being hidden is also how Cb1Click and
    // BitBtn12Click know there is none.
    StaticText7->setProperty("Tag", Preview->VideoLengthMs);
}

void TForm53::ShowSprinkle(const QString& fileName)
{
    if (!Preview)
        return;
    Preview->ShowSprinkle(fileName);
    // Asked after the show, because the buttons depend on the scene object and the counts held by
    // the preview.
    ShowSceneButtons();
}

void TForm53::ShowSceneButtons()
{
    // A scene's text and photo commands show when the scene has such objects;
    // the first time each shows, a tip points at it.
    const bool scene = Preview && Preview->SceneObject;
    // A button also needs its hook, so a command without a dialog behind it does not show.
    const std::pair<QPushButton*, bool> buttons[] = {
        {BitBtn13, scene && Preview->SceneTextCount > 0 && Hooks.Edit3DText},
        {Button6, scene && Preview->ScenePhotoSlotCount > 0 && Hooks.EditTextures}};
    for (const auto& [button, shown] : buttons)
        button->setVisible(shown);
    const std::pair<QPushButton*, QString> tips[] = {
        {BitBtn13, QStringLiteral("Click here to change the 3D text.")},
        {Button6, QStringLiteral("Click here to change the 3D map photos.")}};
    bool queued = false;
    for (const auto& [button, text] : tips) {
        if (button->isHidden() || button->property("Tag").toInt() != 0)
            continue;
        // The mark stays on the button, so a second scene in the same wizard queues no second tip.
        button->setProperty("Tag", 1);
        sceneTips_.emplace_back(button, text);
        queued = true;
    }
    // With nothing new queued, a tip already running is left to finish, and events are not
    // processed.
    if (!queued)
        return;
    // The buttons show before their tips point at them.
    QCoreApplication::processEvents();
    // A blink cut short by another one never ends on its own terms.
    if (!sceneTipButton_ || FlashingControl() != sceneTipButton_)
        NextSceneTip();
}

void TForm53::NextSceneTip()
{
    // Cleared first: when the queue turns out empty it stays null, and ShowSceneButtons can then
    // start a new run of tips.
    sceneTipButton_ = nullptr;
    while (!sceneTips_.empty()) {
        // Copied out before the entry is erased, so the button and its text stay usable below.
        const auto [button, text] = sceneTips_.front();
        sceneTips_.erase(sceneTips_.begin());
        // Buttons hidden since, or of a closed wizard, get no tip.
        if (!button || !button->isVisible())
            continue;
        sceneTipButton_ = button;
        ShowBalloonTip(button, QStringLiteral("Tips"), text);
        // The end of the blink calls this method again, so two tips follow each other instead of
        // covering each other. The wizard can be deleted during a blink, hence the guarded pointer
        // in place of a plain this.
        FlashControl(button, true, [self = QPointer<TForm53>(this)] {
            if (self)
                self->NextSceneTip();
        });
        return;
    }
}

// Brings the controls and the preview in line with the model. Besides Cb5, the handlers for
// rotation, mixed mode, mask, reflection, margin, position and states end here, so they write the
// model before calling it. Until a file has been named for the preview, only the controls change.
void TForm53::Cb5Click()
{
    const TSprinkleDialogResult& d = Form37->Model;
    GroupBox2->setVisible(d.Cb5 == 1 || d.Cb5 == 3 || d.Cb5 == 5);
    const bool flat = d.Cb5 == 0 || d.Cb5 == 1;
    CheckBox8->setVisible(flat);
    SpinEdit18->setVisible(flat);
    if (!Preview || Preview->Panel7Hint.isEmpty())
        return;
    Preview->ApplyLook(d);
    Preview->WorkSprinkle.PosX = d.CCB;
    // The margin is kept in album pixels and the preview is smaller by ViewZoom: 40 pixels at
    // 0.446 make 17.84, rounded to 18.
    Preview->Margin = static_cast<int>(std::lround(d.SpinEdit[20] * Preview->ViewZoom));
    // The file on show is kept. When there is none yet, the last one asked for is shown.
    ShowSprinkle(Preview->CurrentFile.isEmpty() ? Preview->Panel7Hint : Preview->CurrentFile);
}

// Moves a custom position and its scale from the model into the working sprinkle.
// WorkSprinkle.PosX holds the choice made in CCB and no coordinate, so x and y travel together,
// packed into PosY. The scales are multiplied by ViewZoom to fit the smaller preview: a scale of 1
// at a zoom of 0.446 is drawn at 0.446.
void TForm53::PackCustomPosition()
{
    if (!Preview)
        return;
    const TSprinkleDialogResult& d = Form37->Model;
    Preview->WorkSprinkle.ZoomX = Preview->ViewZoom * d.CurScaleX;
    Preview->WorkSprinkle.ZoomY = Preview->ViewZoom * d.CurScaleY;
    Preview->WorkSprinkle.PosY = PackPos(d.CustomPosX, d.CustomPosY);
    // A 3D scene rests at its own placement (depth, x, y in scene units).
    Preview->WorkSprinkle.PosZ = static_cast<float>(d.Pos3DZ);
    Preview->WorkSprinkle.ScenePosX = static_cast<float>(d.Pos3DX);
    Preview->WorkSprinkle.ScenePosY = static_cast<float>(d.Pos3DY);
}

void TForm53::Label15Click()
{
    if (!Preview)
        return;
    // The effects and times go from the model into the working sprinkle only here and in
    // Label16Click. Showing the file again then plays its appearance with them.
    RefShowHideEff(Preview->WorkSprinkle, Form37->Model);
    ShowSprinkle(Preview->CurrentFile);
}

void TForm53::Label16Click()
{
    if (!Preview)
        return;
    // The order counts. The appear time is zeroed before Cb5Click shows the embellishment, so that
    // the preview does not sit through the appearance first. RefShowHideEff then takes the effects
    // from the model, and only after that does HideSprinkleEx play the disappearance.
    Preview->WorkSprinkle.ShowEffTM = 0;
    Cb5Click();
    Preview->WorkSprinkle.ShowEff = 0;
    RefShowHideEff(Preview->WorkSprinkle, Form37->Model);
    Preview->HideSprinkleEx();
}

// ---- Step 1 --------------------------------------------------------------------

void TForm53::ListView1SelectItem()
{
    const int row = ListView1->currentRow();
    // Read before SelectItem, which can bring a new file into the preview and with it a new name
    // for IsScene to judge.
    const bool wasScene = IsScene();
    // Belongs to the item just left. LoadSprinkle shows it again if the new file is a video.
    StaticText7->hide();
    const bool delayed = Form37->SelectItem(row);
    QListWidgetItem* item = ListView1->currentItem();
    if (!item)
        return;
    if (wasScene && !item->text().toLower().endsWith(QLatin1String(".qz3ds"))) {
        // A scene's placement means nothing to a picture: back to the middle.
        SetComboIndex(CCB, 0);
        // Called by hand: CCB is connected through activated, which a change made by the program
        // does not emit. Without the call the model would keep the scene's position choice.
        CCBClick();
    }
    // The scale belonged to the previous item, so the new one starts at its natural size.
    Form37->Model.CurScaleX = Form37->Model.CurScaleY = 1.0f;
    if (!delayed)
        ListView1Click();
}

void TForm53::ListView1Click()
{
    QListWidgetItem* item = ListView1->currentItem();
    if (!item)
        return;
    TSprinkleDialogResult& d = Form37->Model;
    // Kept to see whether Form37->ListView1Click changes them for the new name. Only then is the
    // file loaded a second time below; otherwise the preview already has the right look.
    const int blend = d.ComboBox3;
    const bool stretch = d.CheckBox[10];
    Form37->ListView1Click(true);
    d.CurScaleX = d.CurScaleY = 1.0f;
    // The name's defaults (blend mode, stretch, click action) show as set,
    // and the preview, built before them, takes them.
    filling_ = true;
    CheckBox10->setChecked(d.CheckBox[10]);
    SetComboIndex(ComboBox3, d.ComboBox3);
    SetComboIndex(ComboBox4, d.ComboBox4);
    filling_ = false;
    if ((d.ComboBox3 != blend || d.CheckBox[10] != stretch) && Preview && !Preview->Panel7Hint.isEmpty()) {
        LoadSprinkle(Preview->Panel7Hint);
        Cb5Click();
    }
}

void TForm53::ListView1CustomDrawItem(QListWidgetItem* item)
{
    if (!item)
        return;
    // The same extension test as in IsScene marks 3D scenes, in red on the tool tip colour. Other
    // items get the list's own colours.
    const bool scene = item->text().toLower().endsWith(QLatin1String(".qz3ds"));
    const QPalette palette = ListView1->palette();
    item->setForeground(scene ? QBrush(Qt::red) : palette.brush(QPalette::Text));
    item->setBackground(scene ? palette.brush(QPalette::ToolTipBase) : palette.brush(QPalette::Base));
}

void TForm53::Label47Click()
{
    if (!Hooks.CaptureClip)
        return;
    const QString clip = Hooks.CaptureClip(this);
    // No name, or a name that is no existing file, adds nothing to the list.
    if (!clip.isEmpty() && QFileInfo(clip).isFile())
        Form37->AddPicZoom(clip);
}

void TForm53::BitBtn1Click()
{
    HideBalloonTip();
    if (!ListView1->currentItem()) {
        ShowMessage(this, QStringLiteral("Please first select an embellishment!"), MsgIcon::Error);
        return;
    }
    // Only Cb1Click decides whether the box for a typed time shows, and the first fill ran before
    // it was connected. Calling it here puts SpinEdit1 in place before step 2 appears.
    if (Cb1->currentIndex() == TimingCustom)
        Cb1Click();
    ShowStep(2);
}

void TForm53::BitBtn2Click()
{
    QListWidgetItem* item = ListView1->currentItem();
    if (item && item->text().toLower().endsWith(QLatin1String(".wav"))) {
        BitBtn12Click();   // a sound ends the wizard here
        return;
    }
    // 0 means that the file name suggests no mode. Otherwise the tip appears only when the
    // suggestion differs from the mode already chosen. It stays a suggestion: the box and the
    // model keep their mode until the user changes it.
    const int a = item ? BlendModeFromName(item->text()) : 0;
    if (a != 0 && a != ComboBox3->currentIndex()) {
        ShowBalloonTip(ComboBox3, QStringLiteral("Tips"), BlendSuggestionText(a), -(ComboBox3->width() / 3));
        FlashControl(ComboBox3, false);
    }
    ShowStep(3);
}

void TForm53::BitBtn10Click()
{
    // For a video the wizard ends here and step 6 is not shown. The engine gives up its video
    // sprinkles and is disabled before BitBtn12Click accepts.
    if (Form37->VideoMode) {
        Timer1->stop();
        if (Preview && Preview->IsBound()) {
            Preview->Engine().FreeVideoSprinkles();
            Preview->Engine().Disabled = true;
        }
        BitBtn12Click();
        return;
    }
    ShowStep(6);
}

void TForm53::BitBtn12Click()
{
    // Neither a frame nor a waiting opacity reload may run while the wizard is being accepted.
    Timer1->stop();
    Timer2->stop();
    if (Preview && Preview->IsBound())
        Preview->Engine().Disabled = true;
    // The length LoadSprinkle left on the label, in milliseconds; 0 when no file has been loaded.
    // The photo's times are changed only for a video longer than 1500.
    const int length = StaticText7->property("Tag").toInt();
    // Both boxes stand on steps other than the last: their own visibility counts.
    if (!CheckBox9->isHidden() && CheckBox9->isChecked() && !StaticText7->isHidden() && length > 1500
        && Cb1->currentIndex() > 1 && Hooks.SetPhotoTimes) {
        const TVideoPhotoTimes times = VideoPhotoTimes(length);
        // From index 2 on, each photo has two entries in Cb1. Index 4 or 5 gives 4 / 2 - 1 = 1,
        // the second photo counted from 0, which is the one the caption of CheckBox9 calls 2.
        Hooks.SetPhotoTimes(Cb1->currentIndex() / 2 - 1, times.Duration, times.EffectDuration);
    }
    // Leads to done(), which frees the preview; the result stays in Form37->Model.
    accept();
}

void TForm53::BitBtn13Click()
{
    if (!Hooks.Edit3DText)
        return;
    // Without a loaded scene the number of texts is unknown, so all lines are offered. With one,
    // only as many rows show as the scene has texts.
    const int rows = Preview && Preview->SceneObject ? Preview->SceneTextCount : Text3DLineCount;
    // The dialog has already changed the model on OK, with or without a preview. A cancel leaves
    // the picture as it stands.
    if (Hooks.Edit3DText(this, Form37->Model, rows) && Preview)
        ShowSprinkle(Preview->CurrentFile);
}

void TForm53::Button6Click()
{
    if (!Hooks.EditTextures)
        return;
    // As with the texts, a fixed number of slots is offered while no scene is loaded.
    const int photoSlots = Preview && Preview->SceneObject ? Preview->ScenePhotoSlotCount : 16;
    // The album's photos as the wizard lists them; numbered ones without a wizard.
    TStepWizardOwner album = Hooks.Owner ? Hooks.Owner() : TStepWizardOwner{};
    if (album.PhotoCaptions.isEmpty())
        for (int n = 1; n <= PhotoCountOf(Form37); ++n)
            album.PhotoCaptions << QStringLiteral("Photo #") + QString::number(n);
    if (Hooks.EditTextures(this, Form37->Model, photoSlots, album.PhotoCaptions, album.PhotoIcons) && Preview)
        ShowSprinkle(Preview->CurrentFile);
}

// ---- Step 2 --------------------------------------------------------------------

void TForm53::Cb1Click()
{
    const int index = Cb1->currentIndex();
    // Follows the box during a fill too; only the write to the model below is left out then.
    SpinEdit1->setVisible(index == TimingCustom);
    if (!filling_) {
        Form37->Model.Cb1 = index;
        Form37->ModelChanged();
    }
    // The offer needs both a start tied to a photo (index above 1) and a video, known by its
    // visible length. It is hidden first, so a change to another start takes it back.
    // BitBtn12Click ignores the box while it is hidden.
    CheckBox9->hide();
    if (index > 1 && !StaticText7->isHidden()) {
        CheckBox9->setText(QString::number(index / 2) + QStringLiteral("th photo playback length is set to the same as video"));
        CheckBox9->show();
    }
}

void TForm53::Cb2Click()
{
    const int index = Cb2->currentIndex();
    SpinEdit2->setVisible(index == TimingCustom);
    if (!filling_) {
        Form37->Model.Cb2 = index;
        Form37->ModelChanged();
    }
}

// ---- Step 3 --------------------------------------------------------------------

void TForm53::CheckBox1Click(QCheckBox* sender)
{
    // Scaling and stretching exclude each other, and the box just checked wins; both may be off.
    // The two values are written together because one click can change both.
    QCheckBox* other = sender == CheckBox1 ? CheckBox10 : CheckBox1;
    if (sender->isChecked())
        other->setChecked(false);
    Form37->Model.CheckBox[1] = CheckBox1->isChecked();
    Form37->Model.CheckBox[10] = CheckBox10->isChecked();
    Form37->ModelChanged();
    Cb5Click();
}

void TForm53::SpinEdit4Change()
{
    if (filling_)
        return;
    // The new opacity is put into the working sprinkle at once, but the file is loaded again only
    // when Timer2 fires. Each change starts the wait afresh, so running the box from 100 down to
    // 80 costs one load and not twenty.
    if (Preview)
        Preview->WorkSprinkle.Alpha = SpinEdit4->value();
    Form37->Model.SpinEdit[4] = SpinEdit4->value();
    Form37->SpinEdit4Change();
    Form37->ModelChanged();
    Timer2->start();
}

void TForm53::Timer2Timer()
{
    // Nothing to reload when the preview has gone or has not been given a file yet.
    if (!Preview || Preview->Panel7Hint.isEmpty())
        return;
    LoadSprinkle(Preview->Panel7Hint);
    Cb5Click();
}

void TForm53::ComboBox3Click()
{
    HideBalloonTip();
    if (filling_)
        return;
    Form37->Model.ComboBox3 = ComboBox3->currentIndex();
    Form37->ModelChanged();
    Cb5Click();
}

void TForm53::Button1Click()
{
    if (IsScene()) {
        ShowMessage(this, QStringLiteral("3D embroidered masks cannot be used."), MsgIcon::Information);
        return;
    }
    // The mask dialog belongs to Form37, which leaves the chosen name in the model. The steps
    // after it also run when nothing was changed, and then only load the same picture again.
    Form37->Button1Click();
    Button1->setToolTip(Form37->Model.MaskName);
    if (Preview && !Preview->Panel7Hint.isEmpty()) {
        LoadSprinkle(Preview->Panel7Hint);
        Cb5Click();
    }
}

void TForm53::BitBtn6Click()
{
    if (IsScene()) {
        ShowMessage(this,
                    QStringLiteral("In the fourth step you can select \"custom location\", and by adjusting the depth of "
                                   "the 3D dot positions to increase or decrease the size of 3D embellishment."),
                    MsgIcon::Information);
        return;
    }
    // The button numbers of the two forms differ: the resize command here is BitBtn3 in Form37.
    // The file is loaded again afterwards so that the preview takes up the new size.
    Form37->BitBtn3Click();
    if (Preview && !Preview->Panel7Hint.isEmpty()) {
        LoadSprinkle(Preview->Panel7Hint);
        Cb5Click();
    }
}

void TForm53::CheckBox8Click()
{
    if (filling_)
        return;
    Form37->Model.CheckBox[8] = CheckBox8->isChecked();
    Form37->ModelChanged();
    // The reflection goes into the working sprinkle as well as into the model, so that the show
    // done by Cb5Click already has it. SpinEdit18Change does the same for the ratio.
    if (Preview)
        Preview->WorkSprinkle.UseDy = CheckBox8->isChecked();
    Cb5Click();
}

void TForm53::SpinEdit18Change()
{
    if (filling_)
        return;
    Form37->Model.SpinEdit[19] = SpinEdit18->value();
    Form37->ModelChanged();
    if (Preview)
        Preview->WorkSprinkle.DyBL = SpinEdit18->value();
    Cb5Click();
}

// ---- Step 4 --------------------------------------------------------------------

void TForm53::CCBClick()
{
    TSprinkleDialogResult& d = Form37->Model;
    d.CCB = CCB->currentIndex();
    Form37->ModelChanged();
    if (Preview)
        Preview->WorkSprinkle.PosX = d.CCB;
    // The custom position is the last entry, however many the list has, so an entry added after it
    // would break this test and those in ListBox1Click and showEvent.
    const bool custom = d.CCB == CCB->count() - 1;
    if (custom && IsScene() && Hooks.EditCustomPosition) {
        // The scene moves live while the position is chosen.
        const TSceneExtent extent = Preview->SceneObject ? SceneExtentOf(*Preview->SceneObject) : TSceneExtent{};
        // The callback gets x, y, z, but Ref3DSPos takes the depth first. The result is not
        // needed: after a cancel the model still holds the old position, and the packing below
        // puts the scene back there.
        Hooks.EditCustomPosition(this, d, extent, [this](float x, float y, float z) {
            if (Preview)
                Preview->Ref3DSPos(z, x, y);
        });
    } else {
        // Handles the fixed places and also the custom position of a picture that is no scene.
        Form37->CCBClick();
    }
    if (custom)
        PackCustomPosition();
    Cb5Click();
}

void TForm53::SpinEdit17Change()
{
    if (filling_)
        return;
    // The layer goes into the model and the working sprinkle without showing the embellishment
    // again.
    Form37->Model.SpinEdit[18] = SpinEdit17->value();
    Form37->ModelChanged();
    if (Preview)
        Preview->WorkSprinkle.LayerID = SpinEdit17->value();
}

void TForm53::SpinEdit19Change()
{
    if (filling_)
        return;
    Form37->Model.SpinEdit[20] = SpinEdit19->value();
    Form37->ModelChanged();
    Cb5Click();
}

void TForm53::ListBox1Click()
{
    TSprinkleDialogResult& d = Form37->Model;
    d.ComboBox5 = ListBox1->currentRow();
    // Form37 brings the chosen line into the model. Only the boxes for opacity, rotation and
    // position are then refreshed, under filling_, so that loading a state does not count as an
    // edit of it.
    Form37->ComboBox5Click();
    filling_ = true;
    SpinEdit4->setValue(d.SpinEdit[4]);
    SpinEdit5->setValue(d.SpinEdit[5]);
    SpinEdit6->setValue(d.SpinEdit[6]);
    SpinEdit7->setValue(d.SpinEdit[7]);
    SetComboIndex(CCB, d.CCB);
    filling_ = false;
    if (Preview) {
        Preview->WorkSprinkle.PosX = d.CCB;
        if (d.CCB == CCB->count() - 1) {
            PackCustomPosition();
            Preview->WorkSprinkle.ZoomX = d.CurScaleX;
            Preview->WorkSprinkle.ZoomY = d.CurScaleY;
        }
        if (!Preview->Panel7Hint.isEmpty())
            LoadSprinkle(Preview->Panel7Hint);
    }
    Cb5Click();
}

void TForm53::N1Click()
{
    Form37->Model.ComboBox5 = ListBox1->currentRow();
    Form37->ReSetStateTime();
}

void TForm53::N3Click()
{
    const int line = ListBox1->currentRow();
    Form37->Model.ComboBox5 = line;
    Form37->UpdateState();
    // The updated line may read differently, so the lines are copied again and the same row is
    // selected.
    CopyStateLines(line);
}

void TForm53::Button4Click()
{
    const QString folder = IncludeTrailingSlash(Form37->ProgramFolder) + QStringLiteral("Embellishment status/");
    const QString filter = QStringLiteral("点缀状态(*.dzzts)");
    // The hook's flag tells saving (true) from loading (false); Button5Click passes false. Without
    // a hook the usual file dialog asks. An empty name means that nothing was chosen, and then
    // nothing is written.
    const QString file = TakeOutputName(this, TWriter::EmbellishmentStates,
                                        Hooks.ChooseStateFile
                                            ? Hooks.ChooseStateFile(this, true, folder)
                                            : ChooseSaveFileDialog(this, filter, QStringLiteral(".dzzts"), folder),
                                        QStringLiteral(".dzzts"), filter);
    if (file.isEmpty())
        return;
    Form37->SaveDZZTs(file);
}

void TForm53::Button5Click()
{
    const QString folder = IncludeTrailingSlash(Form37->ProgramFolder) + QStringLiteral("Embellishment status/");
    const QString file = Hooks.ChooseStateFile
                             ? Hooks.ChooseStateFile(this, false, folder)
                             : ChooseOpenFileDialog(this, QStringLiteral("点缀状态(*.dzzts)"), folder);
    if (!file.isEmpty())
        Form37->LoadDZZTS(file);
}

// ---- Step 5 --------------------------------------------------------------------

void TForm53::Cb3Click()
{
    // No filling_ test is needed: the box is connected through activated, which only the user's
    // choice emits. The model is written first, so that Form37's handler finds the new effect
    // there.
    Form37->Model.Cb3 = Cb3->currentIndex();
    Form37->ModelChanged();
    Form37->Cb3Click();
}

void TForm53::Cb4Click()
{
    Form37->Model.Cb4 = Cb4->currentIndex();
    Form37->ModelChanged();
    Form37->Cb4Click();
}

void TForm53::SpinEdit11Change()
{
    if (filling_)
        return;
    TSprinkleDialogResult& d = Form37->Model;
    QSpinBox* boxes[] = {SpinEdit11, SpinEdit12, SpinEdit13, SpinEdit14, SpinEdit15, SpinEdit16};
    // One handler serves all six boxes and writes them all, whichever changed: three angles for
    // the appearance at 12 to 14 and three for the disappearance at 15 to 17.
    for (int k = 0; k < 6; ++k)
        d.SpinEdit[static_cast<std::size_t>(12 + k)] = boxes[k]->value();
    Form37->ModelChanged();
    if (Preview) {
        // The working sprinkle takes the angles at once, but nothing plays here. They show the
        // next time an effect is previewed.
        TSprinkleRcd& w = Preview->WorkSprinkle;
        w.ShowXRc = d.SpinEdit[12];
        w.ShowYRc = d.SpinEdit[13];
        w.ShowZRc = d.SpinEdit[14];
        w.HideXRc = d.SpinEdit[15];
        w.HideYRc = d.SpinEdit[16];
        w.HideZRc = d.SpinEdit[17];
    }
}

// ---- Showing and closing ---------------------------------------------------------

void TForm53::BringForward()
{
    // Done once in a wizard's life, so a later show does not take the keyboard from another
    // window. If the wizard is hidden while it waits, the retries end here.
    if (broughtForward_ || !isVisible())
        return;
    // Raised before the window system shows it, a window stays behind.
    if (!windowHandle() || !windowHandle()->isExposed()) {
        // Tries again every 20 ms until the window is exposed. The timer is tied to this object,
        // so none fires after the wizard has been deleted.
        QTimer::singleShot(20, this, &TForm53::BringForward);
        return;
    }
    broughtForward_ = true;
    raise();
    activateWindow();
}

void TForm53::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The step wizard is what the user works in: once on screen it comes
    // above the dialog it came from and takes the keyboard.
    BringForward();
    // A window restored from its minimized state gets a show event too and keeps its preview.
    if (Preview)
        return;
    StartPreview();
    if (!ListView1->currentItem())
        return;
    // The first preview keeps the sizes and defaults the dialog holds.
    TSprinkleDialogResult& d = Form37->Model;
    // Saved because selecting the item again through Form37 can reset the scale, which would lose
    // the size of an embellishment opened for editing.
    const float scaleX = d.CurScaleX, scaleY = d.CurScaleY;
    // No row has this number, so Form37 cannot take the current item for the one it handled last.
    Form37->LastClickedIndex = -1000;
    Form37->ListView1Click(false);
    d.CurScaleX = scaleX;
    d.CurScaleY = scaleY;
    if (Preview) {
        Preview->WorkSprinkle.PosX = d.CCB;
        if (d.CCB == CCB->count() - 1)
            PackCustomPosition();
        // Set for every position choice, since PackCustomPosition runs for the custom one only.
        Preview->WorkSprinkle.ZoomX = Preview->ViewZoom * scaleX;
        Preview->WorkSprinkle.ZoomY = Preview->ViewZoom * scaleY;
    }
    Cb5Click();
    ListBox1->setMinimumWidth(0);
}


void TForm53::closeEvent(QCloseEvent* event)
{
    // Emptied first, so that a blink ending during the close finds no further tip to show.
    // QDialog::closeEvent then rejects a visible dialog and so reaches done(), which repeats these
    // steps on what is already empty.
    sceneTips_.clear();
    StopPreview();
    HideBalloonTip();
    QDialog::closeEvent(event);
}

void TForm53::done(int result)
{
    // The timers never fire into a closed wizard.
    sceneTips_.clear();
    // Before QDialog::done hides the window and hands the result to the caller, so a dialog object
    // kept alive after closing holds no GL objects.
    StopPreview();
    HideBalloonTip();
    QDialog::done(result);
}
