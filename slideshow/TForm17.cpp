/*
 * Runs the wizard that turns the album into a page-flipping book packed as an exe. The constructor
 * builds six panels in one window, and ShowPage keeps exactly one of them visible. The widgets and
 * three font members hold the working state; Settings copies it into a TBookWizardSettings and
 * SetSettings puts one back, which is how stored values are loaded, saved and handed to the
 * packer. Files picked or typed for a box go through TakeFile before the box changes. The last
 * page's Complete button stores the settings, builds the package and checks it, with one retry on
 * request.
 */
#include "slideshow/TForm17.h"

#include "album/ChosenPicture.h"
#include "album/AlbumModel.h"
#include "platform/WizardRules.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "album/PlayerPackage.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/SoundFileCheck.h"
#include "platform/ShowInFolder.h"
#include "platform/WizardControls.h"
#include "platform/ListRows.h"
#include "slideshow/MusicPreview.h"
#include "platform/OutputName.h"
#include "media/SoundTools.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Indexed by page number in ShowPage, so the entries must stay in the same order and number as the
// panels array there.
const char* const PageCaptions[] = {" Step 1: Global settings", " Step 2: Cover Settings",
                                    " Step 3: Content Page Settings", " Step 4: Back cover settings",
                                    " Step 5: Background music", " Step 5: Output settings"};

// An edit with its browse button at its right.
QHBoxLayout* WithBrowse(QLineEdit* edit, QPushButton*& button, const QString& name,
                        const QString& caption = QStringLiteral("..."))
{
    // The button gets the edit's parent, so the edit must already sit on its panel. The reference
    // parameter fills the form's member, which the connect calls further down rely on.
    button = MakeButton(edit->parentWidget(), name, caption);
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
}

QCheckBox* Check(QWidget* parent, const QString& name, const QString& caption)
{
    auto* box = MakeNamed<QCheckBox>(parent, name);
    box->setText(caption);
    return box;
}

QLineEdit* Line(QWidget* parent, const QString& name)
{
    return MakeNamed<QLineEdit>(parent, name);
}

TColorBox* Colors(QWidget* parent, const QString& name)
{
    return MakeNamed<TColorBox>(parent, name);
}

} // namespace

// The order of the body matters: widgets first, then the connections that need their pointers, and
// FormCreate last because it writes to nearly all of them.
TForm17::TForm17(QWidget* owner) : QDialog(owner), StubFolder(ProgramFolder())
{
    setObjectName(QStringLiteral("Form17"));
    setWindowTitle(QStringLiteral("Book-style album"));
    // File choosing, opening the result's folder and font editing go through these callable
    // members, so assigning another callable changes what the handlers do without touching them.
    // Adding music is the exception: Button6Click calls its dialog directly.
    ChooseSaveFile = [this](const QString& filter, const QString& defaultExt) {
        return ChooseSaveFileDialog(this, filter, defaultExt);
    };
    ChooseOpenFile = [this](const QString& filter, const QString& start) {
        return ChooseOpenFileDialog(this, filter, start);
    };
    ShowGeneratedFile = [](const QString& fileName) { OpenFileFolder(fileName); };
    FDL = [this](TFontSettings& font) { return EditFontSettings(this, font); };

    auto* layout = new QVBoxLayout(this);
    Panel1 = MakeNamed<QLabel>(this, QStringLiteral("Panel1"));
    layout->addWidget(Panel1);
    // All pages share the one vertical layout with stretch 1. A hidden panel takes no space there,
    // so the visible page fills the room between the caption and the buttons. The caller gets the
    // panel back through the form layout's parentWidget.
    auto page = [&](const QString& name) {
        auto* panel = MakeNamed<QWidget>(this, name);
        layout->addWidget(panel, 1);
        return new QFormLayout(panel);
    };

    QFormLayout* p0 = page(QStringLiteral("Panel2"));
    Panel2 = p0->parentWidget();
    CorBox = Colors(Panel2, QStringLiteral("CorBox"));
    p0->addRow(QStringLiteral("Desk colour:"), CorBox);
    Ck1 = Check(Panel2, QStringLiteral("Ck1"), QStringLiteral("Use picture:"));
    Edit1 = Line(Panel2, QStringLiteral("Edit1"));
    // Read-only, so the user can change this name only through Browse. The same holds for Edit2,
    // Edit7 and Edit9, which is why these four are absent from the typed table below.
    Edit1->setReadOnly(true);
    p0->addRow(Ck1, WithBrowse(Edit1, BitBtn1, QStringLiteral("BitBtn1")));
    Ck5 = Check(Panel2, QStringLiteral("Ck5"), QStringLiteral("Show name"));
    Ck6 = Check(Panel2, QStringLiteral("Ck6"), QStringLiteral("Show photographer"));
    Ck7 = Check(Panel2, QStringLiteral("Ck7"), QStringLiteral("Show shooting time"));
    Ck8 = Check(Panel2, QStringLiteral("Ck8"), QStringLiteral("Show description"));
    // Hidden, without a caption and in no layout row, yet Settings and SetSettings still carry its
    // state, so a stored value survives a load and save unchanged.
    Ck18 = Check(Panel2, QStringLiteral("Ck18"), QString());
    Ck18->hide();
    Ck2 = Check(Panel2, QStringLiteral("Ck2"), QStringLiteral("Random play music"));
    CheckBox6 = Check(Panel2, QStringLiteral("CheckBox6"), QStringLiteral("Full screen"));
    CheckBox9 = Check(Panel2, QStringLiteral("CheckBox9"), QStringLiteral("Contents Page"));
    CheckBox10 = Check(Panel2, QStringLiteral("CheckBox10"), QStringLiteral("Maximize display photos"));
    // Rows appear in the order of the addRow calls, not in the order the boxes were made; this
    // puts the font button right below the four text options.
    for (QCheckBox* box : {Ck5, Ck6, Ck7, Ck8})
        p0->addRow(box);
    Button1 = MakeButton(Panel2, QStringLiteral("Button1"), QStringLiteral("Set Font..."));
    p0->addRow(Button1);
    for (QCheckBox* box : {Ck2, CheckBox6, CheckBox9, CheckBox10})
        p0->addRow(box);
    CheckBox1 = Check(Panel2, QStringLiteral("CheckBox1"), QStringLiteral("Auto-flip, flip interval (unit: seconds):"));
    SpinEdit2 = MakeNamed<QSpinBox>(Panel2, QStringLiteral("SpinEdit2"));
    // A spin box clamps what setValue gives it, so a stored interval of 0 shows as 1 and is read
    // back by Settings as 1.
    SpinEdit2->setRange(1, 10000);
    p0->addRow(CheckBox1, SpinEdit2);
    CheckBox11 = Check(Panel2, QStringLiteral("CheckBox11"), QStringLiteral("\"View Original\" button"));
    p0->addRow(CheckBox11);
    CheckBox2 = Check(Panel2, QStringLiteral("CheckBox2"), QStringLiteral("Custom flip sound:"));
    Edit8 = Line(Panel2, QStringLiteral("Edit8"));
    p0->addRow(CheckBox2, WithBrowse(Edit8, BitBtn11, QStringLiteral("BitBtn11")));
    CheckBox3 = Check(Panel2, QStringLiteral("CheckBox3"), QStringLiteral("No flip sound"));
    p0->addRow(CheckBox3);

    QFormLayout* p1 = page(QStringLiteral("Panel3"));
    Panel3 = p1->parentWidget();
    CorBox2 = Colors(Panel3, QStringLiteral("CorBox2"));
    p1->addRow(QStringLiteral("Cover colour:"), CorBox2);
    Ck3 = Check(Panel3, QStringLiteral("Ck3"), QStringLiteral("Use picture:"));
    Edit2 = Line(Panel3, QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    p1->addRow(Ck3, WithBrowse(Edit2, BitBtn2, QStringLiteral("BitBtn2")));
    Edit3 = Line(Panel3, QStringLiteral("Edit3"));
    p1->addRow(QStringLiteral("Caption:"), Edit3);
    Cck2 = Check(Panel3, QStringLiteral("Cck2"), QStringLiteral("Stroke caption,size:"));
    SpinEdit1 = MakeNamed<QSpinBox>(Panel3, QStringLiteral("SpinEdit1"));
    // Stroke sizes outside 1 to 10 are clamped the same way when settings are loaded; 12 becomes
    // 10.
    SpinEdit1->setRange(1, 10);
    p1->addRow(Cck2, SpinEdit1);
    CorBox3 = Colors(Panel3, QStringLiteral("CorBox3"));
    p1->addRow(QStringLiteral("Stroke color:"), CorBox3);
    CK9 = Check(Panel3, QStringLiteral("CK9"), QStringLiteral("Show Author:"));
    Edit6 = Line(Panel3, QStringLiteral("Edit6"));
    p1->addRow(CK9, Edit6);
    Button2 = MakeButton(Panel3, QStringLiteral("Button2"), QStringLiteral("Set the caption font"));
    Button3 = MakeButton(Panel3, QStringLiteral("Button3"), QStringLiteral("Sets the author font"));
    auto* fontButtons = new QHBoxLayout;
    fontButtons->addWidget(Button2);
    fontButtons->addWidget(Button3);
    p1->addRow(fontButtons);
    Edit4 = Line(Panel3, QStringLiteral("Edit4"));
    p1->addRow(QStringLiteral("Picture:"), WithBrowse(Edit4, BitBtn3, QStringLiteral("BitBtn3")));
    Ck4 = Check(Panel3, QStringLiteral("Ck4"), QStringLiteral("Add mask:"));
    Edit5 = Line(Panel3, QStringLiteral("Edit5"));
    p1->addRow(Ck4, WithBrowse(Edit5, BitBtn4, QStringLiteral("BitBtn4")));
    Cck1 = Check(Panel3, QStringLiteral("Cck1"), QStringLiteral("Display picture on the cover of"));
    p1->addRow(Cck1);

    QFormLayout* p2 = page(QStringLiteral("Panel6"));
    Panel6 = p2->parentWidget();
    CorBox4 = Colors(Panel6, QStringLiteral("CorBox4"));
    p2->addRow(QStringLiteral("Inner page colour:"), CorBox4);
    CcK3 = Check(Panel6, QStringLiteral("CcK3"), QStringLiteral("Use picture:"));
    Edit7 = Line(Panel6, QStringLiteral("Edit7"));
    Edit7->setReadOnly(true);
    p2->addRow(CcK3, WithBrowse(Edit7, BitBtn10, QStringLiteral("BitBtn10")));

    QFormLayout* p3 = page(QStringLiteral("Panel7"));
    Panel7 = p3->parentWidget();
    ColorBox1 = Colors(Panel7, QStringLiteral("ColorBox1"));
    p3->addRow(QStringLiteral("Back cover colour:"), ColorBox1);
    CheckBox4 = Check(Panel7, QStringLiteral("CheckBox4"), QStringLiteral("Use picture:"));
    Edit9 = Line(Panel7, QStringLiteral("Edit9"));
    Edit9->setReadOnly(true);
    p3->addRow(CheckBox4, WithBrowse(Edit9, BitBtn12, QStringLiteral("BitBtn12")));
    Edit13 = Line(Panel7, QStringLiteral("Edit13"));
    p3->addRow(QStringLiteral("Picture file:"), WithBrowse(Edit13, BitBtn13, QStringLiteral("BitBtn13")));
    CheckBox7 = Check(Panel7, QStringLiteral("CheckBox7"), QStringLiteral("Add mask for picture:"));
    Edit14 = Line(Panel7, QStringLiteral("Edit14"));
    p3->addRow(CheckBox7, WithBrowse(Edit14, BitBtn14, QStringLiteral("BitBtn14")));
    CheckBox8 = Check(Panel7, QStringLiteral("CheckBox8"), QStringLiteral("Display picture on the back cover"));
    p3->addRow(CheckBox8);

    QFormLayout* p4 = page(QStringLiteral("Panel4"));
    Panel4 = p4->parentWidget();
    Lv2 = MakeNamed<QTreeWidget>(Panel4, QStringLiteral("Lv2"));
    // The headings cover texts 0 and 1 of a row. Each row also carries its lyrics as text 2, which
    // has no column here but is read back by Settings.
    SetColumns(Lv2, {QStringLiteral("Filename"), QStringLiteral("Path")});
    Lv2->setRootIsDecorated(false);
    // Several rows can be selected for Remove, while Up, Down and Listen act on the one row that
    // SelectedListRow returns.
    Lv2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    p4->addRow(Lv2);
    auto* musicButtons = new QHBoxLayout;
    Button6 = MakeButton(Panel4, QStringLiteral("Button6"), QStringLiteral("&Add..."));
    Button7 = MakeButton(Panel4, QStringLiteral("Button7"), QStringLiteral("&Remove"));
    Button8 = MakeButton(Panel4, QStringLiteral("Button8"), QStringLiteral("&Up"));
    Button9 = MakeButton(Panel4, QStringLiteral("Button9"), QStringLiteral("&Down"));
    Button10 = MakeButton(Panel4, QStringLiteral("Button10"), QStringLiteral("&Listen"));
    for (QPushButton* b : {Button6, Button7, Button8, Button9, Button10})
        musicButtons->addWidget(b);
    p4->addRow(musicButtons);
    Tb1 = MakeNamed<QSlider>(Panel4, QStringLiteral("Tb1"));
    Tb1->setOrientation(Qt::Horizontal);
    // With an empty range the slider cannot be moved until a longer one is set.
    Tb1->setRange(0, 0);
    p4->addRow(Tb1);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    // Needs the button, slider and timer, so it comes after all three. The form keeps the signal
    // handlers and forwards them to this object.
    preview = std::make_unique<TMusicPreview>(this, Button10, Tb1, Timer1);

    QFormLayout* p5 = page(QStringLiteral("Panel5"));
    Panel5 = p5->parentWidget();
    Ck25 = Check(Panel5, QStringLiteral("Ck25"), QStringLiteral("Allows output photos from the exe file"));
    p5->addRow(Ck25);
    Edit10 = Line(Panel5, QStringLiteral("Edit10"));
    p5->addRow(QStringLiteral("Icon:"), WithBrowse(Edit10, BitBtn7, QStringLiteral("BitBtn7"), QStringLiteral("&Browse")));
    CheckBox5 = Check(Panel5, QStringLiteral("CheckBox5"), QStringLiteral("Increased hyperlink"));
    p5->addRow(CheckBox5);
    Edit11 = Line(Panel5, QStringLiteral("Edit11"));
    // The limit also cuts text set by code, so a longer stored caption is shortened on loading,
    // and the next Settings call returns the short form.
    Edit11->setMaxLength(50);
    Edit11->setPlaceholderText(QStringLiteral("Enter link caption"));
    p5->addRow(QStringLiteral("Caption:"), Edit11);
    Edit12 = Line(Panel5, QStringLiteral("Edit12"));
    Edit12->setMaxLength(60);
    p5->addRow(QStringLiteral("Url:"), Edit12);
    PB = MakeNamed<QProgressBar>(Panel5, QStringLiteral("PB"));
    // Stays hidden until the package reports its first progress in BitBtn5Click.
    PB->hide();
    p5->addRow(PB);

    BitBtn8 = MakeButton(this, QStringLiteral("BitBtn8"), QStringLiteral("&Previous"));
    BitBtn6 = MakeButton(this, QStringLiteral("BitBtn6"), QStringLiteral("&Next"));
    BitBtn5 = MakeButton(this, QStringLiteral("BitBtn5"), QStringLiteral("Complete"));
    BitBtn9 = MakeButton(this, QStringLiteral("BitBtn9"), QStringLiteral("&Cancel"));
    // Next and Complete share a group because ShowPage shows just one of them at a time.
    WizardButtonRow(this, {{BitBtn8}, {BitBtn6, BitBtn5}, {BitBtn9}, {}});

    connect(BitBtn6, &QPushButton::clicked, this, &TForm17::BitBtn6Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TForm17::BitBtn8Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm17::BitBtn5Click);
    // Goes to QDialog::reject, which ends in done, so cancelling stops a running preview too.
    connect(BitBtn9, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button6, &QPushButton::clicked, this, &TForm17::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm17::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm17::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &TForm17::Button9Click);
    connect(Button10, &QPushButton::clicked, this, &TForm17::Button10Click);
    connect(Button1, &QPushButton::clicked, this, &TForm17::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm17::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm17::Button3Click);
    connect(Timer1, &QTimer::timeout, this, &TForm17::Timer1Timer);
    // valueChanged fires for moves made by code as well as by the user, so TrackBarChanged is
    // called for both. The new value is not passed on.
    connect(Tb1, &QSlider::valueChanged, this, &TForm17::Tb1Change);
    // One row for each Browse button. A new file box needs its button and handler here, and a row
    // in typed below when the user may also type into it.
    const std::pair<QPushButton*, void (TForm17::*)()> browse[] = {
        {BitBtn1, &TForm17::BitBtn1Click},   {BitBtn2, &TForm17::BitBtn2Click},   {BitBtn3, &TForm17::BitBtn3Click},
        {BitBtn4, &TForm17::BitBtn4Click},   {BitBtn7, &TForm17::BitBtn7Click},   {BitBtn10, &TForm17::BitBtn10Click},
        {BitBtn11, &TForm17::BitBtn11Click}, {BitBtn12, &TForm17::BitBtn12Click}, {BitBtn13, &TForm17::BitBtn13Click},
        {BitBtn14, &TForm17::BitBtn14Click}};
    for (const auto& [button, handler] : browse)
        connect(button, &QPushButton::clicked, this, handler);
    // The boxes the user can type into take a typed file as their Browse does.
    const std::pair<QLineEdit*, QCheckBox*> typed[] = {{Edit4, nullptr},  {Edit5, Ck4},     {Edit8, CheckBox2},
                                                       {Edit10, nullptr}, {Edit13, nullptr}, {Edit14, CheckBox7}};
    // The lambda copies both pointers, because the table is gone once the constructor returns
    // while the lambda is called later. A null check means the box has no tick of its own to set.
    for (const auto& [edit, check] : typed)
        TakeTypedFile(edit, [this, edit, check](const QString& file) { return TakeFile(edit, check, file); });
    FormCreate();
}

// Defaulted here, where TMusicPreview is a complete type, as deleting it through its smart pointer
// requires.
TForm17::~TForm17() = default;

// Fills the widgets from the stored settings before the first page is shown.
void TForm17::FormCreate()
{
    TBookWizardSettings settings;
    settings.ReadRegistry(ProgramFolder());
    SetSettings(settings);
    ShowPage(0);
}

// Takes a snapshot of the whole wizard, the exact counterpart of SetSettings. A new option must be
// added to both: left out here it is never stored or packed, left out there it is never shown
// again.
TBookWizardSettings TForm17::Settings() const
{
    TBookWizardSettings s;
    s.CorBox = CorBox->Selected();
    s.Ck1 = Ck1->isChecked();
    s.Edit1 = Edit1->text();
    s.Ck5 = Ck5->isChecked();
    s.Ck6 = Ck6->isChecked();
    s.Ck7 = Ck7->isChecked();
    s.Ck8 = Ck8->isChecked();
    s.Ck18 = Ck18->isChecked();
    // The three fonts have no widget that holds them; the members changed by EditFont are the only
    // source.
    s.PhotoFont = PhotoFont;
    s.Ck2 = Ck2->isChecked();
    s.CheckBox6 = CheckBox6->isChecked();
    s.CheckBox9 = CheckBox9->isChecked();
    s.CheckBox10 = CheckBox10->isChecked();
    s.CheckBox1 = CheckBox1->isChecked();
    s.SpinEdit2 = SpinEdit2->value();
    s.CheckBox11 = CheckBox11->isChecked();
    s.CheckBox2 = CheckBox2->isChecked();
    s.Edit8 = Edit8->text();
    s.CheckBox3 = CheckBox3->isChecked();
    s.CorBox2 = CorBox2->Selected();
    s.Ck3 = Ck3->isChecked();
    s.Edit2 = Edit2->text();
    s.Edit3 = Edit3->text();
    s.Cck2 = Cck2->isChecked();
    s.SpinEdit1 = SpinEdit1->value();
    s.CorBox3 = CorBox3->Selected();
    s.CK9 = CK9->isChecked();
    s.Edit6 = Edit6->text();
    s.CaptionFont = CaptionFont;
    s.AuthorFont = AuthorFont;
    s.Edit4 = Edit4->text();
    s.Ck4 = Ck4->isChecked();
    s.Edit5 = Edit5->text();
    s.Cck1 = Cck1->isChecked();
    s.CorBox4 = CorBox4->Selected();
    s.CcK3 = CcK3->isChecked();
    s.Edit7 = Edit7->text();
    s.ColorBox1 = ColorBox1->Selected();
    s.CheckBox4 = CheckBox4->isChecked();
    s.Edit9 = Edit9->text();
    s.Edit13 = Edit13->text();
    s.CheckBox7 = CheckBox7->isChecked();
    s.Edit14 = Edit14->text();
    s.CheckBox8 = CheckBox8->isChecked();
    // The order of the rows becomes the order of the Music list, which is what Up and Down change.
    for (int i = 0; i < Lv2->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = Lv2->topLevelItem(i);
        s.Music.push_back(TBookMusic{row->text(0), row->text(1), row->text(2)});
    }
    s.Ck25 = Ck25->isChecked();
    s.Edit10 = Edit10->text();
    s.CheckBox5 = CheckBox5->isChecked();
    s.Edit11 = Edit11->text();
    s.Edit12 = Edit12->text();
    return s;
}

// Overwrites the whole wizard, including the fonts. It runs at the start and again around each
// build, so it must be repeatable without adding anything twice.
void TForm17::SetSettings(const TBookWizardSettings& s)
{
    CorBox->SetSelected(s.CorBox);
    Ck1->setChecked(s.Ck1);
    Edit1->setText(s.Edit1);
    Ck5->setChecked(s.Ck5);
    Ck6->setChecked(s.Ck6);
    Ck7->setChecked(s.Ck7);
    Ck8->setChecked(s.Ck8);
    Ck18->setChecked(s.Ck18);
    PhotoFont = s.PhotoFont;
    Ck2->setChecked(s.Ck2);
    CheckBox6->setChecked(s.CheckBox6);
    CheckBox9->setChecked(s.CheckBox9);
    CheckBox10->setChecked(s.CheckBox10);
    CheckBox1->setChecked(s.CheckBox1);
    SpinEdit2->setValue(s.SpinEdit2);
    CheckBox11->setChecked(s.CheckBox11);
    CheckBox2->setChecked(s.CheckBox2);
    Edit8->setText(s.Edit8);
    CheckBox3->setChecked(s.CheckBox3);
    CorBox2->SetSelected(s.CorBox2);
    Ck3->setChecked(s.Ck3);
    Edit2->setText(s.Edit2);
    Edit3->setText(s.Edit3);
    Cck2->setChecked(s.Cck2);
    SpinEdit1->setValue(s.SpinEdit1);
    CorBox3->SetSelected(s.CorBox3);
    CK9->setChecked(s.CK9);
    Edit6->setText(s.Edit6);
    CaptionFont = s.CaptionFont;
    AuthorFont = s.AuthorFont;
    Edit4->setText(s.Edit4);
    Ck4->setChecked(s.Ck4);
    Edit5->setText(s.Edit5);
    Cck1->setChecked(s.Cck1);
    CorBox4->SetSelected(s.CorBox4);
    CcK3->setChecked(s.CcK3);
    Edit7->setText(s.Edit7);
    ColorBox1->SetSelected(s.ColorBox1);
    CheckBox4->setChecked(s.CheckBox4);
    Edit9->setText(s.Edit9);
    Edit13->setText(s.Edit13);
    CheckBox7->setChecked(s.CheckBox7);
    Edit14->setText(s.Edit14);
    CheckBox8->setChecked(s.CheckBox8);
    // Without this, each further call would append the music again: three songs would show as six
    // after the second call.
    Lv2->clear();
    // An item made with the list as parent appends itself and is owned by the list, so the pointer
    // need not be kept.
    for (const TBookMusic& m : s.Music)
        new QTreeWidgetItem(Lv2, {m.FileName, m.Folder, m.Lyrics});
    Ck25->setChecked(s.Ck25);
    Edit10->setText(s.Edit10);
    CheckBox5->setChecked(s.CheckBox5);
    Edit11->setText(s.Edit11);
    Edit12->setText(s.Edit12);
}

// Ticks name, shooting time and desk picture on each show, whatever was loaded. Showing comes
// after construction, so these three win over the values FormCreate set. A window restored from
// minimized gets a show event as well.
void TForm17::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Ck5->setChecked(true);
    Ck7->setChecked(true);
    Ck1->setChecked(true);
}

// QDialog sends accept, reject and the window's close button through here, which makes it the one
// place to stop the music before the dialog goes away.
void TForm17::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TForm17::FormClose()
{
    preview->Stop();
}

namespace {
const QString PictureFilter = QStringLiteral("All supported formats|*.bmp;*.gif;*.jpg;*.jpeg");
}

// Opens the dialog at the present file when that still exists, otherwise without a starting file.
// Cancelling leaves the edit and its check box as they were. The result of TakeFile is not needed,
// since a refused file has changed nothing.
void TForm17::Browse(QLineEdit* edit, QCheckBox* check, const QString& filter)
{
    const QString start = QFileInfo(edit->text()).isFile() ? edit->text() : QString();
    const QString file = ChooseOpenFile(filter, start);
    if (!file.isEmpty())
        TakeFile(edit, check, file);
}

// Common gate for browsed and typed files. It returns false, with the edit and its box untouched,
// when the file is refused. The box is recognised by its pointer, so a new edit that takes neither
// a picture nor a sound needs its own exception here.
bool TForm17::TakeFile(QLineEdit* edit, QCheckBox* check, const QString& file)
{
    // The icon's name is taken as it stands; the page turning sound is a
    // music the sound reader opens; every other box takes a picture.
    if (edit == Edit8 && RefuseSource(this, MusicRefusal(QStringLiteral("Please re-select a valid sound file."), file)))
        return false;
    // Edit8 has to be excluded as well: a sound that passed the test above would otherwise go on
    // to the picture test.
    if (edit != Edit10 && edit != Edit8 && !AcceptChosenPicture(this, file))
        return false;
    // Taking a file also ticks the option that uses it, so the user need not do it separately.
    // Unticking later leaves the name in place.
    edit->setText(file);
    if (check)
        check->setChecked(true);
    return true;
}

// Works on the member itself through the reference, so the next Settings call picks up the change.
void TForm17::EditFont(TBookFont& font)
{
    ChooseFontFields(font, FDL);
}

void TForm17::Button1Click()
{
    EditFont(PhotoFont);
}

void TForm17::Button2Click()
{
    EditFont(CaptionFont);
}

void TForm17::Button3Click()
{
    EditFont(AuthorFont);
}

// These handlers differ only in the edit, the box to tick and the filter. Edit4 and Edit13 pass no
// box, so choosing a cover or back cover picture leaves Cck1 and CheckBox8 as they are.
void TForm17::BitBtn1Click() { Browse(Edit1, Ck1, PictureFilter); }
void TForm17::BitBtn2Click() { Browse(Edit2, Ck3, PictureFilter); }
void TForm17::BitBtn3Click() { Browse(Edit4, nullptr, PictureFilter); }
void TForm17::BitBtn4Click() { Browse(Edit5, Ck4, PictureFilter); }
void TForm17::BitBtn7Click() { Browse(Edit10, nullptr, QStringLiteral("Icons (*.ico)|*.ico")); }
void TForm17::BitBtn10Click() { Browse(Edit7, CcK3, PictureFilter); }
void TForm17::BitBtn11Click() { Browse(Edit8, CheckBox2, QStringLiteral("Wav (*.wav)|*.wav")); }
void TForm17::BitBtn12Click() { Browse(Edit9, CheckBox4, PictureFilter); }
void TForm17::BitBtn13Click() { Browse(Edit13, nullptr, PictureFilter); }
void TForm17::BitBtn14Click() { Browse(Edit14, CheckBox7, PictureFilter); }

void TForm17::Button10Click()
{
    const QTreeWidgetItem* row = SelectedListRow(Lv2);
    // Joins folder and name without a separator, since AddMusicFiles stores the folder with its
    // slash: "D:/songs/" and "a.mp3" give "D:/songs/a.mp3". During a preview, or with no row
    // selected, the name is empty, so a press while listening never names another file.
    preview->Toggle(row && !preview->Listening() ? row->text(1) + row->text(0) : QString());
}

void TForm17::Timer1Timer()
{
    preview->TimerTick();
}

void TForm17::Tb1Change()
{
    preview->TrackBarChanged();
}

void TForm17::AddMusicFiles(const QStringList& files)
{
    // Only the files KeepSoundFiles returns become rows. The path is split into name and folder,
    // the same layout SetSettings builds and Button10Click joins again.
    for (const QString& file : KeepSoundFiles(this, files)) {
        const QFileInfo info(file);
        // A lyrics file beside the music that is no lyrics is named here,
        // where the user adds the music.
        new QTreeWidgetItem(Lv2, {info.fileName(), IncludeTrailingSlash(info.absolutePath()),
                                  BookMusicLyrics(file, TLyricTaking::Found)});
    }
}

// Hides all six, so ShowPage need not know which page was open before. A new page must be added
// here too, or it would stay visible beside the others.
void TForm17::HidePanel()
{
    for (QWidget* panel : {Panel2, Panel3, Panel6, Panel7, Panel4, Panel5})
        panel->hide();
}

// page must be 0 to 5, as it indexes both the panels and the captions. The callers keep to this:
// FormCreate passes 0, and Next and Previous test PageTag first.
void TForm17::ShowPage(int page)
{
    HidePanel();
    PageTag = page;
    // Page order, which is not the order of the panel names: page 2 is Panel6, and page 4, the
    // music list, is Panel4. Keep it in step with PageCaptions.
    QWidget* const panels[] = {Panel2, Panel3, Panel6, Panel7, Panel4, Panel5};
    panels[page]->show();
    Panel1->setText(QString::fromUtf8(PageCaptions[page]));
    // Page 0 has no Previous, and on page 5 Complete takes the place of Next. Complete can
    // therefore be pressed only after the last page is reached.
    BitBtn8->setVisible(page > 0);
    BitBtn6->setVisible(page < 5);
    BitBtn5->setVisible(page == 5);
    WizardPageShown({std::begin(panels), std::end(panels)}, panels[page], page < 5 ? BitBtn6 : BitBtn5);
}

void TForm17::BitBtn6Click()
{
    // From page 4 this goes to 5; on page 5 it does nothing, which keeps the index within
    // ShowPage's range.
    if (PageTag < 5)
        ShowPage(PageTag + 1);
}

void TForm17::BitBtn8Click()
{
    if (PageTag > 0)
        ShowPage(PageTag - 1);
}

void TForm17::Button6Click()
{
    const QString filter = QStringLiteral("All supported formats (*.mp3 *.wav *.mid *.rmi *.wma *.mpg *.mpeg)");
    AddMusicFiles(ChooseOpenFilesDialog(this, filter));
}

void TForm17::Button7Click()
{
    RemoveSelectedRows(Lv2);
}

void TForm17::Button8Click()
{
    // Nothing happens without a selected row. Moving a row changes the order in which Settings
    // lists the music.
    if (QTreeWidgetItem* row = SelectedListRow(Lv2))
        MoveListRow(Lv2, row, -1);
}

void TForm17::Button9Click()
{
    if (QTreeWidgetItem* row = SelectedListRow(Lv2))
        MoveListRow(Lv2, row, 1);
}

// Asks for the file name, stores the settings, then builds and checks, at most twice. After
// success at the first attempt the wizard stays open; only a successful retry closes it.
void TForm17::BitBtn5Click()
{
    const QString fileName = TakeOutputName(this, TWriter::Book,
                                            ChooseSaveFile(QStringLiteral("EXE |*.exe"), QStringLiteral(".exe")),
                                            QStringLiteral(".exe"), QStringLiteral("EXE |*.exe"));
    // Leaving here stores nothing, so giving up the file name has no effect on the saved settings.
    if (fileName.isEmpty())
        return;
    // Both attempts work from this one copy. The widgets are not read again for the retry.
    TBookWizardSettings settings = Settings();
    // Must come before WriteRegistry, so that pictures which no longer exist are not stored as in
    // use. Storing before the build also keeps the user's choices when the build fails.
    settings.DropMissingPictures();
    settings.WriteRegistry();

    TBookExePackage package;
    package.StubFolder = StubFolder;
    package.Progress = [this](int done, int total) {
        PB->show();
        // The maximum goes first because a progress bar ignores a value above it: with the default
        // maximum of 100, step 120 of 150 would otherwise not show.
        PB->setMaximum(total);
        PB->setValue(done);
    };
    // True only when the file was both written and passed its check. It captures by reference,
    // which works because it is called only within this function.
    auto attempt = [&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool made = package.MakeExe(fileName, settings);
        // Override cursors stack, so each one set needs its restore. It is done before the result
        // is looked at, so that message boxes appear with the normal cursor.
        QApplication::restoreOverrideCursor();
        if (!made) {
            // Nothing was written; an older file of that name is not checked.
            ShowPackageFailure(this, TWriter::Book, package.Error, package.ErrorText);
            // An unusable icon gets a second message after the general failure text.
            if (package.Error == PackageError::IconUnusable)
                ShowMessage(this, QString::fromUtf8(BookResetIconText), MsgIcon::Error);
            return false;
        }
        if (package.CheckExe(fileName))
            return true;
        // A check can fail without a text; then nothing is shown here and the caller's retry
        // question is the first the user hears of it.
        if (!package.ErrorText.isEmpty())
            ShowPackageFailure(this, TWriter::Book, package.Error, package.ErrorText);
        return false;
    };
    // One message says the book was made and names it; its folder opens
    // after it, without a second word.
    const auto done = [&] {
        // Inside this function the local done hides the member done(int). The dialog itself is
        // closed through accept, which reaches the member.
        ShowMessage(this, GeneratedDoneText(QString::fromUtf8(BookDoneText), fileName), MsgIcon::Information);
        ShowGeneratedFile(fileName);
    };
    // The boxes of missing pictures show unchecked, as they were stored.
    SetSettings(settings);
    bool good = attempt();
    // The question is asked only after a failure, since a good first attempt ends the condition
    // early. Any answer but Yes goes on to the code below, where good is still false.
    if (!good && ShowMessage(this, QString::fromUtf8(BookRetryText), MsgIcon::Question, MsgButtons::YesNo) ==
                     MsgResult::Yes) {
        // The last try: if this fails too, its message has been shown, no further question follows
        // and the wizard stays open.
        good = attempt();
        SetSettings(settings);
        if (good) {
            // The message and the folder come before accept, while the dialog that owns the
            // message box is still open.
            done();
            accept();
        }
        return;
    }
    // Reached after a good first attempt or a declined retry; in both cases the wizard remains
    // open with these values.
    SetSettings(settings);
    // Success only for a package that passed its check.
    if (good)
        done();
}
