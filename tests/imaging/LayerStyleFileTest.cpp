#include "imaging/QzlRecords.h"
#include "imaging/kdImageVcl.h"
#include "tests/TestSupport.h"
#include "tests/imaging/QzlFixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

using namespace qzlfixture;

namespace {

const QString StyleTooNew =
    QStringLiteral("要读取的样式列表文件版本过高，请使用更高版本的《Quorvel图像处理系统》进行读取。");

// A document whose layer 1 is an opaque square in a transparent margin.
std::unique_ptr<TkdImageVcl> Document()
{
    auto img = std::make_unique<TkdImageVcl>();
    img->AutoSize = false;
    EXPECT_TRUE(img->NewImage(false, 0xFFFFFF, 32, 40, 30));
    Bitmap square(20, 14, PixelFormat::pf32bit);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 20; ++x)
            square.ScanLine(y)[4 * x + 3] = (x >= 5 && x < 15 && y >= 4 && y < 10) ? 255 : 0;
    EXPECT_TRUE(img->AddLayer(square));
    return img;
}

// A style with a drop shadow, a colour overlay and the layer's values.
std::unique_ptr<TLayerStyleFile259> ShadowStyle(int size)
{
    auto s = std::make_unique<TLayerStyleFile259>();
    s->Opacity = 0.7;
    s->BlendMode = 2;
    s->FillOnly = 1;
    s->DropShadowOn = 1;
    s->DropShadow.Size = size;
    s->DropShadow.Opacity = 60;
    s->DropShadow.OffsetX = 3;
    s->DropShadow.Color = 0x0000FF;
    s->ColorOverlayOn = 1;
    s->ColorOverlay.Opacity = 50;
    s->Ignored4395 = 0xEE; // has no effect
    s->Reserved48[0] = 0x5A;
    return s;
}

QString Write(const QString& name, const QByteArray& bytes)
{
    static const QString dir = MakeTestDir(QStringLiteral("style"));
    const QString path = dir + QLatin1Char('/') + name;
    EXPECT_TRUE(WriteTestFile(path, bytes));
    return path;
}

// The layer as a style sees it, to tell whether anything changed.
QByteArray LayerState(const TkdLayer& l)
{
    QByteArray b = BytesOf(l.Opacity) + BytesOf(l.BlendMode) + BytesOf(l.KeepStyleOpacity) + BytesOf(l.StyleOn) +
                   BytesOf(l.DropShadow) + BytesOf(l.InnerShadow) + BytesOf(l.Bevel) + BytesOf(l.Stroke) +
                   BytesOf(l.ColorOverlay) + BytesOf(l.GradientOverlay) + BytesOf(l.Pattern);
    for (const auto* p : {&l.DropShadowBmp, &l.InnerShadowBmp, &l.BevelBmp, &l.StrokeBmp, &l.GradientOverlayBmp,
                          &l.PatternBmp, &l.StrokeGradientBmp})
        b += *p ? QByteArray::number((*p)->Width()) : QByteArray("-");
    return b;
}

} // namespace

TEST(LayerStyleFile, EveryVersionAppliesValuesAndBuildsWhatItSwitchesOn)
{
    for (int version = 256; version <= 259; ++version) {
        SCOPED_TRACE(version);
        auto img = Document();
        const QString path = Write(QStringLiteral("shadow%1.style").arg(version), StyleFile(version, *ShadowStyle(3)));
        ASSERT_TRUE(img->LoadLayerStyle(1, path));
        const TkdLayer& l = img->Layers[1];
        EXPECT_DOUBLE_EQ(l.Opacity, 0.7);
        EXPECT_EQ(l.BlendMode, 2);
        EXPECT_TRUE(l.KeepStyleOpacity);
        EXPECT_TRUE(l.StyleOn[StyleDropShadow]);
        ASSERT_TRUE(l.DropShadowBmp);
        EXPECT_EQ(l.DropShadow.Size, 3);
        EXPECT_EQ(l.DropShadow.Color, 0x0000FFu);
        EXPECT_TRUE(l.StyleOn[StyleColorOverlay]);
        EXPECT_EQ(l.ColorOverlay.Opacity, 50);
        EXPECT_EQ(l.StyleReserved[0], version >= 257 ? 0x5A : 0);
        EXPECT_TRUE(img->ReDraw());

        // The same style again keeps the shadow's bitmap; another size rebuilds it.
        const int width = l.DropShadowBmp->Width();
        const TqzBitmapEx* kept = l.DropShadowBmp.get();
        ASSERT_TRUE(img->LoadLayerStyle(1, path));
        EXPECT_EQ(l.DropShadowBmp.get(), kept);
        ASSERT_TRUE(img->LoadLayerStyle(1, Write(QStringLiteral("wide.style"), StyleFile(version, *ShadowStyle(8)))));
        ASSERT_TRUE(l.DropShadowBmp);
        EXPECT_GT(l.DropShadowBmp->Width(), width);

        // A style with the shadow off frees it.
        auto off = ShadowStyle(3);
        off->DropShadowOn = 0;
        ASSERT_TRUE(img->LoadLayerStyle(1, Write(QStringLiteral("off.style"), StyleFile(version, *off))));
        EXPECT_FALSE(l.StyleOn[StyleDropShadow]);
        EXPECT_FALSE(l.DropShadowBmp);
    }
}

TEST(LayerStyleFile, OlderVersionsSwitchOffWhatTheyDoNotHold)
{
    TColorlistSrcd stops;
    stops.Count = 2;
    stops.Stops = {TGradientStop{0x0000FF, {}, 1.0}, TGradientStop{0xFF0000, {}, 0.0}};
    const QByteArray pattern = Stream32(4, 4, [](int x, int y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 60), std::uint8_t(y * 60), 0, 255};
    });
    struct Case {
        int version;
        bool gradientOverlay, pattern, strokeGradient;
    };
    for (const Case c : {Case{256, false, false, false}, Case{257, true, true, false}, Case{258, true, true, true},
                         Case{259, true, true, true}}) {
        SCOPED_TRACE(c.version);
        auto img = Document();
        ASSERT_TRUE(img->MakeStroke(1, 0, 100, 0, 2, 0x00FF00));
        ASSERT_TRUE(img->MakeStrokeGradient(1, 0, stops, false, 0));
        ASSERT_TRUE(img->MakeGradientOverlay(1, 0, 100, 0, stops, false, 0));
        auto s = ShadowStyle(2);
        s->StrokeOn = 1;
        s->Stroke.Size = 2;
        s->GradientOverlayOn = 1;
        s->GradientOverlay.StopCount = 2;
        s->GradientOverlay.Stops[0] = stops.Stops[0];
        s->GradientOverlay.Stops[1] = stops.Stops[1];
        s->StrokeGradientOn = 1;
        s->StrokeGradient = s->GradientOverlay;
        ASSERT_TRUE(img->LoadLayerStyle(1, Write(QStringLiteral("all.style"), StyleFile(c.version, *s, pattern))));
        const TkdLayer& l = img->Layers[1];
        EXPECT_EQ(l.StyleOn[StyleGradientOverlay], c.gradientOverlay);
        EXPECT_EQ(l.GradientOverlayBmp != nullptr, c.gradientOverlay);
        EXPECT_EQ(l.StyleOn[StylePattern], c.pattern);
        EXPECT_EQ(l.PatternBmp != nullptr, c.pattern);
        if (c.pattern) {
            EXPECT_EQ(l.PatternBmp->Width(), 4);
        }
        EXPECT_EQ(l.StyleOn[StyleStrokeGradient], c.strokeGradient);
        EXPECT_EQ(l.StrokeGradientBmp != nullptr, c.strokeGradient);
        EXPECT_TRUE(img->ReDraw());
    }
}

TEST(LayerStyleFile, BadFilesAndLayersChangeNothing)
{
    const QByteArray pattern = Stream8(3, 3, [](int x, int) { return x * 100; });
    const QByteArray good = StyleFile(259, *ShadowStyle(3), pattern);
    auto img = Document();
    const QByteArray before = LayerState(img->Layers[1]);
    const QString path = Write(QStringLiteral("cut.style"), good);
    ASSERT_TRUE(img->LoadLayerStyle(1, path));
    img = Document();
    // Every prefix, by cutting the one file shorter.
    for (qsizetype n = good.size() - 1; n >= 0; --n) {
        ASSERT_TRUE(QFile::resize(path, n));
        ASSERT_FALSE(img->LoadLayerStyle(1, path)) << n;
        ASSERT_EQ(LayerState(img->Layers[1]), before) << n;
    }
    struct Bad {
        const char* name;
        int index;
        QByteArray file;
        QString message;
    };
    QByteArray wrongLength = good;
    wrongLength[0] = 9;
    QByteArray newer = good;
    newer[12] = 4; // 260
    QByteArray older = good;
    older[12] = 0;
    older[13] = 0; // 0
    QByteArray badPattern = good;
    badPattern[6135] = 'X';
    const Bad cases[] = {
        {"length byte other than 10", 1, wrongLength, {}},
        {"newer version", 1, newer, StyleTooNew},
        {"older version", 1, older, StyleTooNew},
        {"a pattern that is not a picture", 1, badPattern, {}},
        {"no such layer", 2, good, {}},
        {"negative index", -1, good, {}},
        {"far index", 100000, good, {}},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(img->LoadLayerStyle(c.index, Write(QStringLiteral("bad.style"), c.file)));
        EXPECT_EQ(img->ErrorText, c.message);
        EXPECT_EQ(LayerState(img->Layers[1]), before);
    }
    EXPECT_FALSE(img->LoadLayerStyle(1, QStringLiteral("/nonexistent/x.style")));
}

// Sizes read from a file are held to 0..EffectSizeMax: a larger one would
// make the effect bitmap (four times the size larger each way) and its blur
// take minutes. The effect is built at the held size, and where the file
// placed it: an effect whose offsets the file gives is centred where the
// stored offsets and margin centred it.
TEST(LayerStyleFile, EffectSizesFromTheFileAreHeldAndBuiltWhereTheFilePlacedThem)
{
    // Where the file puts the effect: its builder centres it on the layer; or
    // the file's offsets put it 3 pixels right of the layer, made with the
    // margin m of the stored sizes (offset = 3 - 2m); or that offset does
    // not fit the file and the stored one lies beyond any document.
    enum class Placed { ByBuilder, ByFile, Beyond };
    auto placed = [](std::int32_t& offset, std::int32_t stored) {
        const std::int64_t o = 3 - 2 * std::int64_t(std::max(stored, 0));
        if (o < std::numeric_limits<std::int32_t>::min())
            return Placed::Beyond;
        offset = static_cast<std::int32_t>(o);
        return Placed::ByFile;
    };
    struct Effect {
        const char* name;
        // Switches the effect on with the size and says where it is placed.
        std::function<Placed(TLayerStyleFile259&, std::int32_t)> set;
        std::function<std::int32_t(const TkdLayer&)> stored;
        std::function<const TqzBitmapEx*(const TkdLayer&)> bitmap;
        std::function<std::int32_t(const TkdLayer&)> offsetX;
        int extraMargin; // what the effect's other sizes add to its margin
    };
    const Effect effects[] = {
        {"drop shadow size",
         [&](TLayerStyleFile259& s, std::int32_t v) {
             s.DropShadow.Size = v;
             return placed(s.DropShadow.OffsetX, v);
         },
         [](const TkdLayer& l) { return l.DropShadow.Size; }, [](const TkdLayer& l) { return l.DropShadowBmp.get(); },
         [](const TkdLayer& l) { return l.DropShadow.OffsetX; }, 0},
        {"drop shadow spread",
         [&](TLayerStyleFile259& s, std::int32_t v) {
             s.DropShadow.Size = 0;
             s.DropShadow.Spread = v;
             return placed(s.DropShadow.OffsetX, v);
         },
         [](const TkdLayer& l) { return l.DropShadow.Spread; },
         [](const TkdLayer& l) { return l.DropShadowBmp.get(); },
         [](const TkdLayer& l) { return l.DropShadow.OffsetX; }, 0},
        {"inner shadow choke",
         [&](TLayerStyleFile259& s, std::int32_t v) {
             s.DropShadowOn = 0;
             s.InnerShadowOn = 1;
             s.InnerShadow.Choke = v;
             return placed(s.InnerShadow.OffsetX, v);
         },
         [](const TkdLayer& l) { return l.InnerShadow.Choke; },
         [](const TkdLayer& l) { return l.InnerShadowBmp.get(); },
         [](const TkdLayer& l) { return l.InnerShadow.OffsetX; }, 0},
        {"outer glow size",
         [](TLayerStyleFile259& s, std::int32_t v) {
             s.DropShadowOn = 0;
             s.OuterGlowOn = 1;
             s.OuterGlow.Size = v;
             return Placed::ByBuilder;
         },
         [](const TkdLayer& l) { return l.OuterGlow.Size; }, [](const TkdLayer& l) { return l.OuterGlowBmp.get(); },
         [](const TkdLayer& l) { return l.OuterGlow.OffsetX; }, 0},
        {"inner glow choke",
         [](TLayerStyleFile259& s, std::int32_t v) {
             s.DropShadowOn = 0;
             s.InnerGlowOn = 1;
             s.InnerGlow.Choke = v;
             return Placed::ByBuilder;
         },
         [](const TkdLayer& l) { return l.InnerGlow.Choke; }, [](const TkdLayer& l) { return l.InnerGlowBmp.get(); },
         [](const TkdLayer& l) { return l.InnerGlow.OffsetX; }, 0},
        {"bevel size",
         [&](TLayerStyleFile259& s, std::int32_t v) {
             s.DropShadowOn = 0;
             s.BevelOn = 1;
             s.Bevel.Size = v;
             return placed(s.Bevel.HighlightOffsetX, v);
         },
         [](const TkdLayer& l) { return l.Bevel.Size; }, [](const TkdLayer& l) { return l.BevelBmp.get(); },
         [](const TkdLayer& l) { return l.Bevel.HighlightOffsetX; }, 0},
        {"stroke size",
         [](TLayerStyleFile259& s, std::int32_t v) {
             s.DropShadowOn = 0;
             s.StrokeOn = 1;
             s.Stroke.Size = v;
             return Placed::ByBuilder;
         },
         [](const TkdLayer& l) { return l.Stroke.Size; }, [](const TkdLayer& l) { return l.StrokeBmp.get(); },
         [](const TkdLayer& l) { return l.Stroke.OffsetX; }, 0},
        {"stroke softening",
         [](TLayerStyleFile259& s, std::int32_t v) {
             s.DropShadowOn = 0;
             s.StrokeOn = 1;
             s.Stroke.Size = 2;
             s.Stroke.Soften = v;
             return Placed::ByBuilder;
         },
         [](const TkdLayer& l) { return l.Stroke.Soften; }, [](const TkdLayer& l) { return l.StrokeBmp.get(); },
         [](const TkdLayer& l) { return l.Stroke.OffsetX; }, 2},
    };
    struct Value {
        std::int32_t inFile;
        std::int32_t held;
    };
    const Value values[] = {{7, 7},
                            {4090, EffectSizeMax},
                            {std::numeric_limits<std::int32_t>::max(), EffectSizeMax},
                            {-40, 0}};
    for (const Effect& e : effects) {
        for (const Value v : values) {
            SCOPED_TRACE(testing::Message() << e.name << " " << v.inFile);
            auto img = Document();
            auto style = ShadowStyle(3);
            const Placed where = e.set(*style, v.inFile);
            ASSERT_TRUE(img->LoadLayerStyle(1, Write(QStringLiteral("size.style"), StyleFile(259, *style))));
            const TkdLayer& l = img->Layers[1];
            EXPECT_EQ(e.stored(l), v.held);
            EXPECT_DOUBLE_EQ(l.Opacity, 0.7);
            const int margin = 2 * (v.held + e.extraMargin);
            if (where == Placed::Beyond) {
                // Built far outside any document, or not at all (a bevel's
                // second pass lies beyond 32 bits).
                EXPECT_TRUE(!e.bitmap(l) || std::int64_t(e.offsetX(l)) + margin > (1 << 30));
                continue;
            }
            ASSERT_TRUE(e.bitmap(l));
            // The layer is 20 pixels wide; the effect's margin 2m lies on both sides.
            EXPECT_EQ(e.bitmap(l)->Width(), 20 + 2 * margin);
            // The effect's middle against the layer's: 3 pixels right where
            // the file placed it so, else centred by its builder.
            EXPECT_EQ(e.offsetX(l) + margin, where == Placed::ByFile ? 3 : 0);
        }
    }
}

// The size-4090 drop shadow of a version 256 style (339 bytes) on a small
// layer is built at the held size in a moment: at its own size it took two
// minutes and half a gigabyte.
TEST(LayerStyleFile, AHugeStoredShadowCostsWhatTheHeldSizeCosts)
{
    auto style = ShadowStyle(4090);
    style->DropShadow.Spread = 4090;
    style->DropShadow.OffsetX = 3 - 2 * 4090;
    style->DropShadow.OffsetY = -2 * 4090;
    const QByteArray file = StyleFile(256, *style);
    ASSERT_EQ(file.size(), 339);
    const QString path = Write(QStringLiteral("huge.style"), file);
    auto img = Document();
    const bool measured = ResetPeakMemory();
    const double cpu = ProcessCpuSeconds();
    ASSERT_TRUE(img->LoadLayerStyle(1, path));
    const double seconds = ProcessCpuSeconds() - cpu;
    const TkdLayer& l = img->Layers[1];
    ASSERT_TRUE(l.DropShadowBmp);
    EXPECT_EQ(l.DropShadow.Size, EffectSizeMax);
    EXPECT_EQ(l.DropShadowBmp->Width(), 20 + 4 * EffectSizeMax);
    EXPECT_EQ(l.DropShadow.OffsetX, 3 - 2 * EffectSizeMax);
    EXPECT_EQ(l.DropShadow.OffsetY, -2 * EffectSizeMax);
    EXPECT_LT(seconds, 20.0);
    if (measured) {
        EXPECT_LT(PeakMemoryMiB(), 200.0);
    }
}

// A hard-edged drop shadow stored wider than 250 pixels, as a style file
// stores it (offsets made with its own margin, the shadow 40 pixels right of
// and 30 above its square): it is drawn at the held size, centred where the
// file placed it, and equals the one built with the held size directly.
TEST(LayerStyleFile, AWideShadowIsDrawnAtTheHeldSizeWhereTheFilePlacedIt)
{
    constexpr int W = 600, H = 500, Side = 20, Size = 300, DX = 40, DY = -30;
    auto document = [] {
        auto img = std::make_unique<TkdImageVcl>();
        img->AutoSize = false;
        EXPECT_TRUE(img->NewImage(true, 0xFFFFFF, 24, W, H));
        Bitmap square(W, H, PixelFormat::pf32bit);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                std::uint8_t* p = square.ScanLine(y) + 4 * x;
                const bool inside = std::abs(2 * x + 1 - W) < Side && std::abs(2 * y + 1 - H) < Side;
                p[0] = p[1] = p[2] = 255;
                p[3] = inside ? 255 : 0;
            }
        EXPECT_TRUE(img->AddLayer(square));
        return img;
    };
    auto style = std::make_unique<TLayerStyleFile259>();
    style->Opacity = 1.0;
    style->DropShadowOn = 1;
    style->DropShadow.Opacity = 100;
    style->DropShadow.Spread = Size;
    style->DropShadow.Size = Size;
    style->DropShadow.OffsetX = DX - 2 * Size;
    style->DropShadow.OffsetY = DY - 2 * Size;
    auto loaded = document();
    ASSERT_TRUE(loaded->LoadLayerStyle(1, Write(QStringLiteral("wide.style"), StyleFile(259, *style))));
    ASSERT_TRUE(loaded->Layers[1].DropShadowBmp);
    EXPECT_EQ(loaded->Layers[1].DropShadow.Size, EffectSizeMax);
    EXPECT_EQ(loaded->Layers[1].DropShadowBmp->Width(), W + 4 * EffectSizeMax);
    EXPECT_EQ(loaded->Layers[1].DropShadow.OffsetX, DX - 2 * EffectSizeMax);
    EXPECT_EQ(loaded->Layers[1].DropShadow.OffsetY, DY - 2 * EffectSizeMax);

    auto built = document();
    std::uint8_t identity[256];
    for (int i = 0; i < 256; ++i)
        identity[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(built->MakeDropShadow(1, 0, 100, DX, DY, EffectSizeMax, EffectSizeMax, 0, 0, 0, {}, identity));

    Bitmap fromFile, direct;
    ASSERT_TRUE(loaded->FlattenToBitmap(fromFile, true));
    ASSERT_TRUE(built->FlattenToBitmap(direct, true));
    auto grey = [](const Bitmap& b, int x, int y) { return static_cast<int>(b.ScanLine(y)[4 * x + 1]); };
    // Distances from the edges of the square's shadow (the square moved by
    // DX, DY), along its middle lines, which the square itself does not
    // cross: the shadow reaches as far left as right and as far up as down,
    // dark near the edge and gone far from it.
    const int cx = W / 2 + DX, cy = H / 2 + DY;
    const int left = (W - Side) / 2 - 1 + DX, right = (W + Side) / 2 + DX;
    const int top = (H - Side) / 2 - 1 + DY, bottom = (H + Side) / 2 + DY;
    for (int d : {0, 20, 60, 90, 120, 190}) {
        SCOPED_TRACE(d);
        const int across = grey(fromFile, left - d, cy), upDown = grey(fromFile, cx, top - d);
        EXPECT_EQ(grey(fromFile, right + d, cy), across);
        EXPECT_EQ(grey(fromFile, cx, bottom + d), upDown);
        if (d <= 20) {
            EXPECT_LT(across, 64);
            EXPECT_LT(upDown, 64);
        }
        if (d >= 190) {
            EXPECT_EQ(across, 255);
            EXPECT_EQ(upDown, 255);
        }
        for (int y : {top - d, cy, bottom + d})
            for (int x : {left - d, cx, right + d})
                EXPECT_EQ(grey(fromFile, x, y), grey(direct, x, y)) << x << "," << y;
    }
}
