// The preview's texture bytes made in memory and its file written on a worker
// thread hold exactly what the padded picture's texture file holds.
#include "dialogmodels/PreviewTextureFile.h"
#include "player/LayerTexture.h"
#include "tests/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A picture whose every byte tells its place.
Bitmap Numbered(int w, int h, PixelFormat format)
{
    Bitmap b(w, h, format);
    const int bpp = format == PixelFormat::pf32bit ? 4 : 3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * bpp; ++x)
            b.ScanLine(y)[x] = static_cast<std::uint8_t>(1 + (x * 7 + y * 13) % 250);
    return b;
}

} // namespace

TEST(PreviewTextureFile, BytesAndFileMatchThePaddedPicturesFile)
{
    struct Case {
        int w, h, texW, texH;
        PixelFormat format;
    };
    const Case cases[] = {
        {37, 21, 64, 32, PixelFormat::pf24bit},
        {37, 21, 64, 32, PixelFormat::pf32bit},
        {64, 32, 64, 32, PixelFormat::pf24bit},
        {1, 1, 32, 32, PixelFormat::pf24bit},
        {300, 5, 512, 2048, PixelFormat::pf24bit},   // more rows than one write block holds
    };
    const QString folder = MakeTestDir(QStringLiteral("texfile")) + QStringLiteral("/");
    TTexFileWriter writer;
    std::vector<std::uint8_t> bytes(100000, 0xEE);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.texW << "x" << c.texH);
        const Bitmap picture = Numbered(c.w, c.h, c.format);
        Bitmap padded = picture;
        ASSERT_TRUE(PadLayerSheet(padded, c.texW, c.texH));
        ASSERT_TRUE(SaveTexData(padded, folder + QStringLiteral("expected.texdat")));
        const QByteArray expected = ReadTestFile(folder + QStringLiteral("expected.texdat"));

        // Written over a buffer of the build before.
        ASSERT_TRUE(FillTexDataBytes(picture, c.texW, c.texH, bytes));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
                  expected);
        // A longer file from before is cut to the new length.
        const QString file = folder + QStringLiteral("preview.texdat");
        ASSERT_TRUE(WriteTestFile(file, QByteArray(expected.size() + 999, 'x')));
        writer.Start(picture, c.texW, c.texH, file);
        EXPECT_TRUE(writer.Finish());
        EXPECT_EQ(ReadTestFile(file), expected);
    }
    // A newer picture started while the older one is still being written:
    // the file ends as the newer one's.
    {
        const Bitmap older = Numbered(2048, 2048, PixelFormat::pf32bit);
        const Bitmap newer = Numbered(40, 30, PixelFormat::pf24bit);
        const QString file = folder + QStringLiteral("again.texdat");
        writer.Start(older, 2048, 2048, file);
        writer.Start(newer, 64, 32, file);
        EXPECT_TRUE(writer.Finish());
        ASSERT_TRUE(FillTexDataBytes(newer, 64, 32, bytes));
        EXPECT_EQ(ReadTestFile(file),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    }
    // Rebuilds in quick succession write nothing until they pause; a drop
    // leaves the file as it was.
    {
        const QString file = folder + QStringLiteral("later.texdat");
        ASSERT_TRUE(WriteTestFile(file, "before"));
        writer.Start(Numbered(40, 30, PixelFormat::pf24bit), 64, 32, file, std::chrono::milliseconds(200));
        EXPECT_EQ(ReadTestFile(file), QByteArray("before"));
        writer.Drop();
        EXPECT_EQ(ReadTestFile(file), QByteArray("before"));
        writer.Start(Numbered(40, 30, PixelFormat::pf24bit), 64, 32, file, std::chrono::milliseconds(50));
        EXPECT_TRUE(WaitUntil([&] { return ReadTestFile(file).size() == 64 * 32 * 3; }));
    }
    // A picture larger than its texture, or of 8 bits, gives nothing.
    EXPECT_FALSE(FillTexDataBytes(Numbered(65, 10, PixelFormat::pf24bit), 64, 64, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(FillTexDataBytes(Bitmap(8, 8, PixelFormat::pf8bit), 8, 8, bytes));
    writer.Start(Numbered(65, 10, PixelFormat::pf24bit), 64, 64, folder + QStringLiteral("no.texdat"));
    EXPECT_FALSE(writer.Finish());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("no.texdat")));
}
