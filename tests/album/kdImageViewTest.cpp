/*
 * Gives a view a blue 30 by 20 image and a red 5 by 5 layer, then checks that applying a zoom
 * scales both and resizes the widget only while AutoSize is on.
 */
#include "album/kdImageView.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>

TEST(kdImageView, ShowsTheComposedDocumentAtItsZoom)
{
    auto view = std::make_unique<TkdImageView>(nullptr, QStringLiteral("kdImg1"));
    EXPECT_EQ(view->objectName(), QStringLiteral("kdImg1"));
    ASSERT_TRUE(view->NewImage(true, RgbColor(0, 0, 255), 24, 30, 20));
    EXPECT_EQ(view->size(), QSize(30, 20));
    Bitmap patch(5, 5, PixelFormat::pf24bit);
    patch.Fill(RgbColor(255, 0, 0));
    ASSERT_TRUE(view->AddLayer(patch));
    ASSERT_TRUE(view->ReDraw());
    view->ZoomValue = 2.0;
    ASSERT_TRUE(view->ApplyZoom());
    EXPECT_EQ(view->size(), QSize(60, 40));
    const QImage shown = view->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(60, 40));
    // At zoom 2 the 5-pixel patch covers pixels 0 to 9, so these two points straddle its corner.
    EXPECT_EQ(QColor(shown.pixel(9, 9)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shown.pixel(10, 10)), QColor(0, 0, 255));
    view->AutoSize = false;
    view->ZoomValue = 1.0;
    ASSERT_TRUE(view->ApplyZoom());
    EXPECT_EQ(view->size(), QSize(60, 40));
}
