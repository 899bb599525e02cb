#include "platform/Bitmap.h"
#include "platform/BitmapMemory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct SizeCase {
    int width, height;
    PixelFormat format;
};

// Sizes on both sides of the point where pixels get a mapping of their own:
// just under and over it, whole huge pages, padded rows, a last part that
// stays in small pages, and full-HD pictures of the three formats.
std::vector<SizeCase> SizesAroundTheMappingPoint()
{
    const int huge = static_cast<int>(BitmapHugePageBytes());
    const int large = static_cast<int>(LargeBitmapBytes());
    return {
        {1024, large / 1024 - 1, PixelFormat::pf8bit}, // one row under
        {1024, large / 1024, PixelFormat::pf8bit},     // exactly at it
        {1024, huge / 1024, PixelFormat::pf8bit},      // one huge page
        {1023, huge / 1024 + 3, PixelFormat::pf24bit}, // padded rows
        {1024, huge / 1024 * 3 / 2, PixelFormat::pf8bit}, // half a huge page over
        {1920, 1080, PixelFormat::pf8bit},
        {1920, 1080, PixelFormat::pf24bit},
        {1920, 1080, PixelFormat::pf32bit},
        {7, 3, PixelFormat::pf24bit},
    };
}

// Every byte of every row (padding left out) holds value.
bool AllBytesAre(const Bitmap& bmp, std::uint8_t value)
{
    const int rowBytes = bmp.Width() * bmp.BytesPerPixel();
    for (int y = 0; y < bmp.Height(); ++y) {
        const std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < rowBytes; ++x)
            if (row[x] != value)
                return false;
    }
    return true;
}

// The process's address space in KiB, from the kernel's own account.
long long VirtualKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').front().toLongLong();
    return -1;
}

} // namespace

// Large and small bitmaps behave alike: white when made, the filled byte
// everywhere, writable up to the last byte of the last row, grown with their
// pixels kept, converted, and copied apart.
TEST(BitmapMemory, BitmapsOfEverySizeKeepTheirBehaviour)
{
    for (const SizeCase& c : SizesAroundTheMappingPoint()) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " format " << static_cast<int>(c.format));
        Bitmap white(c.width, c.height, c.format);
        ASSERT_EQ(white.Width(), c.width);
        ASSERT_EQ(white.Height(), c.height);
        EXPECT_EQ(white.BytesPerLine(), (c.width * white.BytesPerPixel() + 3) / 4 * 4);
        EXPECT_EQ(white.ScanLine(c.height - 1) - white.ScanLine(0),
                  static_cast<std::ptrdiff_t>(white.BytesPerLine()) * (c.height - 1));
        EXPECT_TRUE(AllBytesAre(white, 0xFF));

        for (const int value : {0, 0x5A}) {
            const Bitmap filled = Bitmap::Filled(c.width, c.height, c.format, static_cast<std::uint8_t>(value));
            EXPECT_TRUE(AllBytesAre(filled, static_cast<std::uint8_t>(value))) << value;
        }

        Bitmap unfilled = Bitmap::Unfilled(c.width, c.height, c.format);
        ASSERT_FALSE(unfilled.IsEmpty());
        std::uint8_t* last = unfilled.ScanLine(c.height - 1);
        last[unfilled.BytesPerLine() - 1] = 7;
        last[0] = 9;
        EXPECT_EQ(unfilled.Image().constScanLine(c.height - 1)[0], 9);

        // A copy is changed apart from its original; it keeps its pixels
        // when the original goes, and so does an image taken from it.
        Bitmap copy = unfilled;
        copy.ScanLine(c.height - 1)[0] = 3;
        EXPECT_EQ(unfilled.ScanLine(c.height - 1)[0], 9);
        QImage taken = unfilled.Image();
        unfilled = Bitmap();
        EXPECT_EQ(copy.ScanLine(c.height - 1)[0], 3);
        EXPECT_EQ(taken.constScanLine(c.height - 1)[0], 9);
        EXPECT_EQ(taken.constScanLine(c.height - 1)[taken.bytesPerLine() - 1], 7);

        // Grown by a row and a column: the old pixels at the corner, white around.
        copy.ScanLine(0)[0] = 11;
        ASSERT_TRUE(copy.SetSize(c.width + 1, c.height + 1));
        EXPECT_EQ(copy.ScanLine(0)[0], 11);
        EXPECT_EQ(copy.ScanLine(c.height - 1)[0], 3);
        EXPECT_EQ(copy.ScanLine(c.height)[copy.Width() * copy.BytesPerPixel() - 1], 0xFF);

        const PixelFormat other = c.format == PixelFormat::pf32bit ? PixelFormat::pf24bit : PixelFormat::pf32bit;
        white.SetPixelFormat(other);
        ASSERT_EQ(white.Format(), other);
        EXPECT_TRUE(AllBytesAre(white, 0xFF));
    }
}

// Large pixels start on a huge page, where the system can back them with
// huge pages; small ones keep the image's own memory.
TEST(BitmapMemory, LargePixelsStartOnAHugePage)
{
    const auto alignment = static_cast<std::uintptr_t>(BitmapHugePageBytes());
    for (const PixelFormat format : {PixelFormat::pf8bit, PixelFormat::pf24bit, PixelFormat::pf32bit}) {
        const Bitmap large = Bitmap::Unfilled(1920, 1080, format);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large.ScanLine(0)) % alignment, 0u) << static_cast<int>(format);
    }
    bool zeroed = true;
    const QImage small = NewBitmapImage(64, 64, QImage::Format_Indexed8, &zeroed);
    EXPECT_FALSE(small.isNull());
    EXPECT_FALSE(zeroed);
    const QImage large = NewBitmapImage(4096, 1024, QImage::Format_ARGB32, &zeroed);
    EXPECT_TRUE(zeroed);
    EXPECT_EQ(large.size(), QSize(4096, 1024));
    EXPECT_EQ(large.bytesPerLine(), 4096 * 4);
    // Sizes QImage refuses stay refused.
    EXPECT_TRUE(NewBitmapImage(0, 10, QImage::Format_RGB32).isNull());
    EXPECT_TRUE(NewBitmapImage(1 << 30, 1 << 30, QImage::Format_ARGB32).isNull());
    EXPECT_TRUE(Bitmap(-5, 10, PixelFormat::pf24bit).IsEmpty());
}

// The memory of a large bitmap goes back to the system with its last holder:
// making and dropping a few gigabytes of pictures leaves the address space
// as it was.
TEST(BitmapMemory, MemoryGoesBackWhenTheLastHolderGoes)
{
    const long long before = VirtualKiB();
    if (before < 0)
        GTEST_SKIP() << "the process's address space cannot be read here";
    for (int i = 0; i < 64; ++i) {
        Bitmap bmp = Bitmap::Filled(4096, 2048, PixelFormat::pf32bit, 0); // 32 MiB
        bmp.ScanLine(2047)[0] = 1;
        Bitmap copy = bmp;
        QImage held = copy.Image();
        bmp = Bitmap();
        copy = Bitmap();
        EXPECT_EQ(held.constScanLine(2047)[0], 1);
    }
    EXPECT_LT(VirtualKiB() - before, 64 * 1024) << "KiB of address space kept after 2 GiB of bitmaps";
}
