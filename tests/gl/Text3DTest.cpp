// The 3D text renderer: the picture's size, its alpha from the silhouette,
// outline mode, and the context of a bound engine kept current.
#include "gl/EglOffscreenTarget.h"
#include "gl/qz3DText.h"
#include "platform/Bitmap.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

struct Coverage {
    int opaque = 0;
    int transparent = 0;
};

Coverage CountAlpha(const Bitmap& b)
{
    Coverage c;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const std::uint8_t a = b.ScanLine(y)[x * 4 + 3];
            c.opaque += a > 128;
            c.transparent += a == 0;
        }
    return c;
}

int Alpha(const Bitmap& b, int x, int y) { return b.ScanLine(y)[x * 4 + 3]; }

}  // namespace

TEST(Text3D, SideIsHalfAgainTheLargerExtent)
{
    EXPECT_EQ(Text3DSide(100, 40), 150);
    EXPECT_EQ(Text3DSide(40, 100), 150);
    EXPECT_EQ(Text3DSide(7, 3), 10);  // 10.5 to the even neighbour
}

TEST(Text3D, LettersAreOpaqueAndTheRestTransparent)
{
    Bitmap dest;
    ASSERT_TRUE(Render3DText(QStringLiteral("■"), QStringLiteral("DejaVu Sans"), RgbColor(255, 0, 0), 30, false,
                             false, 0.3f, 0, 0, 0, false, true, 1, 2, nullptr, dest));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    const QFontMetrics metrics(font);
    const int side = Text3DSide(metrics.horizontalAdvance(QStringLiteral("■")), metrics.height());
    ASSERT_EQ(dest.Width(), side);
    ASSERT_EQ(dest.Height(), side);
    EXPECT_EQ(dest.Format(), PixelFormat::pf32bit);
    const int c = side / 2;
    EXPECT_EQ(Alpha(dest, c, c), 255);
    EXPECT_GT(dest.ScanLine(c)[c * 4 + 2], 100);  // lit red
    EXPECT_LT(dest.ScanLine(c)[c * 4 + 1], 30);
    for (const auto& [x, y] : {std::pair{0, 0}, {side - 1, 0}, {0, side - 1}, {side - 1, side - 1}})
        EXPECT_EQ(Alpha(dest, x, y), 0);
    const Coverage filled = CountAlpha(dest);
    EXPECT_GT(filled.opaque, side * side / 10);

    // Outlines: the middle of the square is empty, only its edges are opaque.
    Bitmap outline;
    ASSERT_TRUE(Render3DText(QStringLiteral("■"), QStringLiteral("DejaVu Sans"), RgbColor(255, 0, 0), 30, false,
                             false, 0.3f, 0, 0, 0, false, true, 1, 1, nullptr, outline));
    EXPECT_EQ(Alpha(outline, c, c), 0);
    const Coverage lines = CountAlpha(outline);
    EXPECT_GT(lines.opaque, 20);
    EXPECT_LT(lines.opaque, filled.opaque / 3);
}

TEST(Text3D, EmptyTextFailsAndABoundContextStaysCurrent)
{
    EglOffscreenTarget engineTarget(32, 32);
    ASSERT_TRUE(engineTarget.IsValid());
    GlCurrentGuard guard(engineTarget);
    ASSERT_TRUE(guard);
    Bitmap dest(5, 5);
    EXPECT_FALSE(Render3DText(QString(), QStringLiteral("DejaVu Sans"), 0, 20, false, false, 0.2f, 0, 0, 0, false,
                              true, 1, 2, nullptr, dest));
    EXPECT_EQ(dest.Width(), 5);
    // A long line turned away still lies inside the depth range; textured with
    // the sphere map, in Chinese.
    Bitmap texture(16, 16);
    texture.Fill(RgbColor(0, 255, 0));
    ASSERT_TRUE(Render3DText(QString(40, QChar(0x518C)), QStringLiteral("DejaVu Sans"), RgbColor(255, 255, 255), -12,
                             true, true, 2.0f, 30, 40, 0, true, true, 1, 2, &texture, dest));
    EXPECT_GT(CountAlpha(dest).opaque, 100);
    EXPECT_TRUE(engineTarget.IsCurrent());
}
