// The scene combination dialog on a virtual X server, read back from the
// screen: its "Add Scene" tip is drawn as a balloon only (the window round it
// shows through, no dark box), beside the button and not over it.
#include "album/BalloonTip.h"
#include "album/Settings.h"
#include "sceneforms/TForm74.h"
#include "tests/TestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(SceneDialogWindow, TheAddSceneTipIsABalloonBesideTheButton)
{
    WriteRegInt(QStringLiteral("ToolTips"), QStringLiteral("ShowAboutAddScene"), 0);
    TForm74 form;
    form.resize(600, 420);
    form.move(0, 0);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, WaitLimitMs));
    HideBalloonTip();
    QScreen* screen = QGuiApplication::primaryScreen();
    // The screen without a tip, once the dialog has drawn itself.
    QImage before;
    ASSERT_TRUE(WaitUntil(
        [&] {
            before = screen->grabWindow(0).toImage();
            const QPoint button = form.Button1->mapToGlobal(form.Button1->rect().center());
            return qGray(before.pixel(button)) > 100;
        }));
    ForgetLastBalloonControl();
    form.ShowInfo(false);
    QWidget* tip = CurrentBalloonTip();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tip, WaitLimitMs));

    const QRect balloon = tip->geometry();
    const QRgb balloonColour = qRgb(0xFF, 0xFF, 0xE1);
    // The balloon's body, away from its text and icon.
    const QPoint body(balloon.right() - 6, balloon.center().y());
    QImage shot;
    ASSERT_TRUE(WaitUntil(
        [&] {
            shot = screen->grabWindow(0).toImage();
            return shot.pixel(body) == balloonColour;
        }))
        << "the balloon shows on the screen";
    // The corners of the tip's window lie outside the balloon: what shows
    // there is the screen under it, as it was before, not a dark box.
    for (const QPoint corner : {balloon.topLeft(), balloon.topRight(), balloon.bottomLeft(), balloon.bottomRight()})
        EXPECT_EQ(shot.pixel(corner), before.pixel(corner)) << corner.x() << "," << corner.y();
    // The button keeps its own look where the user clicks it.
    const QPoint button = form.Button1->mapToGlobal(form.Button1->rect().center());
    EXPECT_FALSE(balloon.contains(button));
    EXPECT_NE(shot.pixel(button), balloonColour);
    HideBalloonTip();
}

} // namespace
