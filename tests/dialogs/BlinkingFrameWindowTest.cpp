// The frame that blinks around a control to point at it, seen on a screen
// without a compositor.

#include "album/BalloonTip.h"
#include "tests/TestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QColor ScreenPixel(const QPoint& global)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixelColor(0, 0);
}

} // namespace

// The blinking frame draws its outline only: the control it points at stays
// visible inside it, rather than becoming a black bar until the blink ends.
TEST(BlinkingFrameWindow, TheControlStaysVisibleInsideTheFrame)
{
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(40, 40, 40, 40);
    auto* button = new QLabel;
    button->setAutoFillBackground(true);
    QPalette yellow = button->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 0));
    button->setPalette(yellow);
    button->setFixedSize(120, 40);
    layout->addWidget(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    FlashControl(button, false);
    StepFlashControl();  // the first blink shows the frame
    ASSERT_TRUE(FlashFrameShown());
    const QPoint topLeft = button->mapToGlobal(QPoint(-2, -2));
    // The frame's outline, two pixels out from the control.
    ASSERT_TRUE(WaitUntil([&] { return ScreenPixel(topLeft) == QColor(Qt::black); })) << "the frame is on the screen";
    const QPoint middle = button->mapToGlobal(QPoint(button->width() / 2, 6));
    EXPECT_EQ(ScreenPixel(middle), QColor(255, 255, 0));
    const QPoint nearEdge = button->mapToGlobal(QPoint(2, button->height() / 2));
    EXPECT_EQ(ScreenPixel(nearEdge), QColor(255, 255, 0));
    while (FlashingControl())
        StepFlashControl();
}
