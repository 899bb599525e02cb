// The built program on a virtual display under a window manager, as a new user
// starts it: with a fresh home the tutorial opens over the main window, and
// closing the main window through the window manager ends the program.
#include "album/Settings.h"
#include "album/TForm97.h"
#include "app/TForm1.h"
#include "tests/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QMenuBar>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The windows the window manager lists: "id title" lines.
QStringList ManagedWindows()
{
    QByteArray out;
    if (RunProgram(QStringLiteral("wmctrl"), {QStringLiteral("-l")}, &out) != 0)
        return {};
    QStringList windows;
    for (const QByteArray& line : out.split('\n')) {
        // "0x01200003  0 host Title with spaces"
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 4)
            windows << QString::fromUtf8(fields[0]) + QLatin1Char(' ') +
                           QString::fromUtf8(fields.mid(3).join(' '));
    }
    return windows;
}

// The id of the managed window whose title holds text; "" when there is none.
QString WindowWithTitle(const QString& text)
{
    for (const QString& window : ManagedWindows())
        if (window.section(QLatin1Char(' '), 1).contains(text))
            return window.section(QLatin1Char(' '), 0, 0);
    return QString();
}

// The managed windows from the bottom of the stack to its top.
QList<qulonglong> Stacking()
{
    QByteArray out;
    if (RunProgram(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}, &out) != 0)
        return {};
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x1200003, 0x1400003"
    QList<qulonglong> ids;
    const qsizetype hash = out.indexOf('#');
    if (hash < 0)
        return ids;
    for (const QByteArray& id : out.mid(hash + 1).split(',')) {
        bool ok = false;
        const qulonglong value = id.trimmed().toULongLong(&ok, 16);
        if (ok)
            ids << value;
    }
    return ids;
}

// True when window upper stands above window lower.
bool Above(const QString& upper, const QString& lower)
{
    const QList<qulonglong> stack = Stacking();
    const qsizetype u = stack.indexOf(upper.toULongLong(nullptr, 16));
    const qsizetype l = stack.indexOf(lower.toULongLong(nullptr, 16));
    return u >= 0 && l >= 0 && u > l;
}

// The window's _NET_WM_STATE atoms, as xprop prints them.
QString WindowStates(const QString& window)
{
    QByteArray out;
    RunProgram(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")}, &out);
    return QString::fromUtf8(out);
}

// What the tests wait for happens in programs they start (the window
// manager, qzalbum): it may take long on a busy machine.
bool WaitFor(const std::function<bool()>& done)
{
    return WaitUntil(done, ProgramWaitLimitMs);
}

class ProgramWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A window manager of its own on this display: it answers the close
        // requests of wmctrl as it answers the title bar's close button.
        wm.setProcessChannelMode(QProcess::MergedChannels);
        wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(wm.waitForStarted(ProgramWaitLimitMs));
        ASSERT_TRUE(WaitFor([] { return RunProgram(QStringLiteral("wmctrl"), {QStringLiteral("-m")}) == 0; }))
            << "the window manager did not start";
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
        wm.kill();
        wm.waitForFinished();
    }

    // Starts qzalbum with a home of its own, as on a machine it never ran on.
    void StartProgram()
    {
        const QString home = MakeTestDir(QStringLiteral("home"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        for (const char* sub : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(sub), home + QLatin1Char('/') + QString::fromLatin1(sub).toLower());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qzalbum"), {});
        ASSERT_TRUE(program.waitForStarted(ProgramWaitLimitMs));
    }

    QProcess wm;
    QProcess program;
};

TEST_F(ProgramWindow, ClosingTheMainWindowEndsTheProgramWithItsTutorialOpen)
{
    StartProgram();
    QString main;
    ASSERT_TRUE(WaitFor([&] {
        main = WindowWithTitle(QStringLiteral("Quorvel Photo Album"));
        return !main.isEmpty() && !WindowWithTitle(QStringLiteral("Tutorial")).isEmpty();
    })) << "the main window and the tutorial should show: " << ManagedWindows().join(" | ").toStdString();

    // The title bar's close button: the window manager asks the window to close.
    ASSERT_EQ(RunProgram(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), main}), 0);

    const bool ended = WaitFor([&] { return program.state() == QProcess::NotRunning || program.waitForFinished(100); });
    EXPECT_TRUE(ended) << "still open: " << ManagedWindows().join(" | ").toStdString();
    if (ended) {
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
    }
    EXPECT_TRUE(WindowWithTitle(QStringLiteral("Tutorial")).isEmpty());
}

// The window's frame on the screen: x, y, width and height, as the window
// manager placed it.
QRect WindowGeometry(const QString& window)
{
    QByteArray out;
    if (RunProgram(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}, &out) != 0)
        return {};
    auto field = [&](const char* name) {
        const qsizetype at = out.indexOf(name);
        return at < 0 ? -1 : out.mid(at + qstrlen(name)).split('\n').value(0).trimmed().toInt();
    };
    return QRect(field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"), field("Height:"));
}

// On a first start the tutorial opens over the main window and stays above
// it while the user works there, yet what the user opens from the main
// window comes up above the tutorial; and the tutorial's own link puts it
// away, leaving the main window in sight.
TEST_F(ProgramWindow, TheTutorialStaysAboveTheMainWindowAndWhatTheUserOpensComesUpAboveIt)
{
    for (const char* tool : {"xdotool", "xprop", "xwininfo"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    StartProgram();
    QString main, tutorial;
    ASSERT_TRUE(WaitFor([&] {
        main = WindowWithTitle(QStringLiteral("Quorvel Photo Album"));
        tutorial = WindowWithTitle(QStringLiteral("Tutorial"));
        return !main.isEmpty() && !tutorial.isEmpty();
    })) << ManagedWindows().join(" | ").toStdString();
    EXPECT_TRUE(WaitFor([&] { return Above(tutorial, main); })) << "the tutorial should open over the main window";

    // A click into the main window, away from the tutorial: the user works
    // there, the tutorial stays in sight above it.
    const QRect mainArea = WindowGeometry(main);
    const QRect help = WindowGeometry(tutorial);
    ASSERT_FALSE(mainArea.isEmpty());
    const QPoint away(mainArea.left() + 40, mainArea.bottom() - 40);
    ASSERT_FALSE(help.contains(away));
    ASSERT_EQ(RunProgram(QStringLiteral("xdotool"),
                         {QStringLiteral("mousemove"), QString::number(away.x()), QString::number(away.y()),
                          QStringLiteral("click"), QStringLiteral("1")}),
              0);
    auto mainIsActive = [&] {
        QByteArray out;
        RunProgram(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, &out);
        return out.trimmed().toULongLong() == main.toULongLong(nullptr, 16);
    };
    ASSERT_TRUE(WaitFor(mainIsActive)) << "the click did not reach the main window";
    EXPECT_TRUE(WaitFor([&] { return Above(tutorial, main); })) << "a click into the main window hid the tutorial";

    // Edit -> Add new photo... from the keyboard, in the main window: its
    // dialog comes up above the tutorial, every time.
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        ASSERT_EQ(RunProgram(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), main}), 0);
        ASSERT_EQ(RunProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+e"), QStringLiteral("Return")}), 0);
        QString add;
        ASSERT_TRUE(WaitFor([&] {
            add = WindowWithTitle(QStringLiteral("Hold down the Ctrl or Shift key"));
            return !add.isEmpty();
        })) << ManagedWindows().join(" | ").toStdString();
        EXPECT_TRUE(WaitFor([&] { return Above(add, tutorial); })) << "the photo dialog opened under the tutorial";
        ASSERT_EQ(RunProgram(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), add}), 0);
        ASSERT_TRUE(WaitFor([&] { return WindowWithTitle(QStringLiteral("Hold down the Ctrl or Shift key")).isEmpty(); }));
        // Back in the main window, the tutorial is above it again.
        ASSERT_TRUE(WaitFor(mainIsActive));
        EXPECT_TRUE(WaitFor([&] { return Above(tutorial, main); })) << "the tutorial stayed under the main window";
    }

    // "Minimise this window and start working": the page's second link,
    // reached with Tab as a keyboard user does.
    ASSERT_EQ(RunProgram(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), tutorial}), 0);
    ASSERT_EQ(RunProgram(QStringLiteral("xdotool"),
                         {QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Return")}),
              0);
    EXPECT_TRUE(WaitFor([&] { return WindowStates(tutorial).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")); }))
        << WindowStates(tutorial).toStdString();
    EXPECT_FALSE(WindowStates(main).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")));
    EXPECT_TRUE(WaitFor(mainIsActive)) << "the link should leave the user in the main window";
}

// The main window as it opens on a first start, in this process, under the
// window manager: the tutorial opens where it covers none of the commands
// its steps name (the menus, the tool bar with its "Add" button), on the
// screen, at the right of the main window as it stands maximised. That holds
// however early the main window is first drawn: here it is not even made
// active (activating it maximises it), so its first frame is all there is to
// place the tutorial against.
TEST_F(ProgramWindow, TheTutorialOpensClearOfTheMenusAndToolBarItExplains)
{
    WriteRegInt(QStringLiteral("Application"), QStringLiteral("ShowQickHelpNew"), 1);
    TForm1 window(QStringList{QStringLiteral("qzalbum")});
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.show();
    ASSERT_TRUE(WaitFor([&] { return window.Form97() && window.Form97()->isVisible(); }));
    TForm97* tutorial = window.Form97();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tutorial, ProgramWaitLimitMs));
    // Placed by the window manager, in its frame.
    ASSERT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return window.isMaximized() && tutorial->frameGeometry() != tutorial->geometry();
    }));
    auto onScreen = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    const QRect help = tutorial->frameGeometry();
    const QRect screen = tutorial->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(help)) << "the tutorial reaches off the screen";
    EXPECT_FALSE(help.intersects(onScreen(window.menuBar())))
        << "the tutorial covers the menus";
    EXPECT_FALSE(help.intersects(onScreen(window.ToolBar1)))
        << "the tutorial covers the tool bar";
    EXPECT_TRUE(window.ToolButton4->isVisible()) << "the \"Add\" button its first step names";
    // At the main window's right, not over the photo list in the middle.
    EXPECT_GE(help.right(), screen.right() - 64) << "the tutorial opened at " << help.x() << "," << help.y();
}

} // namespace
