// The slideshow wizard: its pages, its steps, and its settings in the album
// header and the registry.
#include "slideshow/TForm8.h"
#include "slideshow/SlideshowClips.h"
#include "slideshow/TForm34.h"
#include "slideshow/TransitionRenderer.h"

#include "album/AlbumModel.h"
#include "album/ChosenPicture.h"
#include "album/AppState.h"
#include "album/BalloonTip.h"
#include "platform/WizardRules.h"
#include "platform/DelphiStrToInt.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/ShowInFolder.h"
#include "platform/WizardControls.h"
#include "album/Settings.h"
#include "media/LyricLookup.h"
#include "slideshow/MusicPreview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The index in this list is what the album header stores as TextPosition, 3 for "Top", for
// example. Moving or inserting an entry would change the meaning of albums already saved, so new
// entries belong at the end.
const QStringList TextPositions = {
    QStringLiteral("Random 1 (except center)"), QStringLiteral("Random 2 (all)"),
    QStringLiteral("Middle"),                   QStringLiteral("Top"),
    QStringLiteral("The upper left corner"),    QStringLiteral("Left"),
    QStringLiteral("The lower left corner"),    QStringLiteral("Bottom"),
    QStringLiteral("The lower right corner"),   QStringLiteral("To the right"),
    QStringLiteral("The upper right corner"),
};

// Both the EXE page and the screensaver page offer this list. The index chosen on the EXE page is
// stored as CaptionMode, so the order must stay as it is.
const QStringList CaptionModes = {
    QStringLiteral("Static display in the Middle top of the screen"),
    QStringLiteral("Occur at random in the middle of the top of the screen"),
    QStringLiteral("Scroll at the top of the screen"),
};

// The index is stored in the header as PlayerSkin; the order must not change.
const QStringList PlayerSkins = {QStringLiteral("Standard"), QStringLiteral("Golden yellow"),
                                 QStringLiteral("Light blue"), QStringLiteral("Pink")};

// Shared by the two karaoke rows, which both start at index 1, "Center".
const QStringList RowAlignments = {QStringLiteral("Left-aligned"), QStringLiteral("Center"),
                                   QStringLiteral("Right align")};

// Returns the widget with its own type, so that a control can be created, named and assigned in a
// single expression.
template <typename T>
T* Named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption)
{
    return Named(new QCheckBox(caption, parent), name);
}

// A maxLength of 0 leaves the line edit's own limit in place.
QLineEdit* MakeEdit(QWidget* parent, const QString& name, int maxLength = 0)
{
    auto* edit = Named(new QLineEdit(parent), name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

// The settings shared by the wizard's lists: flat rows of one height, with the focus drawn across
// the whole row.
QTreeWidget* MakeList(QWidget* parent, const QString& name, const QStringList& columns)
{
    auto* list = Named(new QTreeWidget(parent), name);
    SetColumns(list, columns);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    return list;
}

// The built-in first picture of every preview: any picture will do.
QImage MakeSamplePicture()
{
    QImage image(240, 180, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 180);
    sky.setColorAt(0, QColor(70, 120, 200));
    sky.setColorAt(1, QColor(200, 225, 250));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 215, 90));
    painter.drawEllipse(QPoint(180, 50), 22, 22);
    painter.setBrush(QColor(60, 140, 70));
    // Both hills are ellipses centred below the bottom edge at 180, so only their tops are seen:
    // the first reaches up to 210 - 80 = 130, the second to 220 - 70 = 150.
    painter.drawEllipse(QPoint(70, 210), 150, 80);
    painter.setBrush(QColor(40, 110, 60));
    painter.drawEllipse(QPoint(210, 220), 120, 70);
    return image;
}

// Name, size and colour are replaced, but a style that is already on stays on even when the header
// has it off. A caller that wants the header's styles alone must clear the font's styles first.
void CopyFont(TFontSettings& font, const ShortStr<20>& name, std::int32_t size, std::uint32_t color,
              std::uint8_t bold, std::uint8_t italic, std::uint8_t underline, std::uint8_t strikeOut)
{
    font.Name = name.Get();
    font.Size = size;
    font.Color = color;
    // Each style adds to the styles the font already has.
    font.Bold = font.Bold || bold;
    font.Italic = font.Italic || italic;
    font.Underline = font.Underline || underline;
    font.StrikeOut = font.StrikeOut || strikeOut;
}

// The way back from CopyFont. Here the styles are overwritten, not added to, so the header ends up
// with exactly the font's four styles.
void StoreFont(const TFontSettings& font, ShortStr<20>& name, std::int32_t& size, std::uint32_t& color,
               std::uint8_t& bold, std::uint8_t& italic, std::uint8_t& underline, std::uint8_t& strikeOut)
{
    name.Set(font.Name);
    size = font.Size;
    color = font.Color;
    bold = font.Bold;
    italic = font.Italic;
    underline = font.Underline;
    strikeOut = font.StrikeOut;
}

} // namespace

TForm8::TForm8(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Make EXE"));
    // The steps that need the user or the desktop are held as replaceable functions, so the
    // wizard's own code can run with other answers. They are set before FormCreate builds the
    // pages.
    ChooseSaveFile = [this](const QString& filter, const QString& defaultExt) {
        return ChooseSaveFileDialog(this, filter, defaultExt);
    };
    ShowGeneratedFile = [this](const QString& fileName) { ShowFileInFolder(this, fileName); };
    // True means OK was pressed; on false EditClips leaves the clip list as it was.
    ShowClipPicker = [](TForm34& picker) { return picker.exec() == QDialog::Accepted; };
    FormCreate();
}

TForm8::~TForm8()
{
    // Stops a running preview's loop, which checks this flag after each step.
    closing = true;
    // The preview is stopped here as well as in FormClose, because a wizard can be deleted without
    // ever going through done.
    StopListening();
    // A wizard freed without being closed gives the size back all the same.
    RestoreMaxVideoSize();
}

void TForm8::RestoreMaxVideoSize()
{
    // Both FormClose and the destructor come here. The flag makes the second call do nothing, so a
    // limit that someone else set in between is not overwritten with the old one.
    if (!maxVideoSizeRaised)
        return;
    MaxVideoSize = SavedMaxVideoSize;
    maxVideoSizeRaised = false;
}

// Builds the pages first, then fills them, and shows the first step last. The order matters: the
// registry settings, the photo rows, the music preview and ShowStep all use controls that the
// build methods create.
void TForm8::FormCreate()
{
    // The video page offers frames up to 4096 pixels while the wizard is open.
    SavedMaxVideoSize = MaxVideoSize;
    MaxVideoSize = 4096;
    maxVideoSizeRaised = true;
    // Override cursors are stacked, so this call needs the matching restore at the end of the
    // method.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* layout = new QVBoxLayout(this);
    Panel1 = Named(new QLabel(this), QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    QFont captionFont = Panel1->font();
    captionFont.setBold(true);
    Panel1->setFont(captionFont);
    layout->addWidget(Panel1);

    // The pages lie one below the other; only the current one is shown.
    Panel2 = Named(new QWidget(this), QStringLiteral("Panel2"));
    Panel3 = Named(new QWidget(this), QStringLiteral("Panel3"));
    Panel5 = Named(new QWidget(this), QStringLiteral("Panel5"));
    Panel7 = Named(new QWidget(this), QStringLiteral("Panel7"));
    Panel8 = Named(new QWidget(this), QStringLiteral("Panel8"));
    Panel9 = Named(new QWidget(this), QStringLiteral("Panel9"));
    Panel10 = Named(new QWidget(this), QStringLiteral("Panel10"));
    // The pages share the layout with equal stretch and start hidden; ShowStep decides which one
    // is seen.
    for (QWidget* page : {Panel2, Panel3, Panel5, Panel7, Panel8, Panel9, Panel10}) {
        layout->addWidget(page, 1);
        page->hide();
    }
    Image1 = MakeSamplePicture();
    // Starting values, used until an album is read. CopyFont later adds the header's styles to
    // these fonts and replaces the rest.
    PhotoTextFont = {QStringLiteral("Tahoma"), 18, RgbColor(255, 0, 0)};
    LyricsFont = {QStringLiteral("Tahoma"), 18, 65535};
    CaptionFont = {QStringLiteral("Tahoma"), 25, RgbColor(255, 0, 0)};

    BuildGlobalPage();
    BuildEffectPages();
    BuildMusicPage();
    BuildExePage();
    BuildScreensaverPage();
    BuildVideoPage();
    BuildButtons();
    BuildVideoOutput();

    // One row per photo of the album.
    for (int i = 0; i < PhotoCount; ++i)
        new QTreeWidgetItem(Lv1, {Photos[static_cast<size_t>(i)].Name.Get(), QStringLiteral("Random")});

    // Adds the remembered music as rows of Lv2, so the music page must already be built.
    ReadRegistrySettings();
    PicMovie = std::make_unique<TkdPicMovieunit>();
    // The preview works through the music page's own Listen button, slider and timer, which is why
    // it is made after that page.
    Preview = std::make_unique<TMusicPreview>(this, Button10, Tb1, Timer1);
    Panel2->show();
    // ShowStep touches the step buttons and the page panels, so it can only run once they all
    // exist.
    ShowStep(0);

    // The filter hides the balloon tip on a mouse press. For the music list it sits on the
    // viewport, because an item view gets its mouse events there and not on the list itself.
    for (QObject* o : {static_cast<QObject*>(this), static_cast<QObject*>(Panel2), static_cast<QObject*>(Panel8),
                       static_cast<QObject*>(Lv2->viewport())})
        o->installEventFilter(this);
    resize(720, 560);
    QApplication::restoreOverrideCursor();
}

// The row counter moves on with the last control of a line, where row++ stands; a control added
// after it lands on the next line.
void TForm8::BuildGlobalPage()
{
    auto* grid = new QGridLayout(Panel2);
    int row = 0;
    CorBox = Named(new TColorBox(Panel2), QStringLiteral("CorBox"));
    CorBox->setCurrentIndex(1);
    grid->addWidget(new QLabel(QStringLiteral("Background color:"), Panel2), row, 0);
    grid->addWidget(CorBox, row++, 1);
    Ck1 = MakeCheck(Panel2, QStringLiteral("Ck1"), QStringLiteral("Use background image:"));
    Edit1 = MakeEdit(Panel2, QStringLiteral("Edit1"));
    BitBtn1 = MakeButton(Panel2, QStringLiteral("BitBtn1"), QStringLiteral("..."));
    grid->addWidget(Ck1, row, 0);
    grid->addWidget(Edit1, row, 1, 1, 2);
    grid->addWidget(BitBtn1, row++, 3);

    Rb1 = Named(new QRadioButton(QStringLiteral("All random"), Panel2), QStringLiteral("Rb1"));
    Rb2 = Named(new QRadioButton(QStringLiteral("All use the same effect:"), Panel2), QStringLiteral("Rb2"));
    Rb3 = Named(new QRadioButton(QStringLiteral("Settings for each photo special effects"), Panel2),
                QStringLiteral("Rb3"));
    Cb1 = Named(new QComboBox(Panel2), QStringLiteral("Cb1"));
    // Effect numbers start at 1, so the entry at index k - 1 is effect k. Index 18, chosen below,
    // is therefore "Effect 19".
    for (int k = 1; k < TransitionCount; ++k)
        Cb1->addItem(QStringLiteral("Effect %1").arg(k));
    Cb1->setCurrentIndex(18);
    // The three radio buttons have the same parent and so exclude one another; checking this one
    // clears the other two.
    Rb1->setChecked(true);
    grid->addWidget(Rb1, row++, 0, 1, 2);
    grid->addWidget(Rb2, row, 0);
    grid->addWidget(Cb1, row++, 1);
    grid->addWidget(Rb3, row++, 0, 1, 2);
    Ck4 = MakeCheck(Panel2, QStringLiteral("Ck4"), QStringLiteral("Enlarges small images"));
    SpinEdit1 = MakeSpin(Panel2, QStringLiteral("SpinEdit1"), 1, 600, 5);
    grid->addWidget(Ck4, row, 0);
    grid->addWidget(new QLabel(QStringLiteral("Seconds per photo:"), Panel2), row, 1);
    grid->addWidget(SpinEdit1, row++, 2);

    Ck5 = MakeCheck(Panel2, QStringLiteral("Ck5"), QStringLiteral("Show Names"));
    Ck6 = MakeCheck(Panel2, QStringLiteral("Ck6"), QStringLiteral("Show photographers"));
    Ck7 = MakeCheck(Panel2, QStringLiteral("Ck7"), QStringLiteral("Show shooting time"));
    Ck8 = MakeCheck(Panel2, QStringLiteral("Ck8"), QStringLiteral("Show description"));
    grid->addWidget(Ck5, row, 0);
    grid->addWidget(Ck6, row, 1);
    grid->addWidget(Ck7, row, 2);
    grid->addWidget(Ck8, row++, 3);
    Cb3 = MakeCombo(Panel2, QStringLiteral("Cb3"), TextPositions);
    Cb3->setCurrentIndex(0);
    Ck9 = MakeCheck(Panel2, QStringLiteral("Ck9"), QStringLiteral("Add background color:"));
    CorBox1 = Named(new TColorBox(Panel2), QStringLiteral("CorBox1"));
    CorBox1->SetSelected(RgbColor(0, 0, 0));
    Button1 = MakeButton(Panel2, QStringLiteral("Button1"), QStringLiteral("Font..."));
    grid->addWidget(Cb3, row, 0);
    grid->addWidget(Ck9, row, 1);
    grid->addWidget(CorBox1, row, 2);
    grid->addWidget(Button1, row++, 3);
    Ck2 = MakeCheck(Panel2, QStringLiteral("Ck2"), QStringLiteral("Random display photos"));
    Ck3 = MakeCheck(Panel2, QStringLiteral("Ck3"), QStringLiteral("Random play music"));
    grid->addWidget(Ck2, row, 0);
    grid->addWidget(Ck3, row++, 1);

    GroupBox2 = Named(new QGroupBox(QStringLiteral("Lyrics"), Panel2), QStringLiteral("GroupBox2"));
    auto* lyrics = new QGridLayout(GroupBox2);
    Ck19 = MakeCheck(GroupBox2, QStringLiteral("Ck19"), QStringLiteral("Display lyrics"));
    Button3 = MakeButton(GroupBox2, QStringLiteral("Button3"), QStringLiteral("Font..."));
    Ck20 = MakeCheck(GroupBox2, QStringLiteral("Ck20"), QStringLiteral("Stroke lyrics,color: "));
    CorBox2 = Named(new TColorBox(GroupBox2), QStringLiteral("CorBox2"));
    CorBox2->SetSelected(RgbColor(255, 0, 0));
    SpinEdit6 = MakeSpin(GroupBox2, QStringLiteral("SpinEdit6"), 1, 10, 1);
    SpinEdit7 = MakeSpin(GroupBox2, QStringLiteral("SpinEdit7"), 0, 1000, 30);
    lyrics->addWidget(Ck19, 0, 0);
    lyrics->addWidget(Button3, 0, 1);
    lyrics->addWidget(Ck20, 1, 0);
    lyrics->addWidget(CorBox2, 1, 1);
    lyrics->addWidget(SpinEdit6, 1, 2);
    lyrics->addWidget(new QLabel(QStringLiteral("Lyrics at the bottom more than"), GroupBox2), 2, 0);
    lyrics->addWidget(SpinEdit7, 2, 1);
    grid->addWidget(GroupBox2, row++, 0, 1, 4);

    CheckBox4 = MakeCheck(Panel2, QStringLiteral("CheckBox4"), QStringLiteral("Add Start animation:"));
    Button13 = MakeButton(Panel2, QStringLiteral("Button13"), QStringLiteral("..."));
    grid->addWidget(CheckBox4, row, 0);
    grid->addWidget(Button13, row++, 1);
    CheckBox3 = MakeCheck(Panel2, QStringLiteral("CheckBox3"), QStringLiteral("Display playback controls"));
    Ck18 = MakeCheck(Panel2, QStringLiteral("Ck18"), QStringLiteral("Play sound descriptions"));
    // Hidden controls still matter: ReadAlbumSettings puts the header's PlayPhotoSounds into Ck18
    // and WriteAlbumSettings takes it from there, so the value survives although the user cannot
    // see it.
    CheckBox3->hide();
    Ck18->hide();
    grid->setRowStretch(row, 1);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm8::BitBtn1Click);
    TakeTypedFile(Edit1, [this](const QString& file) { return TakePicture(Edit1, file); });
    connect(Button1, &QPushButton::clicked, this, &TForm8::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TForm8::Button3Click);
    connect(Button13, &QPushButton::clicked, this, &TForm8::Button13Click);
    // The clicked signal is used, not toggled: EditClips checks this box from code after OK, and
    // with toggled that would open the picker a second time.
    connect(CheckBox4, &QCheckBox::clicked, this, &TForm8::CheckBox4Click);
}

void TForm8::BuildMusicPage()
{
    auto* grid = new QGridLayout(Panel7);
    // Path and file name are kept in separate columns and joined again when the registry is
    // written; the third column holds the lyrics file.
    Lv2 = MakeList(Panel7, QStringLiteral("Lv2"),
                   {QStringLiteral("Filename"), QStringLiteral("Path"), QStringLiteral("Lyrics")});
    Lv2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(Lv2, 0, 0, 6, 1);
    Button6 = MakeButton(Panel7, QStringLiteral("Button6"), QStringLiteral("&Add..."));
    Button7 = MakeButton(Panel7, QStringLiteral("Button7"), QStringLiteral("&Remove"));
    Button8 = MakeButton(Panel7, QStringLiteral("Button8"), QStringLiteral("&Up"));
    Button9 = MakeButton(Panel7, QStringLiteral("Button9"), QStringLiteral("&Down"));
    Button10 = MakeButton(Panel7, QStringLiteral("Button10"), QStringLiteral("&Listen"));
    Button2 = MakeButton(Panel7, QStringLiteral("Button2"), QStringLiteral("&Set lyrics..."));
    int row = 0;
    // The six buttons fill rows 0 to 5 beside the list, which spans the same six rows. The slider
    // then takes row 6 below both.
    for (QPushButton* b : {Button6, Button7, Button8, Button9, Button10, Button2})
        grid->addWidget(b, row++, 1);
    Tb1 = Named(new QSlider(Qt::Horizontal, Panel7), QStringLiteral("Tb1"));
    grid->addWidget(Tb1, 6, 0, 1, 2);
    grid->setRowStretch(5, 1);

    PopupMenu1 = Named(new QMenu(this), QStringLiteral("PopupMenu1"));
    LRC1 = PopupMenu1->addAction(QStringLiteral("&Remove the selected lyrics"));
    LRC1->setObjectName(QStringLiteral("LRC1"));
    N2 = PopupMenu1->addAction(QStringLiteral("&Set the selected music lyrics..."));
    N2->setObjectName(QStringLiteral("N2"));
    Timer1 = Named(new QTimer(this), QStringLiteral("Timer1"));
    // Two ticks a second while the timer runs; the timer is handed to the music preview in
    // FormCreate.
    Timer1->setInterval(500);

    connect(Button6, &QPushButton::clicked, this, &TForm8::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm8::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm8::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &TForm8::Button9Click);
    connect(Button10, &QPushButton::clicked, this, &TForm8::Button10Click);
    connect(Button2, &QPushButton::clicked, this, &TForm8::Button2Click);
    connect(LRC1, &QAction::triggered, this, &TForm8::LRC1Click);
    connect(N2, &QAction::triggered, this, &TForm8::N2Click);
    connect(Tb1, &QSlider::valueChanged, this, &TForm8::Tb1Change);
    connect(Timer1, &QTimer::timeout, this, &TForm8::Timer1Timer);
}

void TForm8::BuildExePage()
{
    auto* grid = new QGridLayout(Panel8);
    int row = 0;
    // The caption typed here becomes the header's Title whichever kind of output is made, since
    // WriteAlbumSettings does not look at the kind for it.
    Edit12 = MakeEdit(Panel8, QStringLiteral("Edit12"), 200);
    grid->addWidget(new QLabel(QStringLiteral("Caption:"), Panel8), row, 0);
    grid->addWidget(Edit12, row++, 1, 1, 3);
    Rb4 = Named(new QRadioButton(QStringLiteral("Full screen mode"), Panel8), QStringLiteral("Rb4"));
    Rb5 = Named(new QRadioButton(QStringLiteral("Window mode"), Panel8), QStringLiteral("Rb5"));
    // These two exclude each other within Panel8 and do not affect the effect choice on Panel2,
    // which has another parent.
    Rb4->setChecked(true);
    grid->addWidget(Rb4, row, 0);
    grid->addWidget(Rb5, row++, 1);
    CK21 = MakeCheck(Panel8, QStringLiteral("CK21"), QStringLiteral("displays the caption, display mode:"));
    Cb11 = MakeCombo(Panel8, QStringLiteral("Cb11"), CaptionModes);
    grid->addWidget(CK21, row, 0);
    grid->addWidget(Cb11, row++, 1, 1, 3);
    SpinEdit9 = MakeSpin(Panel8, QStringLiteral("SpinEdit9"), 0, 1000, 20);
    Ck22 = MakeCheck(Panel8, QStringLiteral("Ck22"), QStringLiteral("Stroke,color:"));
    CorBox3 = Named(new TColorBox(Panel8), QStringLiteral("CorBox3"));
    CorBox3->setCurrentIndex(1);
    SpinEdit8 = MakeSpin(Panel8, QStringLiteral("SpinEdit8"), 1, 10, 1);
    grid->addWidget(new QLabel(QStringLiteral("Margin:"), Panel8), row, 0);
    grid->addWidget(SpinEdit9, row++, 1);
    grid->addWidget(Ck22, row, 0);
    grid->addWidget(CorBox3, row, 1);
    grid->addWidget(SpinEdit8, row++, 2);
    Ck23 = MakeCheck(Panel8, QStringLiteral("Ck23"), QStringLiteral("Random color"));
    Button4 = MakeButton(Panel8, QStringLiteral("Button4"), QStringLiteral("Font..."));
    grid->addWidget(Ck23, row, 0);
    grid->addWidget(Button4, row++, 1);
    Ck10 = MakeCheck(Panel8, QStringLiteral("Ck10"), QStringLiteral("Ad picture (529 X 65):"));
    Edit2 = MakeEdit(Panel8, QStringLiteral("Edit2"));
    BitBtn2 = MakeButton(Panel8, QStringLiteral("BitBtn2"), QStringLiteral("..."));
    grid->addWidget(Ck10, row, 0);
    grid->addWidget(Edit2, row, 1, 1, 2);
    grid->addWidget(BitBtn2, row++, 3);
    Edit3 = MakeEdit(Panel8, QStringLiteral("Edit3"), 128);
    Edit3->setText(QStringLiteral("http://"));
    grid->addWidget(new QLabel(QStringLiteral("URL:"), Panel8), row, 0);
    grid->addWidget(Edit3, row++, 1, 1, 3);
    CheckBox1 = MakeCheck(Panel8, QStringLiteral("CheckBox1"), QStringLiteral("When finished playing picture auto to exit"));
    CheckBox2 = MakeCheck(Panel8, QStringLiteral("CheckBox2"), QStringLiteral("When finished playing music auto exit"));
    Ck25 = MakeCheck(Panel8, QStringLiteral("Ck25"), QStringLiteral("Allow output from EXE"));
    grid->addWidget(CheckBox1, row++, 0, 1, 4);
    grid->addWidget(CheckBox2, row++, 0, 1, 4);
    grid->addWidget(Ck25, row++, 0, 1, 4);
    Edit10 = MakeEdit(Panel8, QStringLiteral("Edit10"));
    BitBtn7 = MakeButton(Panel8, QStringLiteral("BitBtn7"), QStringLiteral("..."));
    grid->addWidget(new QLabel(QStringLiteral("Icon:"), Panel8), row, 0);
    grid->addWidget(Edit10, row, 1, 1, 2);
    grid->addWidget(BitBtn7, row++, 3);
    Cb10 = MakeCombo(Panel8, QStringLiteral("Cb10"), PlayerSkins);
    Ck24 = MakeCheck(Panel8, QStringLiteral("Ck24"), QStringLiteral("Show the lyric name in the caption"));
    CheckBox5 = MakeCheck(Panel8, QStringLiteral("CheckBox5"), QStringLiteral("Add End animation:"));
    Button14 = MakeButton(Panel8, QStringLiteral("Button14"), QStringLiteral("..."));
    // The list type is spelled out because the controls are of different classes and a common type
    // could not be deduced. Cb10 and Ck24 still carry header values while hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{Cb10, Ck24, CheckBox5, Button14})
        w->hide();
    grid->setRowStretch(row, 1);

    connect(BitBtn2, &QPushButton::clicked, this, &TForm8::BitBtn2Click);
    TakeTypedFile(Edit2, [this](const QString& file) { return TakePicture(Edit2, file); });
    connect(BitBtn7, &QPushButton::clicked, this, &TForm8::BitBtn7Click);
    // The icons' names are taken as they stand, as their Browse sets them.
    TakeTypedFile(Edit10, {});
    connect(Button4, &QPushButton::clicked, this, &TForm8::Button4Click);
    connect(Button14, &QPushButton::clicked, this, &TForm8::Button14Click);
    connect(CheckBox5, &QCheckBox::clicked, this, &TForm8::CheckBox5Click);
    // The filter on Panel8 sees only presses delivered to the panel itself. A radio button takes
    // its own press, so the tip that may point at it has to be hidden from here.
    connect(Rb4, &QRadioButton::clicked, this, [] { HideBalloonTip(); });
    connect(Rb5, &QRadioButton::clicked, this, [] { HideBalloonTip(); });
}

// Mirrors the caption settings of the EXE page for a screensaver. ReadScreensaverSettings fills
// these controls from the same header fields that ReadAlbumSettings uses for the EXE page.
void TForm8::BuildScreensaverPage()
{
    auto* grid = new QGridLayout(Panel9);
    int row = 0;
    Ck26 = MakeCheck(Panel9, QStringLiteral("Ck26"), QStringLiteral("Caption:"));
    Cb12 = MakeCombo(Panel9, QStringLiteral("Cb12"), CaptionModes);
    grid->addWidget(Ck26, row, 0);
    grid->addWidget(Cb12, row++, 1, 1, 3);
    SpinEdit10 = MakeSpin(Panel9, QStringLiteral("SpinEdit10"), 0, 1000, 20);
    grid->addWidget(new QLabel(QStringLiteral("Margin:"), Panel9), row, 0);
    grid->addWidget(SpinEdit10, row++, 1);
    Ck28 = MakeCheck(Panel9, QStringLiteral("Ck28"), QStringLiteral("Stroke,color:"));
    CorBox4 = Named(new TColorBox(Panel9), QStringLiteral("CorBox4"));
    CorBox4->setCurrentIndex(1);
    SpinEdit11 = MakeSpin(Panel9, QStringLiteral("SpinEdit11"), 1, 10, 1);
    grid->addWidget(Ck28, row, 0);
    grid->addWidget(CorBox4, row, 1);
    grid->addWidget(SpinEdit11, row++, 2);
    Ck29 = MakeCheck(Panel9, QStringLiteral("Ck29"), QStringLiteral("Random color"));
    Button5 = MakeButton(Panel9, QStringLiteral("Button5"), QStringLiteral("Font..."));
    grid->addWidget(Ck29, row, 0);
    grid->addWidget(Button5, row++, 1);
    Edit11 = MakeEdit(Panel9, QStringLiteral("Edit11"));
    BitBtn8 = MakeButton(Panel9, QStringLiteral("BitBtn8"), QStringLiteral("..."));
    grid->addWidget(new QLabel(QStringLiteral("Icon:"), Panel9), row, 0);
    grid->addWidget(Edit11, row, 1, 1, 2);
    grid->addWidget(BitBtn8, row++, 3);
    Ck27 = MakeCheck(Panel9, QStringLiteral("Ck27"), QStringLiteral("Show the lyric name in the caption"));
    Ck11 = MakeCheck(Panel9, QStringLiteral("Ck11"), QStringLiteral("Show the about box in the settings"));
    GroupBox5 = Named(new QGroupBox(QStringLiteral("About"), Panel9), QStringLiteral("GroupBox5"));
    auto* about = new QFormLayout(GroupBox5);
    Edit4 = MakeEdit(GroupBox5, QStringLiteral("Edit4"), 30);
    Edit5 = MakeEdit(GroupBox5, QStringLiteral("Edit5"), 10);
    Edit6 = MakeEdit(GroupBox5, QStringLiteral("Edit6"), 50);
    Edit7 = MakeEdit(GroupBox5, QStringLiteral("Edit7"), 50);
    Edit8 = MakeEdit(GroupBox5, QStringLiteral("Edit8"), 50);
    Edit9 = MakeEdit(GroupBox5, QStringLiteral("Edit9"), 60);
    Ck12 = MakeCheck(GroupBox5, QStringLiteral("Ck12"), QStringLiteral("Company:"));
    Ck13 = MakeCheck(GroupBox5, QStringLiteral("Ck13"), QStringLiteral("E-mail:"));
    Ck14 = MakeCheck(GroupBox5, QStringLiteral("Ck14"), QStringLiteral("Web site:"));
    about->addRow(QStringLiteral("Name:"), Edit4);
    about->addRow(QStringLiteral("Version:"), Edit5);
    about->addRow(QStringLiteral("Copyright:"), Edit6);
    about->addRow(Ck12, Edit7);
    about->addRow(Ck13, Edit8);
    about->addRow(Ck14, Edit9);
    grid->addWidget(GroupBox5, row++, 0, 1, 4);
    // ReadAlbumSettings and WriteAlbumSettings still pass the about texts and Ck11 through these
    // hidden controls, so removing them would lose what an album holds.
    for (QWidget* w : std::initializer_list<QWidget*>{Ck27, Ck11, GroupBox5})
        w->hide();
    grid->setRowStretch(row, 1);

    // WriteAlbumSettings takes the caption's margin, stroke and colours from the EXE page's
    // controls, not from this page. Changes made here are passed on through these signals, so a
    // new caption control on this page needs one too.
    connect(Ck27, &QCheckBox::clicked, this, &TForm8::Ck27Click);
    connect(Ck28, &QCheckBox::clicked, this, &TForm8::Ck28Click);
    connect(Ck29, &QCheckBox::clicked, this, &TForm8::Ck29Click);
    connect(SpinEdit10, &QSpinBox::valueChanged, this, &TForm8::SpinEdit10Change);
    connect(SpinEdit11, &QSpinBox::valueChanged, this, &TForm8::SpinEdit11Change);
    connect(CorBox4, &TColorBox::ColorChosen, this, &TForm8::CorBox4Click);
    // Both pages share the EXE page's font handler, as there is one CaptionFont for either output.
    connect(Button5, &QPushButton::clicked, this, &TForm8::Button4Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TForm8::BitBtn8Click);
    TakeTypedFile(Edit11, {});
}

void TForm8::BuildVideoPage()
{
    auto* grid = new QGridLayout(Panel10);
    int row = 0;
    Ck15 = MakeCheck(Panel10, QStringLiteral("Ck15"), QStringLiteral("Add background music:"));
    Edit13 = MakeEdit(Panel10, QStringLiteral("Edit13"));
    BitBtn10 = MakeButton(Panel10, QStringLiteral("BitBtn10"), QStringLiteral("..."));
    grid->addWidget(Ck15, row, 0);
    grid->addWidget(Edit13, row, 1, 1, 2);
    grid->addWidget(BitBtn10, row++, 3);
    CK16 = MakeCheck(Panel10, QStringLiteral("CK16"), QStringLiteral("MP3 music"));
    CK16->hide();
    Ck30 = MakeCheck(Panel10, QStringLiteral("Ck30"), QStringLiteral("Add lyrics file:"));
    Edit14 = MakeEdit(Panel10, QStringLiteral("Edit14"));
    BitBtn11 = MakeButton(Panel10, QStringLiteral("BitBtn11"), QStringLiteral("..."));
    grid->addWidget(Ck30, row, 0);
    grid->addWidget(Edit14, row, 1, 1, 2);
    grid->addWidget(BitBtn11, row++, 3);
    CK17 = MakeCheck(Panel10, QStringLiteral("CK17"), QStringLiteral("Extend video by music"));
    CheckBox26 = MakeCheck(Panel10, QStringLiteral("CheckBox26"), QStringLiteral("Remove excess music by video"));
    grid->addWidget(CK17, row, 0);
    grid->addWidget(CheckBox26, row++, 1, 1, 2);

    // Fifteen fixed sizes at indexes 0 to 14, then "Custom" as index 15. Code that picks a size by
    // its index depends on this order.
    QStringList sizes;
    for (const char* s : {"200 X 150", "320 X 240", "352 X 240", "352 X 264", "352 X 288", "400 X 300", "512 X 384",
                          "480 X 576", "640 X 480", "704 X 480", "720 X 480", "720 X 540", "704 X 576", "720 X 576",
                          "800 X 600"})
        sizes << QString::fromLatin1(s);
    sizes << QStringLiteral("Custom");
    Cb7 = MakeCombo(Panel10, QStringLiteral("Cb7"), sizes);
    SpinEdit3 = MakeSpin(Panel10, QStringLiteral("SpinEdit3"), 20, 8192, 400);
    SpinEdit4 = MakeSpin(Panel10, QStringLiteral("SpinEdit4"), 20, 8192, 300);
    SpinEdit5 = MakeSpin(Panel10, QStringLiteral("SpinEdit5"), 1, 50, 25);
    grid->addWidget(new QLabel(QStringLiteral("Video size:"), Panel10), row, 0);
    grid->addWidget(Cb7, row, 1);
    grid->addWidget(SpinEdit3, row, 2);
    grid->addWidget(SpinEdit4, row++, 3);
    grid->addWidget(new QLabel(QStringLiteral("Frames per second:"), Panel10), row, 0);
    grid->addWidget(SpinEdit5, row++, 1);
    Cb8 = MakeCombo(Panel10, QStringLiteral("Cb8"),
                    {QStringLiteral("持续 0 秒"), QStringLiteral("持续0.2秒"), QStringLiteral("持续0.4秒"),
                     QStringLiteral("持续0.8秒"), QStringLiteral("持续 1 秒"), QStringLiteral("持续 2 秒"),
                     QStringLiteral("持续 4 秒")});
    Cb8->setCurrentIndex(4);
    Cb9 = MakeCombo(Panel10, QStringLiteral("Cb9"),
                    {QStringLiteral("不优化"), QStringLiteral("普通优化"), QStringLiteral("高级优化")});
    Cb9->setCurrentIndex(2);
    // The two boxes are hidden with the indexes 4 and 2 set above, so code that reads them gets
    // those values.
    Cb8->hide();
    Cb9->hide();

    auto* karaoke = new QGroupBox(QStringLiteral("Karaoke lyrics"), Panel10);
    auto* k = new QGridLayout(karaoke);
    SpinEdit12 = MakeSpin(karaoke, QStringLiteral("SpinEdit12"), 1, 2, 2);
    SpinEdit13 = MakeSpin(karaoke, QStringLiteral("SpinEdit13"), -1000, 1000, 16);
    SpinEdit14 = MakeSpin(karaoke, QStringLiteral("SpinEdit14"), -1000, 1000, -36);
    SpinEdit15 = MakeSpin(karaoke, QStringLiteral("SpinEdit15"), -1000, 1000, 36);
    ComboBox5 = MakeCombo(karaoke, QStringLiteral("ComboBox5"), RowAlignments);
    ComboBox6 = MakeCombo(karaoke, QStringLiteral("ComboBox6"), RowAlignments);
    ComboBox5->setCurrentIndex(1);
    ComboBox6->setCurrentIndex(1);
    ColorBox1 = Named(new TColorBox(karaoke), QStringLiteral("ColorBox1"));
    ColorBox1->SetSelected(RgbColor(0, 0, 255));
    ColorBox2 = Named(new TColorBox(karaoke), QStringLiteral("ColorBox2"));
    ColorBox2->SetSelected(RgbColor(255, 255, 255));
    k->addWidget(new QLabel(QStringLiteral("Rows:"), karaoke), 0, 0);
    k->addWidget(SpinEdit12, 0, 1);
    k->addWidget(new QLabel(QStringLiteral("Bottom margin:"), karaoke), 0, 2);
    k->addWidget(SpinEdit13, 0, 3);
    k->addWidget(new QLabel(QStringLiteral("First row:"), karaoke), 1, 0);
    k->addWidget(ComboBox5, 1, 1);
    k->addWidget(SpinEdit14, 1, 2);
    k->addWidget(new QLabel(QStringLiteral("Second row:"), karaoke), 2, 0);
    k->addWidget(ComboBox6, 2, 1);
    k->addWidget(SpinEdit15, 2, 2);
    k->addWidget(new QLabel(QStringLiteral("Sung color:"), karaoke), 3, 0);
    k->addWidget(ColorBox1, 3, 1);
    k->addWidget(new QLabel(QStringLiteral("Sung border:"), karaoke), 3, 2);
    k->addWidget(ColorBox2, 3, 3);
    grid->addWidget(karaoke, row++, 0, 1, 4);
    Pb = Named(new QProgressBar(Panel10), QStringLiteral("Pb"));
    grid->addWidget(Pb, row++, 0, 1, 4);
    grid->setRowStretch(row, 1);

    connect(BitBtn10, &QPushButton::clicked, this, &TForm8::BitBtn10Click);
    connect(BitBtn11, &QPushButton::clicked, this, &TForm8::BitBtn11Click);
    TakeTypedFile(Edit13, [this](const QString& file) { return TakeVideoMusic(file); });
    TakeTypedFile(Edit14, [this](const QString& file) { return TakeVideoLyrics(file); });
    // The activated signal comes only when the user picks an entry, not when the index is set from
    // code.
    connect(Cb7, &QComboBox::activated, this, &TForm8::Cb7Click);
    connect(CK17, &QCheckBox::clicked, this, &TForm8::CK17Click);
    connect(CheckBox26, &QCheckBox::clicked, this, &TForm8::CheckBox26Click);
    // Index 5 is "400 X 300", the same as the starting values of the two size boxes. Setting it
    // does not emit activated, so the handler is called by hand.
    Cb7->setCurrentIndex(5);
    Cb7Click();
}

void TForm8::BuildButtons()
{
    StaticText1 = Named(new QLabel(this), QStringLiteral("StaticText1"));
    BitBtn3 = MakeButton(this, QStringLiteral("BitBtn3"), QStringLiteral("&Previous"));
    BitBtn4 = MakeButton(this, QStringLiteral("BitBtn4"), QStringLiteral("&Next"));
    BitBtn5 = MakeButton(this, QStringLiteral("BitBtn5"), QStringLiteral("Complete"));
    BitBtn9 = MakeButton(this, QStringLiteral("BitBtn9"), QStringLiteral("Generate video"));
    BitBtn6 = MakeButton(this, QStringLiteral("BitBtn6"), QStringLiteral("&Cancel"));
    BitBtn12 = MakeButton(this, QStringLiteral("BitBtn12"), QStringLiteral("&Stop"));
    // On the last page ShowStep shows either Complete or Generate video; until then Next stands in
    // their place.
    BitBtn5->hide();
    BitBtn9->hide();
    BitBtn12->hide();
    // The video length and Stop at the left; the walk buttons in one place
    // whichever of Next, Complete and Generate video the page shows.
    WizardButtonRow(this, {{BitBtn3}, {BitBtn4, BitBtn5, BitBtn9}, {BitBtn6}, {StaticText1, BitBtn12}});
    connect(BitBtn3, &QPushButton::clicked, this, &TForm8::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm8::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm8::BitBtn5Click);
    connect(BitBtn9, &QPushButton::clicked, this, &TForm8::BitBtn9Click);
    // Cancel goes through reject to done, so FormClose stops the preview and gives the video size
    // limit back as on other ways out.
    connect(BitBtn6, &QPushButton::clicked, this, &QDialog::reject);
}

// A control's present content is passed as the default where there is one, so a missing value
// leaves the control as it is. The two icons fall back to the default icon in the program folder.
void TForm8::ReadRegistrySettings()
{
    const QString section = ApplicationTitle();
    Ck1->setChecked(ReadRegInt(section, QStringLiteral("UseBkImg"), Ck1->isChecked()) != 0);
    Edit1->setText(ReadRegString(section, QStringLiteral("BkImg"), Edit1->text()));
    const QString defaultIcon = ProgramFolder() + DefaultIconName;
    Edit10->setText(ReadRegString(section, QStringLiteral("ExeIcon"), defaultIcon));
    Edit11->setText(ReadRegString(section, QStringLiteral("ScrIcon"), defaultIcon));
    const int count = ReadRegInt(section, QStringLiteral("MusicCnt"), 0);
    // The number n counts registry entries, not rows. If three are stored and the second file is
    // gone, Music0 and Music2 become rows 0 and 1, and the lyrics are still looked up under the
    // entry's own number.
    for (int n = 0; n < count; ++n) {
        const QString music = ReadRegString(section, QStringLiteral("Music%1").arg(n), QString());
        if (music.isEmpty() || !QFileInfo(music).isFile())
            continue;
        new QTreeWidgetItem(Lv2, {ExtractFileName(music), ExtractFilePath(music),
                                  KeptLyricFile(ReadRegString(section, QStringLiteral("MusicLrc%1").arg(n), QString()))});
    }
}

// Writes the rows under consecutive numbers from 0. Entries left over from a longer list are not
// removed, but reading stops at MusicCnt and so does not reach them. With withLyrics false the
// stored lyrics names are left untouched.
void TForm8::WriteRegistrySettings(bool withLyrics)
{
    const QString section = ApplicationTitle();
    WriteRegInt(section, QStringLiteral("UseBkImg"), Ck1->isChecked() ? 1 : 0);
    WriteRegString(section, QStringLiteral("BkImg"), Edit1->text());
    WriteRegString(section, QStringLiteral("ExeIcon"), Edit10->text());
    WriteRegString(section, QStringLiteral("ScrIcon"), Edit11->text());
    WriteRegInt(section, QStringLiteral("MusicCnt"), Lv2->topLevelItemCount());
    for (int n = 0; n < Lv2->topLevelItemCount(); ++n) {
        const QTreeWidgetItem* item = Lv2->topLevelItem(n);
        WriteRegString(section, QStringLiteral("Music%1").arg(n), item->text(1) + item->text(0));
        if (withLyrics)
            WriteRegString(section, QStringLiteral("MusicLrc%1").arg(n), item->text(2));
    }
}

// Effect 19 gives "Effect 19"; 0, negative numbers and numbers past the last effect give the word
// for random. The caller supplies that word because its spelling differs between the commands.
QString TForm8::EffectText(int effect, const QString& random)
{
    if (effect < 1 || effect >= TransitionCount)
        return random;
    return QStringLiteral("Effect %1").arg(effect);
}

// The inverse of EffectText: the index found in Cb2 is taken as the effect number, so Cb2 must
// hold its entries in effect order. The comparison ignores case, so "random" and "Random" count as
// the same entry. A text that is not found gives 0, which is random.
int TForm8::EffectOfText(const QString& text) const
{
    for (int i = 0; i < Cb2->count(); ++i)
        if (Cb2->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

// Copies the album header into the controls; WriteAlbumSettings is the way back, so a setting
// added to one needs its line in the other. With exeCommand the two exit boxes are read as well,
// and random is spelled in lower case.
void TForm8::ReadAlbumSettings(bool exeCommand)
{
    const TAlbumHeader& h = AlbumHeader;
    CorBox->SetSelected(h.BackgroundColor);
    // One number holds both the choice and the effect: 0 is all random, 1 is an effect per photo,
    // and from 2 on it is the index in Cb1 plus 2. A mode of 20 thus selects index 18, "Effect
    // 19".
    if (h.TransitionMode == 0) {
        Rb1->setChecked(true);
    } else if (h.TransitionMode == 1) {
        Rb3->setChecked(true);
    } else {
        Rb2->setChecked(true);
        // A mode past the list keeps the list's current effect.
        if (h.TransitionMode - 2 < Cb1->count())
            Cb1->setCurrentIndex(h.TransitionMode - 2);
    }
    Ck4->setChecked(h.EnlargeSmallPhotos);
    Ck5->setChecked(h.ShowPhotoNames);
    Ck6->setChecked(h.ShowPhotographers);
    Ck7->setChecked(h.ShowShootTimes);
    Ck8->setChecked(h.ShowDescriptions);
    Ck18->setChecked(h.PlayPhotoSounds);
    // For a video the skin is not taken from the header. A number outside the list is ignored,
    // because setting such an index would leave the box with nothing selected.
    if (Tag != 2 && h.PlayerSkin >= 0 && h.PlayerSkin < Cb10->count())
        Cb10->setCurrentIndex(h.PlayerSkin);
    Edit12->setText(h.Title.Get());
    if (h.TextPosition < Cb3->count())
        Cb3->setCurrentIndex(h.TextPosition);
    Ck9->setChecked(h.TextBackground);
    SpinEdit1->setValue(h.SecondsPerPhoto);
    CorBox1->SetSelected(h.TextBackgroundColor);
    CopyFont(PhotoTextFont, h.TextFontName, h.TextFontSize, h.TextFontColor, h.TextFontBold, h.TextFontItalic,
             h.TextFontUnderline, h.TextFontStrikeOut);
    Ck2->setChecked(h.RandomPhotoOrder);
    Ck3->setChecked(h.RandomMusicOrder);
    // The transition at index 0 has no row: row k - 1 belongs to effect k. The second bound covers
    // a list with fewer rows than there are effects.
    for (int k = 1; k < TransitionCount && k <= Lv3->topLevelItemCount(); ++k) {
        QTreeWidgetItem* item = Lv3->topLevelItem(k - 1);
        item->setCheckState(0, h.Transitions[k].Enabled ? Qt::Checked : Qt::Unchecked);
        // An interval of 0 would stop every preview step; it counts as 1.
        item->setText(1, QString::number(h.Transitions[k].Interval ? h.Transitions[k].Interval : 1));
    }
    (h.FullScreen ? Rb4 : Rb5)->setChecked(true);
    Edit3->setText(h.AdUrl.Get());
    Ck11->setChecked(h.ScreensaverShowsAbout);
    Edit4->setText(h.ProgramName.Get());
    Edit5->setText(h.VersionText.Get());
    Edit6->setText(h.RightsNotice.Get());
    Ck12->setChecked(h.ShowCompanyName);
    Ck13->setChecked(h.ShowEmail);
    Ck14->setChecked(h.ShowWebAddress);
    Edit7->setText(h.CompanyName.Get());
    Edit8->setText(h.Email.Get());
    Edit9->setText(h.WebAddress.Get());
    CopyFont(LyricsFont, h.LyricsFontName, h.LyricsFontSize, h.LyricsColor, h.LyricsBold, h.LyricsItalic,
             h.LyricsUnderline, h.LyricsStrikeOut);
    Ck19->setChecked(h.DisplayLyrics);
    Ck20->setChecked(h.LyricsOutline);
    CorBox2->SetSelected(h.LyricsOutlineColor);
    SpinEdit6->setValue(h.LyricsOutlineWidth);
    SpinEdit7->setValue(h.LyricsBottomDistance);
    CK21->setChecked(h.DisplayCaption);
    // A mode past the list leaves the present choice standing.
    if (h.CaptionMode < Cb11->count())
        Cb11->setCurrentIndex(h.CaptionMode);
    SpinEdit9->setValue(h.CaptionMargin);
    Ck22->setChecked(h.CaptionOutline);
    CorBox3->SetSelected(h.CaptionOutlineColor);
    SpinEdit8->setValue(h.CaptionOutlineWidth);
    Ck23->setChecked(h.CaptionRandomColor);
    // The caption font starts plain unless it is bold.
    if (!h.CaptionBold)
        CaptionFont.Bold = CaptionFont.Italic = CaptionFont.Underline = CaptionFont.StrikeOut = false;
    CopyFont(CaptionFont, h.CaptionFontName, h.CaptionFontSize, h.CaptionColor, h.CaptionBold, h.CaptionItalic,
             h.CaptionUnderline, h.CaptionStrikeOut);
    Ck24->setChecked(h.CaptionShowsMusicName);
    // The screensaver keeps the box as it is, since the option is about output from an EXE.
    if (Tag != 1)
        Ck25->setChecked(h.AllowExeOutput);
    if (exeCommand) {
        // The flags hold the characters '0' and '1', not numbers. The 0 byte that
        // StoreAlbumSettings writes for a screensaver also reads as not checked.
        CheckBox1->setChecked(h.ExitAfterPhotosFlag() == '1');
        CheckBox2->setChecked(h.ExitAfterMusicFlag() == '1');
    }

    const QString random = exeCommand ? QStringLiteral("random") : QStringLiteral("Random");
    // Rows were made from the photos in FormCreate, one per photo and in the same order, so index
    // i means the same photo in both. The double bound holds if the counts have since drifted
    // apart.
    for (int i = 0; i < PhotoCount && i < Lv1->topLevelItemCount(); ++i)
        Lv1->topLevelItem(i)->setText(1, EffectText(Photos[static_cast<size_t>(i)].Effect, random));
}

void TForm8::ReadScreensaverSettings()
{
    const TAlbumHeader& h = AlbumHeader;
    // Setting a new value in a spin box emits valueChanged, so SpinEdit10Change runs from here.
    // The check boxes are wired to clicked, which setChecked does not emit.
    SpinEdit10->setValue(h.CaptionMargin);
    Ck27->setChecked(h.CaptionShowsMusicName);
    Ck28->setChecked(h.CaptionOutline);
    CorBox4->SetSelected(h.CaptionOutlineColor);
    SpinEdit11->setValue(h.CaptionOutlineWidth);
    Ck29->setChecked(h.CaptionRandomColor);
}

// Turns the wizard into the video kind and sets the starting look for it. ReadAlbumSettings sets
// many of the same controls, so these values last only if they are applied after it.
void TForm8::ApplyVideoDefaults()
{
    Ck18->hide();
    // Tag tells the kinds apart: 2 is a video, 1 a screensaver, anything else an EXE. From here on
    // ShowStep uses the video page and the music step is left out.
    Tag = 2;
    Ck9->setChecked(true);
    PhotoTextFont.Color = RgbColor(0, 0, 0);
    Ck2->hide();
    Ck3->hide();
    GroupBox2->setTitle(QStringLiteral("Synchronized lyrics"));
    // A video moves faster than a program the user watches at leisure.
    if (AlbumHeader.SecondsPerPhoto == 5)
        SpinEdit1->setValue(2);
    LyricsFont.Size = 16;
    CorBox2->SetSelected(RgbColor(0, 0, 0));
    LyricsFont.Color = 0xFFFFFF;
    SpinEdit7->setValue(32);
}

// Copies the controls into the global album header and the photos' effects. It writes what the
// three kinds have in common; StoreAlbumSettings calls it and adds what depends on the kind.
void TForm8::WriteAlbumSettings()
{
    TAlbumHeader& h = AlbumHeader;
    h.LastBuildWasScreensaver = Tag == 1 ? 1 : 0;
    h.PlayerSkin = Cb10->currentIndex() < 0 ? 0 : Cb10->currentIndex();
    h.Title.Set(Edit12->text());
    h.SecondsPerPhoto = SpinEdit1->value();
    h.BackgroundColor = CorBox->Selected();
    h.UseBackgroundPicture = Ck1->isChecked();
    // The header takes the picture's extension and size, not its path. The path is remembered in
    // the registry by WriteRegistrySettings.
    h.BackgroundPictureExt.Set(FileKindExtension(Edit1->text()));
    h.BackgroundPictureSize = GetFileSize32(Edit1->text());
    // The way back of the coding in ReadAlbumSettings: index 18 with "All use the same effect"
    // chosen is stored as 20.
    h.TransitionMode = Rb1->isChecked() ? 0 : Rb3->isChecked() ? 1 : Cb1->currentIndex() + 2;
    h.EnlargeSmallPhotos = Ck4->isChecked();
    h.ShowPhotoNames = Ck5->isChecked();
    h.ShowPhotographers = Ck6->isChecked();
    h.ShowShootTimes = Ck7->isChecked();
    h.ShowDescriptions = Ck8->isChecked();
    h.PlayPhotoSounds = Ck18->isChecked();
    // An empty choice has index -1, which would become 255 in the unsigned byte; the lower bound
    // stores 0 instead.
    h.TextPosition = static_cast<std::uint8_t>(std::max(0, Cb3->currentIndex()));
    h.TextBackground = Ck9->isChecked();
    h.TextBackgroundColor = CorBox1->Selected();
    StoreFont(PhotoTextFont, h.TextFontName, h.TextFontSize, h.TextFontColor, h.TextFontBold, h.TextFontItalic,
              h.TextFontUnderline, h.TextFontStrikeOut);
    h.RandomPhotoOrder = Ck2->isChecked();
    h.RandomMusicOrder = Ck3->isChecked();
    for (int k = 1; k < TransitionCount && k <= Lv3->topLevelItemCount(); ++k) {
        const QTreeWidgetItem* item = Lv3->topLevelItem(k - 1);
        h.Transitions[k].Enabled = item->checkState(0) == Qt::Checked ? 1 : 0;
        // The interval is kept in one byte. The bounds turn 300 into 255, where a plain cast would
        // give 44, and 0 into 1. Text that is no number counts as 1.
        h.Transitions[k].Interval = static_cast<std::uint8_t>(std::clamp(DelphiStrToIntDef(item->text(1), 1), 1, 255));
    }
    h.MusicFileCount = Lv2->topLevelItemCount();
    h.FullScreen = Rb4->isChecked();
    h.ShowAdPicture = Ck10->isChecked();
    h.AdPictureExt.Set(FileKindExtension(Edit2->text()));
    h.AdPictureSize = GetFileSize32(Edit2->text());
    h.AdUrl.Set(Edit3->text());
    h.ScreensaverShowsAbout = Ck11->isChecked();
    h.ProgramName.Set(Edit4->text());
    h.VersionText.Set(Edit5->text());
    h.RightsNotice.Set(Edit6->text());
    h.CompanyName.Set(Edit7->text());
    h.Email.Set(Edit8->text());
    h.WebAddress.Set(Edit9->text());
    h.ShowCompanyName = Ck12->isChecked();
    h.ShowEmail = Ck13->isChecked();
    h.ShowWebAddress = Ck14->isChecked();
    h.DisplayLyrics = Ck19->isChecked();
    StoreFont(LyricsFont, h.LyricsFontName, h.LyricsFontSize, h.LyricsColor, h.LyricsBold, h.LyricsItalic,
              h.LyricsUnderline, h.LyricsStrikeOut);
    h.LyricsOutline = Ck20->isChecked();
    h.LyricsOutlineColor = CorBox2->Selected();
    h.LyricsOutlineWidth = SpinEdit6->value();
    h.LyricsBottomDistance = SpinEdit7->value();
    // The caption settings come from the EXE page's controls for each kind of output, a
    // screensaver included.
    h.DisplayCaption = CK21->isChecked();
    h.CaptionMode = static_cast<std::uint8_t>(std::max(0, Cb11->currentIndex()));
    h.CaptionMargin = SpinEdit9->value();
    StoreFont(CaptionFont, h.CaptionFontName, h.CaptionFontSize, h.CaptionColor, h.CaptionBold, h.CaptionItalic,
              h.CaptionUnderline, h.CaptionStrikeOut);
    h.CaptionOutline = Ck22->isChecked();
    h.CaptionOutlineColor = CorBox3->Selected();
    h.CaptionOutlineWidth = SpinEdit8->value();
    h.CaptionRandomColor = Ck23->isChecked();
    h.CaptionShowsMusicName = Ck24->isChecked();
    h.AllowExeOutput = Ck25->isChecked();

    // The effect is read back from the text of the row, so what the list shows is what gets
    // stored.
    for (int i = 0; i < PhotoCount && i < Lv1->topLevelItemCount(); ++i)
        Photos[static_cast<size_t>(i)].Effect = EffectOfText(Lv1->topLevelItem(i)->text(1));
}

// A snapshot for comparing: the header's bytes followed by four bytes for each photo's effect, so
// three photos add 12 bytes. Two snapshots are equal when neither the header nor an effect has
// changed; a setting stored elsewhere would go unnoticed.
QByteArray TForm8::AlbumSettingsState()
{
    QByteArray state = HeaderToBytes(AlbumHeader);
    for (int i = 0; i < PhotoCount && i < static_cast<int>(Photos.size()); ++i) {
        const std::int32_t effect = Photos[static_cast<size_t>(i)].Effect;
        state.append(reinterpret_cast<const char*>(&effect), sizeof effect);
    }
    return state;
}

// Stores the settings for good, with the fields that depend on the kind of output. It changes the
// global header and photos and does not mark the album as modified; MarkAlbumIfChanged does that
// by comparing states.
void TForm8::StoreAlbumSettings()
{
    WriteAlbumSettings();
    TAlbumHeader& h = AlbumHeader;
    if (Tag == 2) {
        h.PhotoCount = PhotoCount;
    } else if (Tag == 1) {
        // A screensaver has no exit choices, so both flags are written as the number 0 and not as
        // the character '0' used for an EXE.
        h.SetExitAfterPhotosFlag(0);
        h.SetExitAfterMusicFlag(0);
    } else {
        h.SetClassicExeMarker(0);
        h.SetExitAfterPhotosFlag(CheckBox1->isChecked() ? '1' : '0');
        h.SetExitAfterMusicFlag(CheckBox2->isChecked() ? '1' : '0');
    }
}

// Finds out what the album would hold if the controls were stored now, without keeping the change.
// It stores for real, takes the snapshot and puts the header and effects back. Whatever else
// StoreAlbumSettings comes to write must be saved and restored here too.
QByteArray TForm8::StoredSettingsState()
{
    const TAlbumHeader header = AlbumHeader;
    std::vector<std::int32_t> effects;
    for (int i = 0; i < PhotoCount && i < static_cast<int>(Photos.size()); ++i)
        effects.push_back(Photos[static_cast<size_t>(i)].Effect);
    StoreAlbumSettings();
    const QByteArray state = AlbumSettingsState();
    // The snapshot has been taken, so the header and then the effects can be put back to what they
    // were before the trial.
    AlbumHeader = header;
    for (size_t i = 0; i < effects.size(); ++i)
        Photos[i].Effect = effects[i];
    return state;
}

void TForm8::MarkAlbumIfChanged(const QByteArray& before)
{
    // The settings travel with the album file: a change the user made must
    // be saved; generating with the settings as they opened asks nothing.
    const QByteArray now = AlbumSettingsState();
    // Storing can change an album by itself: an interval of 0 is shown and stored as 1. The state
    // then differs from before but equals OpenedSettings, so the album is not marked. If the
    // wizard was never shown, OpenedSettings is empty and any difference from before marks it.
    if (now != before && (OpenedSettings.isEmpty() || now != OpenedSettings))
        AlbumModified = true;
}

// The step is the page's index from 0 to 4, while the number in the caption counts the pages the
// user really walks through. The output page is step 5 for an EXE with effects per photo and step
// 4 without; a video has no music page, so there it is 4 or 3.
QString TForm8::StepCaption(int step, bool perPhoto, bool video)
{
    switch (step) {
    case 0: return QStringLiteral(" Step 1: Global settings");
    case 1: return QStringLiteral(" Step 2: Set the effect of each photo");
    case 2: return perPhoto ? QStringLiteral(" Step 3: Effect settings") : QStringLiteral(" Step 2: Effect settings");
    case 3: return perPhoto ? QStringLiteral(" Step 4: Music settings") : QStringLiteral(" Step 3: Music settings");
    default:
        if (video)
            return perPhoto ? QStringLiteral(" Step 4: Output settings") : QStringLiteral(" Step 3: Output settings");
        return perPhoto ? QStringLiteral(" Step 5: Output settings") : QStringLiteral(" Step 4: Output settings");
    }
}

// Shows one page and the buttons that go with it. The step must be from 0 to 4, as it is used
// directly as an index into pages.
void TForm8::ShowStep(int step)
{
    // Remembers the page for Next and Previous, which work out their target from it.
    Panel1Tag = step;
    Panel1->setText(StepCaption(step, Rb3->isChecked(), Tag == 2));
    // The last step has three possible pages, chosen by the kind of output. The hiding loop below
    // runs over all seven panels, so an output page of another kind cannot remain in sight.
    QWidget* output = Tag == 1 ? Panel9 : Tag == 2 ? Panel10 : Panel8;
    QWidget* const pages[] = {Panel2, Panel3, Panel5, Panel7, output};
    // The other pages are hidden before this one shows: two pages in sight
    // at once would need the room of both, and the window would grow.
    for (QWidget* page : {Panel2, Panel3, Panel5, Panel7, Panel8, Panel9, Panel10})
        if (page != pages[step])
            page->hide();
    pages[step]->show();
    BitBtn3->setVisible(step > 0);
    BitBtn4->setVisible(step < 4);
    BitBtn5->setVisible(step == 4 && Tag != 2);
    BitBtn9->setVisible(step == 4 && Tag == 2);
    // The question is whether the page itself is hidden. isVisible would be false as long as the
    // window is not shown, which is the case when FormCreate calls this method.
    StaticText1->setVisible(!Panel10->isHidden());
    // The two boxes are put away at each change of page. Cb2 still serves EffectOfText as its
    // table of names while it is hidden.
    Cb2->setVisible(false);
    Cb4->setVisible(false);
    // The output page of each kind shows in the same place as the others.
    WizardPageShown({Panel2, Panel3, Panel5, Panel7, Panel8, Panel9, Panel10}, pages[step],
                    step < 4 ? BitBtn4 : Tag == 2 ? BitBtn9 : BitBtn5);
}

// Walks forward and leaves out pages that do not apply. An EXE with random effects goes 0, 2, 3,
// 4; a video with effects per photo goes 0, 1, 2, 4.
void TForm8::BitBtn4Click()
{
    HideBalloonTip();
    int next = Panel1Tag;
    switch (Panel1Tag) {
    case 0: next = Rb3->isChecked() ? 1 : 2; break;
    case 1: next = 2; break;
    case 2: next = Tag == 2 ? 4 : 3; break;
    case 3: next = 4; break;
    default: return;
    }
    ShowStep(next);
    // Draws the eye to the lyrics button when the music page opens.
    if (next == 3)
        FlashControl(Button2, false);
    // Only for an EXE: of the two screen modes, the one not chosen is flashed, to show that there
    // is a choice.
    if (next == 4 && Tag == 0)
        FlashControl(Rb4->isChecked() ? static_cast<QWidget*>(Rb5) : Rb4, false);
}

// The exact reverse of BitBtn4Click, with the same two tests on Rb3 and Tag. A change to the order
// of pages must be made in both, or Previous would lead to a page that Next had left out.
void TForm8::BitBtn3Click()
{
    int previous = Panel1Tag;
    switch (Panel1Tag) {
    case 4: previous = Tag == 2 ? 2 : 3; break;
    case 3: previous = 2; break;
    case 2: previous = Rb3->isChecked() ? 1 : 0; break;
    case 1: previous = 0; break;
    default: return;
    }
    ShowStep(previous);
}

void TForm8::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. They are passed over so that FormShow does not reset the user's choices.
    if (!event->spontaneous()) {
        FormShow();
        // Taken once, at the first showing, and after FormShow, so the boxes that FormShow sets
        // belong to the opening state and do not count as changes by the user.
        if (OpenedSettings.isEmpty())
            OpenedSettings = StoredSettingsState();
    }
}

void TForm8::FormShow()
{
    Ck5->setChecked(Ck8->isChecked());
    // Takes the value just given to Ck5, so it must follow the line above: names and shooting time
    // both end up with the state of the description box.
    Ck7->setChecked(Ck5->isChecked());
    // The wizard opens with the background picture switched off, whatever the registry said; the
    // file name in Edit1 stays.
    Ck1->setChecked(false);
    Cb10->setCurrentIndex(0);
}

void TForm8::done(int result)
{
    // Cleaning up comes before the base class hides the dialog, so the preview and the music are
    // told to stop while the wizard is still open.
    FormClose();
    QDialog::done(result);
}

void TForm8::FormClose()
{
    // Ends a running effect preview, whose loop looks at this flag after each step.
    closing = true;
    RestoreMaxVideoSize();
    HideBalloonTip();
    StopListening();
}

// Only watches: the event is passed on to the base class, so the press still does its normal work
// after the tip is gone.
bool TForm8::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        HideBalloonTip();
    return QDialog::eventFilter(watched, event);
}

// ---- Opening and closing clips -----------------------------------------------

void TForm8::EditClips(TPTDHRcd& clips, QCheckBox* box, bool closingClips)
{
    // The picker works on its own rows. The caller's list is read before it runs and replaced
    // after OK, so Cancel leaves the list as it was.
    TForm34 picker(this);
    if (closingClips) {
        picker.setWindowTitle(QStringLiteral("End animation"));
    } else if (Tag == 2) {
        // A video draws pictures, GIFs and the videos the frame reader plays;
        // it cannot draw a Flash movie.
        picker.Filter = QStringLiteral("All supported formats|*.bmp;*.jpg;*.jpeg;*.gif;") + VideoClipPatterns();
        picker.Label1->setText(QStringLiteral("Avi 视频的片头动画支持 Bmp、jpg 格式静态图，Gif 动画，Avi 视频。"));
    }
    picker.SetClips(clips);
    // With no picker function set, the call ends as if the user had cancelled.
    if (!ShowClipPicker || !ShowClipPicker(picker))
        return;
    clips = picker.Clips();
    // The list can also be opened with the button beside an unchecked box; after OK the clips are
    // to be used, so the box is checked here.
    box->setChecked(true);
}

void TForm8::Button13Click()
{
    HideBalloonTip();
    EditClips(StartClips, CheckBox4, false);
}

void TForm8::Button14Click()
{
    // The last argument only changes the picker's title; the closing clips keep the full default
    // filter.
    EditClips(EndClips, CheckBox5, true);
}

void TForm8::CheckBox4Click()
{
    // Only the user's click reaches here: checking the box opens the list.
    if (CheckBox4->isChecked())
        Button13Click();
}

void TForm8::CheckBox5Click()
{
    if (CheckBox5->isChecked())
        Button14Click();
}
