// Whole and damaged JPEG data, and the quality read back from the tables.
#include "platform/JpegInspection.h"

#include "platform/Bitmap.h"
#include "platform/JpegImage.h"
#include "tests/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

QByteArray Encoded(int quality)
{
    QImage picture(96, 64, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor((x * 7) % 256, (y * 11) % 256, ((x + y) * 5) % 256));
    JpegImage jpeg;
    EXPECT_TRUE(jpeg.Encode(Bitmap::FromQImage(picture, PixelFormat::pf24bit), quality));
    return jpeg.Bytes();
}

} // namespace

TEST(JpegInspection, OnlyAWholePictureIsWhole)
{
    const QByteArray whole = Encoded(90);
    struct Case {
        const char* what;
        QByteArray bytes;
        bool whole;
    };
    const Case cases[] = {
        {"as encoded", whole, true},
        {"cut in the picture data", whole.left(whole.size() * 2 / 3), false},
        {"without its end marker", whole.left(whole.size() - 2), false},
        {"cut in the header", whole.left(40), false},
        {"bytes after the end marker", whole + QByteArray("trailer"), false},
        {"no data", QByteArray(), false},
        {"not a picture", QByteArray("just some text, not a picture"), false},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_EQ(IsWholeJpeg(c.bytes, &why), c.whole) << c.what;
        EXPECT_EQ(why.isEmpty(), c.whole) << c.what << ": " << why.toStdString();
    }
}

TEST(JpegInspection, QualityComesBackFromTheTables)
{
    for (int quality : {10, 49, 50, 75, 90, 96, 100})
        EXPECT_EQ(JpegQualityOf(Encoded(quality)), quality);
    EXPECT_EQ(JpegQualityOf(QByteArray("not a picture")), 0);
    EXPECT_EQ(JpegQualityOf(Encoded(90).left(10)), 0);
}
