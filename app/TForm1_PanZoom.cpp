// The main window's pan-and-zoom video command.
#include "app/TForm1.h"

#include "app/BalloonTip.h"
#include "slideshow/TForm26.h"

#include <QAction>
#include <QMenu>

#include <memory>

void TForm1::BuildPanZoomCommands()
{
    N47 = Generate1->addAction(QString::fromUtf8("移动及缩放式视频..."));
    N47->setObjectName(QStringLiteral("N47"));
    // Kept out of sight like the other hidden commands; it can still be triggered.
    N47->setVisible(false);
    connect(N47, &QAction::triggered, this, &TForm1::N47Click);
}

void TForm1::N47Click()
{
    HideBalloonTip();
    if (!HasTwoPhotosForGenerators())
        return;
    auto form = std::make_unique<TForm26>(this);
    form->exec();
}
