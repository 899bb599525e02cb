#include "album/TForm97.h"

#include "album/Settings.h"
#include "album/kdStatusBar.h"
#include "platform/Folders.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWindow>

namespace {
const QString kAppSection = QStringLiteral("Application");
const QString kShowAtStart = QStringLiteral("ShowQickHelpNew");
} // namespace

// A window of its own (tied to the main window, the window manager would
// minimise the main window and its wizard with it), kept above the others
// while the user works in the main window; see FollowActiveWindow.
TForm97::TForm97(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form97"));
    setWindowTitle(QStringLiteral("Tutorial"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 520);

    Web = new QTextBrowser(this);
    Web->setObjectName(QStringLiteral("Web"));
    // Every link passes through WebBeforeNavigate2 first.
    Web->setOpenLinks(false);

    kdStatusBar1 = new TkdStatusBar(this);
    kdStatusBar1->setObjectName(QStringLiteral("kdStatusBar1"));
    kdStatusBar1->AddPanel(200);
    kdStatusBar1->AddPanel(50);
    Ck1 = new QCheckBox(QStringLiteral("Show at startup"), kdStatusBar1);
    Ck1->setObjectName(QStringLiteral("Ck1"));
    Pb = new QProgressBar(kdStatusBar1);
    Pb->setObjectName(QStringLiteral("Pb"));
    Pb->hide();
    auto* row = new QHBoxLayout(kdStatusBar1);
    row->setContentsMargins(204, 0, 2, 0);
    row->addWidget(Ck1);
    row->addWidget(Pb, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Web, 1);
    layout->addWidget(kdStatusBar1);

    Ck1->setChecked(ReadRegInt(kAppSection, kShowAtStart, 1) != 0);

    connect(Web, &QTextBrowser::anchorClicked, this, &TForm97::WebBeforeNavigate2);
    connect(Web, &QTextBrowser::sourceChanged, this, &TForm97::WebTitleChange);
    connect(Web, &QTextBrowser::highlighted, this, &TForm97::WebStatusTextChange);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &TForm97::FollowActiveWindow);
}

void TForm97::FollowActiveWindow(QWindow* active)
{
    // Another program's window, or a menu or tip of this one: the tutorial
    // keeps its place.
    if (!active || active->type() == Qt::Popup || active->type() == Qt::ToolTip)
        return;
    const bool aboveAll = active == windowHandle() || (MainWindow && active == MainWindow->windowHandle());
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == aboveAll)
        return;
    // Only the stacking changes: the window is not made again, so it is
    // neither hidden nor shown nor moved.
    overrideWindowFlags(windowFlags() ^ Qt::WindowStaysOnTopHint);
    if (QWindow* own = windowHandle())
        own->setFlag(Qt::WindowStaysOnTopHint, aboveAll);
}

QUrl TForm97::BuiltInPage()
{
    return QUrl(QStringLiteral("qrc:/HELP/INDEX.HTML"));
}

QUrl TForm97::HomePage()
{
    const QString local = ProgramFolder() + QStringLiteral("quickhelp/index.html");
    if (QFileInfo(local).isFile())
        return QUrl::fromLocalFile(local);
    return BuiltInPage();
}

void TForm97::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!shownOnce) {
        shownOnce = true;
        Web->setSource(HomePage());
    }
}

void TForm97::closeEvent(QCloseEvent* event)
{
    WriteRegInt(kAppSection, kShowAtStart, Ck1->isChecked() ? 1 : 0);
    QWidget::closeEvent(event);
}

void TForm97::StepAside()
{
    // Only the state changes: a hidden window is not shown, and the active
    // window stays the one it is.
    if (isVisible())
        setWindowState(windowState() | Qt::WindowMinimized);
}

void TForm97::WebTitleChange()
{
    const QString title = Web->documentTitle();
    if (!title.isEmpty())
        setWindowTitle(title);
}

void TForm97::WebStatusTextChange(const QUrl& url)
{
    kdStatusBar1->SetPanelText(0, url.toString());
}

void TForm97::WebBeforeNavigate2(const QUrl& url)
{
    const QString address = url.toString();
    static const QString scheme = QStringLiteral("qzalbum:");
    if (address.left(scheme.size()).toLower() == scheme) {
        const QString command = address.mid(scheme.size()).toLower();
        if (command == QLatin1String("minquickhelpwindow")) {
            showMinimized();
            if (RestoreMainWindow)
                RestoreMainWindow();
        } else if (command == QLatin1String("showhelpfile")) {
            if (ShowHelpFile)
                ShowHelpFile();
        }
        return;
    }
    // Pages of the quick help itself stay in this window; the rest of the web
    // opens in the user's own programs.
    const QUrl target = Web->source().resolved(url);
    const QString targetScheme = target.scheme().toLower();
    if (targetScheme == QLatin1String("qrc") || targetScheme == QLatin1String("file") || targetScheme.isEmpty())
        Web->setSource(target);
    else
        QDesktopServices::openUrl(target);
}
