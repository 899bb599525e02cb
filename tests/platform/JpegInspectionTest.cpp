// Whole and damaged JPEG data, and the quality read back from the tables.
#include "platform/JpegInspection.h"

#include "platform/Bitmap.h"
#include "platform/ExifOrientation.h"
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

// The players walk a picture's header as the decoder does: fill bytes and the
// markers that carry no length (TEM, the restart markers) are passed over; a
// byte that is no marker, a marker no decoder takes, a second start of image
// or a segment running past the end make a picture no player takes. A whole
// picture is one the decoder and the players both take.
TEST(JpegInspection, PlayersWalkTheHeaderAsTheDecoderDoes)
{
    const QByteArray plain = Encoded(90);
    const auto after = [&plain](const QByteArray& inserted) { return plain.left(2) + inserted + plain.mid(2); };
    struct Case {
        const char* what;
        QByteArray bytes;
        bool taken;
    };
    const Case cases[] = {
        {"as encoded", plain, true},
        {"TEM after the start", after(QByteArray("\xFF\x01", 2)), true},
        {"a restart marker after the start", after(QByteArray("\xFF\xD0", 2)), true},
        {"the last restart marker", after(QByteArray("\xFF\xD7", 2)), true},
        {"fill bytes before TEM", after(QByteArray("\xFF\xFF\xFF\x01", 4)), true},
        {"a comment", after(QByteArray("\xFF\xFE\x00\x05" "abc", 7)), true},
        {"a stray byte between segments", after(QByteArray("\x00", 1)), false},
        {"a second start of image", after(QByteArray("\xFF\xD8", 2)), false},
        {"a marker no decoder takes", after(QByteArray("\xFF\x02\x00\x04\x00\x00", 6)), false},
        {"a segment past the end", plain.left(2) + QByteArray("\xFF\xE1\xFF\xF0\x00\x00\xFF\xD9", 8), false},
        {"the end before a frame header", plain.left(2) + QByteArray("\xFF\xD9", 2), false},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_EQ(PlayersTakeJpeg(c.bytes, &why), c.taken) << c.what << ": " << why.toStdString();
        EXPECT_EQ(why.isEmpty(), c.taken) << c.what;
        EXPECT_EQ(IsWholeJpeg(c.bytes, &why), c.taken) << c.what << ": " << why.toStdString();
    }

    // The orientation is found past a marker without a length.
    const QByteArray turned = MakeTurnedTestJpeg(64, 48, 6);
    ASSERT_FALSE(turned.isEmpty());
    const QByteArray marked = turned.left(2) + QByteArray("\xFF\x01", 2) + turned.mid(2);
    EXPECT_EQ(exif::JpegOrientation(reinterpret_cast<const unsigned char*>(marked.constData()), std::size_t(marked.size())),
              6);
}
