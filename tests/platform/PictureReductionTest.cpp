// The reduced read's arithmetic against the plain way (every block of the
// whole picture averaged, BoxAverage): blocks summed before their sums (a
// row's part of a block up to 256 pixels wide two channels to a word, a
// wider one a channel at a time), quotients by multiplication (blocks of
// more than 16 million pixels, whose sums pass 2^32, by division), a grey or
// opaque block's one quotient.
#include "platform/PictureFile.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

using namespace picturefixture;

TEST(PictureReduction, EveryBlockIsThePlainAverageWhateverItsSizeAndColours)
{
    const QString dir = MakeTestDir(QStringLiteral("picturereduction"));
    // Grey with alpha, grey opaque, colour opaque, colour with alpha.
    QImage grey(301, 203, QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            const int v = (x * 7 + y * 13) % 256;
            grey.setPixel(x, y, qRgba(v, v, v, x < 100 ? 255 : (x + y) % 256));
        }
    QImage greyOpaque = grey.convertToFormat(QImage::Format_RGB32);
    // Large enough that one block of the whole holds 4200 x 4100 pixels,
    // and bright enough in blue that its sum passes 2^32.
    QImage large(4200, 4100, QImage::Format_RGB32);
    for (int y = 0; y < large.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x)
            line[x] = qRgb((x * 255) / 4200, (x ^ y) & 0xFF, 250 + (x + y) % 6);
    }
    struct Case {
        const char* What;
        QImage Picture;
        PngLayout Layout;
        std::vector<int> Reductions;
    };
    const Case cases[] = {
        {"grey with alpha", grey, {PNG_COLOR_TYPE_GRAY_ALPHA, 8}, {2, 3, 7, 64, 301}},
        {"grey", greyOpaque, {PNG_COLOR_TYPE_GRAY, 8}, {2, 5, 300}},
        {"colour with alpha", Pattern(301, 203, true), {PNG_COLOR_TYPE_RGB_ALPHA, 8}, {2, 9, 301}},
        {"colour, blocks of more than 16 million pixels", large, {}, {4100, 4199, 4200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = dir + QStringLiteral("/picture.png");
        ASSERT_TRUE(WriteTestFile(file, PngBytes(c.Picture, c.Layout)));
        const QImage whole = LibpngPicture(file);
        ASSERT_FALSE(whole.isNull());
        for (int k : c.Reductions) {
            SCOPED_TRACE(k);
            QImage reduced;
            QString why;
            ASSERT_TRUE(ReadPictureFileReduced(file, [k](QSize) { return k; }, reduced, why)) << why.toStdString();
            EXPECT_EQ(MaxDifference(reduced, BoxAverage(whole, k)), 0);
        }
    }
}
