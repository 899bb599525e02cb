// A preview window: the presentation engine bound to a window target shows a
// photo in a real window (run under a virtual X server with the xcb platform).
#include "tests/gl/GlTestSupport.h"
#include "platform/JpegImage.h"
#include "gl/QtWidgetTarget.h"
#include "gl/qzSlideClass.h"
#include "tests/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(PhotoPreviewWindow, ShowsAPhotoInTheWindow)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QtWidgetTarget widget;
    widget.resize(160, 120);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget, WaitLimitMs));
    QTRY_VERIFY_WITH_TIMEOUT(widget.IsValid(), WaitLimitMs);
    ASSERT_TRUE(widget.IsValid()) << widget.ErrorText.toStdString();

    TqzPlayClock clock;
    clock.Freeze(1000);
    TqzSlideClass engine(&clock);
    ASSERT_TRUE(engine.InitRender(widget)) << engine.ErrorText.toStdString();
    engine.ClearColor = {0, 0, 1};

    Bitmap photo(80, 60, PixelFormat::pf24bit);
    photo.Fill(RgbColor(255, 0, 0));
    JpegImage jpeg;
    ASSERT_TRUE(jpeg.Encode(photo, 95));
    ASSERT_TRUE(engine.PreparePic(jpeg.Bytes()));
    ASSERT_TRUE(engine.PicPrepared());
    ASSERT_TRUE(engine.UploadPic()) << engine.ErrorText.toStdString();
    ASSERT_TRUE(engine.ShowNextPic(0, 0, 1000, 1200, 5000, 5500, 1, 1000, 0, 1));

    clock.Freeze(2000);
    Bitmap frame;
    bool read = false;
    engine.RenderFrame([&] { read = widget.ReadFrameBGR(frame); });
    ASSERT_TRUE(read) << widget.ErrorText.toStdString();
    // The photo in the middle of the 60 x 45 photo area, the clear colour
    // around it.
    EXPECT_TRUE(PixelNear(frame, 80, 60, Red, 8));
    EXPECT_TRUE(PixelNear(frame, 10, 10, Blue, 8));
    QCoreApplication::processEvents();

    // What the window shows is that frame.
    const QImage shown = widget.grabFramebuffer();
    ASSERT_FALSE(shown.isNull());
    const QColor centre = QColor(shown.pixel(80, 60));
    EXPECT_GT(centre.red(), 240);
    EXPECT_LT(centre.blue(), 20);
    EXPECT_GT(QColor(shown.pixel(10, 10)).blue(), 240);

    EXPECT_TRUE(engine.FreeRender());
}
