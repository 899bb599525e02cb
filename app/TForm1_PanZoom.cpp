// The main window's pan-and-zoom video, plain Flash movie and spot-the-difference
// game commands.
#include "app/TForm1.h"

#include "album/BalloonTip.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "slideshow/TForm24.h"
#include "slideshow/TForm26.h"
#include "slideshow/TForm31.h"

#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <memory>

// Adds the pan-and-zoom video, plain Flash movie and spot-the-difference commands and opens their
// forms. Each handler hides the balloon tip, checks that its command can run, and then runs a new
// form modally. The build method needs Generate1, Generate2 and PopupMenu4 to exist, and it
// creates PopupMenu9, to which BuildFlashCommands later adds, so it has to run between the two.
void TForm1::BuildPanZoomCommands()
{
    N47 = Generate1->addAction(QString::fromUtf8("移动及缩放式视频..."));
    N47->setObjectName(QStringLiteral("N47"));
    // Kept out of sight like the other hidden commands; it can still be triggered.
    N47->setVisible(false);
    connect(N47, &QAction::triggered, this, &TForm1::N47Click);

    ToolButton24 = new QToolButton(ToolBar1);
    ToolButton24->setObjectName(QStringLiteral("ToolButton24"));
    ToolButton24->setText(QStringLiteral("Flash"));
    ToolButton24->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->addWidget(ToolButton24);
    PopupMenu9 = new QMenu(this);
    PopupMenu9->setObjectName(QStringLiteral("PopupMenu9"));
    const QString caption = QString::fromUtf8("Flash影片...");
    Flash3 = PopupMenu9->addAction(caption);
    Flash5 = Generate1->addAction(caption);
    Flash7 = Generate2->addAction(caption);
    Flash3->setObjectName(QStringLiteral("Flash3"));
    Flash5->setObjectName(QStringLiteral("Flash5"));
    Flash7->setObjectName(QStringLiteral("Flash7"));
    // The menu drops without a photo check; that check comes in ToolButton24Click, once an item is
    // chosen.
    connect(ToolButton24, &QToolButton::clicked, this, [this] { DropGeneratorMenu(ToolButton24, PopupMenu9); });
    for (QAction* a : {Flash3, Flash5, Flash7})
        connect(a, &QAction::triggered, this, &TForm1::ToolButton24Click);

    const QString spot = QString::fromUtf8("找茬游戏...");
    N43 = PopupMenu4->addAction(spot);
    N53 = Generate1->addAction(spot);
    N66 = Generate2->addAction(spot);
    N43->setObjectName(QStringLiteral("N43"));
    N53->setObjectName(QStringLiteral("N53"));
    N66->setObjectName(QStringLiteral("N66"));
    for (QAction* a : {N43, N53, N66})
        connect(a, &QAction::triggered, this, &TForm1::N43Click);
}

// Goes the same way as the jigsaw command in N44Click: PhotoListRows supplies captions and
// thumbnails in step, and the form builds its levels from them.
void TForm1::N43Click()
{
    HideBalloonTip();
    if (!HasPhotosForGames())
        return;
    auto form = std::make_unique<TForm24>(this);
    QStringList captions;
    QList<QImage> thumbnails;
    PhotoListRows(captions, thumbnails);
    form->FillLevels(captions, thumbnails);
    form->exec();
}

// Checks the photo count itself, since an action that is merely invisible can still be triggered
// from code.
void TForm1::N47Click()
{
    HideBalloonTip();
    if (!HasTwoPhotosForGenerators())
        return;
    auto form = std::make_unique<TForm26>(this);
    form->exec();
}

// Run by the three Flash menu items, not by the button it is named after, which just drops
// PopupMenu9.
void TForm1::ToolButton24Click()
{
    HideBalloonTip();
    if (LV2->count() < 2) {
        ShowMessage(this, QString::fromUtf8("要生成Flash影片，必须在相片列表中添加至少两幅相片。"), MsgIcon::Error);
        return;
    }
    // The movie form needs the plug-in file in the program's folder. It is looked for at each
    // click, so a file put there while the program runs is found without a restart.
    if (!QFileInfo::exists(IncludeTrailingSlash(ProgramFolder()) + QString::fromLatin1(FlashPluginFileName))) {
        ShowMessage(this, QString::fromUtf8("未找到Flash插件，请重新安装完整的《Quorvel Zeviz Udova Vavud》！"),
                    MsgIcon::Error);
        return;
    }
    auto form = std::make_unique<TForm31>(this);
    form->exec();
}
