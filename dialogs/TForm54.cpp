/*
 * Builds a maximized dialog with two icon lists stacked on the left, an image view in the middle
 * and a tree on the right. The constructor does all the work: it creates the named widgets, nests
 * them in splitters and leaves them reachable through the public members.
 */
#include "dialogs/TForm54.h"

#include "album/kdImageView.h"
#include "platform/FormControls.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

TForm54::TForm54(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form54"));
    setWindowTitle(QStringLiteral("装饰相片"));
    ToolBar1 = MakeNamed<QToolBar>(this, QStringLiteral("ToolBar1"));
    auto* left = new QSplitter(Qt::Vertical, this);
    // A widget created with a QSplitter as parent becomes one of its panes, so creation order puts
    // the frames above the masks.
    auto* frames = new QWidget(left);
    auto* framesLayout = new QVBoxLayout(frames);
    framesLayout->addWidget(new QLabel(QStringLiteral("边框"), frames));
    ListView1 = MakeNamed<QListWidget>(frames, QStringLiteral("ListView1"));
    ListView1->setViewMode(QListView::IconMode);
    framesLayout->addWidget(ListView1);
    auto* masks = new QWidget(left);
    auto* masksLayout = new QVBoxLayout(masks);
    masksLayout->addWidget(new QLabel(QStringLiteral("蒙板"), masks));
    ListView2 = MakeNamed<QListWidget>(masks, QStringLiteral("ListView2"));
    ListView2->setViewMode(QListView::IconMode);
    masksLayout->addWidget(ListView2);
    auto* scroll = new QScrollArea(this);
    // Created without a parent because setWidget hands ownership to the scroll area.
    kdImageVcl1 = new TkdImageView(nullptr, QStringLiteral("kdImageVcl1"));
    scroll->setWidget(kdImageVcl1);
    ListView3 = MakeNamed<QTreeWidget>(this, QStringLiteral("ListView3"));
    SetColumns(ListView3, {QStringLiteral("装饰物")});
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(left);
    split->addWidget(scroll);
    split->addWidget(ListView3);
    // Pane 1, the image view, takes the extra width when the window grows.
    split->setStretchFactor(1, 1);
    StatusBar1 = MakeNamed<QStatusBar>(this, QStringLiteral("StatusBar1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ToolBar1);
    layout->addWidget(split, 1);
    layout->addWidget(StatusBar1);
    setWindowState(Qt::WindowMaximized);
}
