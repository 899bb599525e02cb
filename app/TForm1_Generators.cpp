// The main window's slideshow commands: the slideshow program, the screensaver
// and the slideshow video, each opening the slideshow wizard in its mode with
// the album's saved settings.
#include "app/TForm1.h"

#include "album/BalloonTip.h"
#include "platform/MessageBox.h"
#include "slideshow/TForm17.h"
#include "slideshow/TForm19.h"
#include "slideshow/TForm25.h"
#include "slideshow/TForm8.h"
#include "platform/WizardControls.h"

#include <QListWidget>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// Builds the tool buttons, drop-down menus and menu items for the slideshow, book-style album, web
// album and game commands, and opens the form behind each. A tool button drops its menu, or for
// the web album opens the form directly; an item checks the photo count, fills a new form from the
// album header or the photo list, and runs it modally. BuildGeneratorCommands creates the menus
// that the other build methods extend, so it calls those at its end. The three slideshow commands
// share one form, told apart by its Tag.
const char* const TwoPhotosText = "To build the album, you must add at least two photos in the photo list.";
const char* const WebTwoPhotosText = "要生成网页相册，必须在相片列表中添加至少两幅相片。";
const char* const GamePhotosText = "You must add at least two photos in the photo list.";

} // namespace

void TForm1::BuildGeneratorCommands()
{
    // Buttons are appended to the tool bar, so the order of the calls below is the order on
    // screen.
    auto addButton = [this](const QString& name, const QString& caption) {
        auto* button = new QToolButton(ToolBar1);
        button->setObjectName(name);
        button->setText(caption);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        ToolBar1->addWidget(button);
        return button;
    };
    // These menus belong to the window but hang on no menu bar; DropGeneratorMenu pops them up
    // under a tool button.
    auto addMenu = [this](const QString& name) {
        auto* menu = new QMenu(this);
        menu->setObjectName(name);
        return menu;
    };
    auto addAction = [](QMenu* menu, const QString& name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };

    ToolBar1->addSeparator();
    ToolButton16 = addButton(QStringLiteral("ToolButton16"), QStringLiteral("EXE"));
    ToolButton14 = addButton(QStringLiteral("ToolButton14"), QStringLiteral("Screensaver"));
    ToolButton15 = addButton(QStringLiteral("ToolButton15"), QStringLiteral("Video"));
    PopupMenu3 = addMenu(QStringLiteral("PopupMenu3"));
    PopupMenu8 = addMenu(QStringLiteral("PopupMenu8"));
    PopupMenu5 = addMenu(QStringLiteral("PopupMenu5"));
    EXE2 = addAction(PopupMenu3, QStringLiteral("EXE2"), QStringLiteral("Slideshow EXE..."));
    N73 = addAction(PopupMenu8, QStringLiteral("N73"), QStringLiteral("Slideshow screensaver..."));
    EXE5 = addAction(PopupMenu5, QStringLiteral("EXE5"), QStringLiteral("Slideshow video..."));

    Generate1 = menuBar()->addMenu(QStringLiteral("&Generate"));
    Generate1->setObjectName(QStringLiteral("Generate1"));
    EXE7 = addAction(Generate1, QStringLiteral("EXE7"), QStringLiteral("Slideshow EXE..."));
    N88 = addAction(Generate1, QStringLiteral("N88"), QStringLiteral("Slideshow screensaver..."));
    N78 = addAction(Generate1, QStringLiteral("N78"), QStringLiteral("Slideshow video..."));

    // ToolButton16 has a handler of its own that just drops the menu. The next two buttons share a
    // handler with their menu items and pass themselves as sender, so that the handler can tell a
    // button press from a chosen item.
    connect(ToolButton16, &QToolButton::clicked, this, &TForm1::ToolButton16Click);
    connect(ToolButton14, &QToolButton::clicked, this, [this] { ToolButton14Click(ToolButton14); });
    connect(ToolButton15, &QToolButton::clicked, this, [this] { ToolButton15Click(ToolButton15); });
    // The photo list's menu starts the same generators.
    Generate2 = addMenu(QStringLiteral("Generate2"));
    // A menu made by addMenu has no title yet, unlike Generate1, which got its title from the menu
    // bar.
    Generate2->setTitle(QStringLiteral("&Generate"));
    EXE10 = addAction(Generate2, QStringLiteral("EXE10"), QStringLiteral("Slideshow EXE..."));
    EXE12 = addAction(Generate2, QStringLiteral("EXE12"), QStringLiteral("Slideshow screensaver..."));
    N80 = addAction(Generate2, QStringLiteral("N80"), QStringLiteral("Slideshow video..."));

    EXE3 = addAction(PopupMenu3, QStringLiteral("EXE3"), QStringLiteral("Book-style album EXE..."));
    EXE8 = addAction(Generate1, QStringLiteral("EXE8"), QStringLiteral("Book-style album EXE..."));
    EXE11 = addAction(Generate2, QStringLiteral("EXE11"), QStringLiteral("Book-style album EXE..."));
    // The action is captured by value because the loop variable is gone by the time the item is
    // triggered.
    for (QAction* a : {EXE3, EXE8, EXE11})
        connect(a, &QAction::triggered, this, [this, a] { EXE3Click(a); });
    ToolButton21 = addButton(QStringLiteral("ToolButton21"), QStringLiteral("Web album"));
    N50 = addAction(Generate1, QStringLiteral("N50"), QStringLiteral("Web album..."));
    N62 = addAction(Generate2, QStringLiteral("N62"), QStringLiteral("Web album..."));
    connect(ToolButton21, &QToolButton::clicked, this, &TForm1::ToolButton21Click);
    for (QAction* a : {N50, N62})
        connect(a, &QAction::triggered, this, &TForm1::ToolButton21Click);
    ToolButton22 = addButton(QStringLiteral("ToolButton22"), QStringLiteral("Games"));
    PopupMenu4 = addMenu(QStringLiteral("PopupMenu4"));
    N44 = addAction(PopupMenu4, QStringLiteral("N44"), QStringLiteral("Jigsaw puzzle..."));
    N52 = addAction(Generate1, QStringLiteral("N52"), QStringLiteral("Jigsaw puzzle..."));
    N65 = addAction(Generate2, QStringLiteral("N65"), QStringLiteral("Jigsaw puzzle..."));
    // Sets the save command apart from the generators listed above it. Items that the build
    // methods below add to Generate1 come after it.
    Generate1->addSeparator();
    N54 = addAction(Generate1, QStringLiteral("N54"), QStringLiteral("Save album data"));
    connect(ToolButton22, &QToolButton::clicked, this, &TForm1::ToolButton22Click);
    for (QAction* a : {N44, N52, N65})
        connect(a, &QAction::triggered, this, [this, a] { N44Click(a); });
    connect(N54, &QAction::triggered, this, &TForm1::N54Click);

    for (QAction* a : {EXE2, EXE7, EXE10})
        connect(a, &QAction::triggered, this, [this, a] { EXE2Click(a); });
    for (QAction* a : {N73, N88, EXE12})
        connect(a, &QAction::triggered, this, [this, a] { ToolButton14Click(a); });
    for (QAction* a : {EXE5, N78, N80})
        connect(a, &QAction::triggered, this, [this, a] { ToolButton15Click(a); });
    // The order matters: BuildPanZoomCommands adds to Generate1, Generate2 and PopupMenu4 and
    // creates PopupMenu9, and BuildFlashCommands then adds to PopupMenu9 and places its button by
    // ToolButton16.
    BuildEnhancedCommands();
    BuildPanZoomCommands();
    BuildFlashCommands();
}

// Shows the message itself when it returns false, so callers simply return. The pan-and-zoom and
// template commands use it too.
bool TForm1::HasTwoPhotosForGenerators()
{
    if (LV2->count() >= 2)
        return true;
    ShowMessage(this, QString::fromUtf8(TwoPhotosText), MsgIcon::Error);
    return false;
}

// Opens the menu at the button's lower left corner: for a button 40 pixels high, the point (0, 40)
// is turned into screen coordinates. popup returns at once, and a chosen item arrives later
// through its own signal.
void TForm1::DropGeneratorMenu(QToolButton* button, QMenu* menu)
{
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TForm1::ToolButton16Click()
{
    HideBalloonTip();
    if (HasTwoPhotosForGenerators())
        DropGeneratorMenu(ToolButton16, PopupMenu3);
}

// The slideshow form runs with Tag 0 for the program, 1 for the screensaver and 2 for the video.
// The Tag is set before the settings are read, here and in the two commands below.
void TForm1::EXE2Click(QObject*)
{
    HideBalloonTip();
    if (!HasTwoPhotosForGenerators())
        return;
    auto form = std::make_unique<TForm8>(this);
    form->Tag = 0;
    form->ReadAlbumSettings(true);
    form->exec();
}

void TForm1::ToolButton14Click(QObject* sender)
{
    HideBalloonTip();
    if (!HasTwoPhotosForGenerators())
        return;
    // Just the tool button itself gets the menu. Any other sender, such as a menu item or the null
    // passed by the template chooser, goes on to the wizard.
    if (sender == ToolButton14) {
        DropGeneratorMenu(ToolButton14, PopupMenu8);
        return;
    }
    auto form = std::make_unique<TForm8>(this);
    form->setWindowTitle(QStringLiteral("Make Screensaver"));
    form->Tag = 1;
    form->ReadAlbumSettings(false);
    // Read after the album settings, so where both set the same control, the screensaver's value
    // stays.
    form->ReadScreensaverSettings();
    form->exec();
}

void TForm1::ToolButton15Click(QObject* sender)
{
    HideBalloonTip();
    if (!HasTwoPhotosForGenerators())
        return;
    // The same split as in ToolButton14Click: the button drops its menu, other senders open the
    // wizard.
    if (sender == ToolButton15) {
        DropGeneratorMenu(ToolButton15, PopupMenu5);
        return;
    }
    auto form = std::make_unique<TForm8>(this);
    form->setWindowTitle(QStringLiteral("Generating video"));
    form->Tag = 2;
    form->ReadAlbumSettings(false);
    // Applied after the album settings, so where both set the same control, the video default
    // stays.
    form->ApplyVideoDefaults();
    form->exec();
}

// The games' counterpart of HasTwoPhotosForGenerators, shared by the jigsaw and the
// spot-the-difference commands. It shows the message itself, so callers just return on false.
bool TForm1::HasPhotosForGames()
{
    if (LV2->count() >= 1)
        return true;
    ShowMessage(this, QString::fromUtf8(GamePhotosText), MsgIcon::Error);
    return false;
}

void TForm1::ToolButton22Click()
{
    HideBalloonTip();
    if (HasPhotosForGames())
        DropGeneratorMenu(ToolButton22, PopupMenu4);
}

void TForm1::N44Click(QObject*)
{
    HideBalloonTip();
    if (!HasPhotosForGames())
        return;
    auto form = std::make_unique<TForm25>(this);
    QStringList captions;
    QList<QImage> thumbnails;
    // Fills two lists that run in step, one entry per photo row; FillLevels takes both together.
    PhotoListRows(captions, thumbnails);
    form->FillLevels(captions, thumbnails);
    form->exec();
}

// Appends to both lists without clearing them, so callers pass empty ones. The lists stay equally
// long even when ImageList2 is shorter than the photo list: with 5 rows and 3 icons, the last 2
// thumbnails are null images.
void TForm1::PhotoListRows(QStringList& captions, QList<QImage>& thumbnails) const
{
    for (int i = 0; i < LV2->count(); ++i) {
        captions.append(LV2->item(i)->text());
        thumbnails.append(i < ImageList2.size() ? ImageList2[i].pixmap(QSize(96, 96)).toImage() : QImage());
    }
}

void TForm1::N54Click()
{
    SaveCommand();
}

void TForm1::ToolButton21Click()
{
    HideBalloonTip();
    // Has its own check because the message is about the web album; the limit is two photos, as
    // for the other generators.
    if (LV2->count() < 2) {
        ShowMessage(this, QString::fromUtf8(WebTwoPhotosText), MsgIcon::Error);
        return;
    }
    auto form = std::make_unique<TForm19>(this);
    // Uses the same fallback as PhotoListRows: a row without an icon is added with a null image,
    // so that no photo is left out.
    for (int i = 0; i < LV2->count(); ++i)
        form->AddPhotoRow(LV2->item(i)->text(),
                          i < ImageList2.size() ? ImageList2[i].pixmap(QSize(96, 96)).toImage() : QImage());
    // Makes the first photo current. The count is checked first, as topLevelItem(0) is null on an
    // empty tree.
    if (form->LV2->topLevelItemCount() > 0)
        form->LV2->setCurrentItem(form->LV2->topLevelItem(0));
    form->exec();
}

// Copies the album's saved settings into a new book-style form before it runs. The copying goes
// one way: nothing is written back to AlbumHeader here after the form closes.
void TForm1::EXE3Click(QObject*)
{
    HideBalloonTip();
    if (!HasTwoPhotosForGenerators())
        return;
    auto form = std::make_unique<TForm17>(this);
    const TAlbumHeader& h = AlbumHeader;
    form->CorBox->SetSelected(clBackground);
    form->Ck5->setChecked(h.ShowPhotoNames);
    form->Ck6->setChecked(h.ShowPhotographers);
    form->Ck7->setChecked(h.ShowShootTimes);
    form->Ck8->setChecked(h.ShowDescriptions);
    form->Ck18->setChecked(h.PlayPhotoSounds);
    // The photo-text font but its colour.
    form->PhotoFont.Size = h.TextFontSize;
    form->PhotoFont.Name = h.TextFontName.Get();
    form->PhotoFont.Bold = h.TextFontBold;
    form->PhotoFont.Italic = h.TextFontItalic;
    form->PhotoFont.Underline = h.TextFontUnderline;
    form->PhotoFont.StrikeOut = h.TextFontStrikeOut;
    form->Ck2->setChecked(h.RandomMusicOrder);
    form->Edit3->setText(h.Title.Get());
    form->Edit6->setText(h.Photographer.Get());
    form->Ck25->setChecked(h.AllowExeOutput);
    form->exec();
}
