#include "imaging/QzlRecords.h"
#include "imaging/kdImageText.h"
#include "imaging/kdImageVcl.h"
#include "platform/BmpStream.h"
#include "tests/TestSupport.h"
#include "tests/imaging/QzlFixture.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLocale>
#include <QRandomGenerator>

#include <cstring>
#include <memory>

using namespace qzlfixture;

namespace {

const QString VersionTooHigh = QStringLiteral("图像文件版本太高，请用更高版本的《Quorvel图像处理系统》打开该文件。");
const QString Version256Only = QStringLiteral("文件版本太高，请用更高版本的《Quorvel图像处理系统》打开该文件。");

// A stream made by ImageMagick from its arguments (the output name is added
// after the format prefix that ends the list).
QByteArray Magick(const QString& dir, const QString& name, QStringList args)
{
    const QString file = dir + QLatin1Char('/') + name;
    args.last() += file;
    QByteArray log;
    if (RunProgram(QStringLiteral("convert"), args, &log) != 0)
        return {};
    return ReadTestFile(file);
}

// The colour of an image layer: a red-blue gradient with an alpha falling from
// the top to the bottom, as a 32-bit V5 stream.
QByteArray MagickColour(const QString& dir, int w, int h)
{
    const QString size = QStringLiteral("%1x%2").arg(w).arg(h);
    return Magick(dir, QStringLiteral("colour%1.bmp").arg(size),
                  {QStringLiteral("-size"), size, QStringLiteral("gradient:red-blue"), QStringLiteral("("),
                   QStringLiteral("-size"), size, QStringLiteral("gradient:white-black"), QStringLiteral(")"),
                   QStringLiteral("-alpha"), QStringLiteral("off"), QStringLiteral("-compose"),
                   QStringLiteral("CopyOpacity"), QStringLiteral("-composite"), QStringLiteral("BMP:")});
}

QByteArray MagickGrey(const QString& dir, int w, int h, const QString& pattern)
{
    const QString size = QStringLiteral("%1x%2").arg(w).arg(h);
    return Magick(dir, QStringLiteral("grey%1%2.bmp").arg(size, pattern.left(4)),
                  {QStringLiteral("-size"), size, pattern, QStringLiteral("-type"), QStringLiteral("Grayscale"),
                   QStringLiteral("BMP3:")});
}

struct Fixture {
    QString Dir;
    QByteArray Colour;  // 6 x 4
    QByteArray Colour2; // 5 x 3
    QByteArray Mask;    // 3 x 2: fitted to its 5 x 3 layer
    QByteArray Shadow;  // 9 x 7
};

const Fixture& Streams()
{
    static const Fixture f = [] {
        Fixture s;
        s.Dir = MakeTestDir(QStringLiteral("qzl"));
        s.Colour = MagickColour(s.Dir, 6, 4);
        s.Colour2 = MagickColour(s.Dir, 5, 3);
        s.Mask = MagickGrey(s.Dir, 3, 2, QStringLiteral("xc:gray50"));
        s.Shadow = MagickGrey(s.Dir, 9, 7, QStringLiteral("radial-gradient:white-black"));
        return s;
    }();
    return f;
}

// Two image layers: the second with a mask of another size, a drop shadow, a
// colour overlay, a marker byte and a tagged link value.
std::vector<Layer> TwoLayers()
{
    const Fixture& s = Streams();
    std::vector<Layer> layers(2);
    layers[0].Name = QStringLiteral("底层");
    layers[0].Colour = s.Colour;
    layers[1].Name = QStringLiteral("top");
    layers[1].Left = 2;
    layers[1].Top = -1;
    layers[1].Opacity = 0.5;
    layers[1].BlendMode = 3;
    layers[1].Colour = s.Colour2;
    layers[1].Mask = s.Mask;
    layers[1].Effects[4] = s.Shadow;
    layers[1].Flags = {11};
    layers[1].Marker = 9;
    layers[1].LinkValue = 0x58580007;
    layers[1].Blocks->DropShadow.Size = 2;
    layers[1].Blocks->DropShadow.Opacity = 75;
    layers[1].Blocks->ColorOverlay.Opacity = 40;
    return layers;
}

QByteArray TwoLayerDocument(int version, const QByteArray& selection = {})
{
    TQzlFileHeader h = Header(version, 8, 5, 2);
    h.CurrLayerID = 1;
    h.Info1.Set(QStringLiteral("作者"));
    h.DPI = 300;
    h.EntryCount = 2;
    h.Entries[1][0] = 42;
    auto layers = TwoLayers();
    return Document(h, layers, selection);
}

QString Write(const QString& name, const QByteArray& bytes)
{
    const QString path = Streams().Dir + QLatin1Char('/') + name;
    EXPECT_TRUE(WriteTestFile(path, bytes));
    return path;
}

// What a component holds, to tell whether a failed load changed anything.
struct Snapshot {
    int Width, Height, Layers, Current;
    const void* FirstBitmap;
    bool CanReDraw;
    explicit Snapshot(const TkdImageVcl& img)
        : Width(img.ImageWidth), Height(img.ImageHeight), Layers(img.LayersCount), Current(img.CurrLayerID),
          FirstBitmap(img.Layers[0].Bitmap.get()), CanReDraw(img.CanReDraw)
    {
    }
    bool operator==(const Snapshot&) const = default;
};

std::unique_ptr<TkdImageVcl> HoldingADocument()
{
    auto img = std::make_unique<TkdImageVcl>();
    img->AutoSize = false;
    EXPECT_TRUE(img->NewImage(true, 0x00FF00, 24, 9, 9));
    return img;
}

} // namespace

TEST(QzlRecords, ShortFormsWidenIntoTheirBlocksAndBackAgain)
{
    TShadowStyleRcd full{};
    full.BlendMode = 3;
    full.Color = 0x123456;
    full.Opacity = 70;
    full.Spread = 4;
    full.Size = 9;
    full.OffsetX = -5;
    full.OffsetY = 6;
    full.StreamSize = 1234;
    full.Reserved720 = 77;
    full.Reserved724 = 88;
    TShadowShortRcd stored{};
    ShortenShadow(full, stored);
    const QByteArray bytes = BytesOf(stored);
    EXPECT_EQ(bytes.mid(40, 4), BytesOf(std::int32_t{1234})) << "the stream's size at stored offset 40";
    EXPECT_EQ(bytes.mid(44, 4), BytesOf(std::int32_t{77}));
    TShadowStyleRcd widened{};
    widened.UseContour = 1;
    widened.ContourPointCount = 3;
    ConvertShadowRcd(stored, widened);
    EXPECT_EQ(widened.UseContour, 0) << "the contour switch goes off";
    EXPECT_EQ(widened.ContourPointCount, 3) << "bytes not stored keep their value";
    widened.ContourPointCount = 0;
    EXPECT_EQ(BytesOf(widened), BytesOf(full));

    TStrokeStyleRcd stroke{};
    stroke.Size = 3;
    stroke.Soften = 1;
    stroke.Position = 2;
    stroke.StreamSize = 555;
    stroke.Reserved708 = 9;
    TStrokeShortRcd s{};
    ShortenStroke(stroke, s);
    EXPECT_EQ(BytesOf(s).mid(28, 4), BytesOf(std::int32_t{555}));
    TStrokeStyleRcd back{};
    ConvertStrokeRcd(s, back);
    EXPECT_EQ(BytesOf(back), BytesOf(stroke));
}

TEST(QzlReader, EveryVersionLoadsItsLayersStreamsAndFields)
{
    const Fixture& s = Streams();
    ASSERT_FALSE(s.Colour.isEmpty());
    ASSERT_EQ(s.Colour.mid(14, 4), BytesOf(std::uint32_t{124})) << "a V5 stream from ImageMagick";
    Bitmap expected;
    ASSERT_TRUE(ReadBmpStream(s.Colour, expected));
    for (int version = 256; version <= 261; ++version) {
        SCOPED_TRACE(version);
        const QByteArray mask4 = Selection(4, 0, 3, 1, MagickGrey(s.Dir, 30, 20, QStringLiteral("xc:white")));
        const QString path = Write(QStringLiteral("v%1.qzl").arg(version), TwoLayerDocument(version, mask4));
        TkdImageVcl img;
        ASSERT_TRUE(img.LoadFromFile(path));
        EXPECT_TRUE(img.ErrorText.isEmpty());
        EXPECT_EQ(img.ImageWidth, 8);
        EXPECT_EQ(img.ImageHeight, 5);
        ASSERT_EQ(img.LayersCount, 2);
        EXPECT_EQ(img.CurrLayerID, 1);
        EXPECT_TRUE(img.CanReDraw);
        ASSERT_TRUE(img.ShowBmp && img.BackBmp);
        EXPECT_EQ(img.ShowBmp->Width(), 8);
        EXPECT_EQ(img.BackBmp->ScanLine(0)[0], 192) << "the checkerboard starts grey";

        const TkdLayer& bottom = img.Layers[0];
        EXPECT_EQ(bottom.Name, QStringLiteral("底层"));
        ASSERT_EQ(bottom.Bitmap->Width(), 6);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const std::uint8_t* e = expected.ScanLine(y) + 4 * x;
                EXPECT_EQ(std::memcmp(bottom.Bitmap->ScanLine(y) + 3 * x, e, 3), 0);
                EXPECT_EQ(bottom.Alpha->ScanLine(y)[x], e[3]);
            }

        const TkdLayer& top = img.Layers[1];
        EXPECT_EQ(top.Left, 2);
        EXPECT_EQ(top.Top, -1);
        EXPECT_DOUBLE_EQ(top.Opacity, 0.5);
        EXPECT_EQ(top.BlendMode, 3);
        ASSERT_TRUE(top.HasMask && top.Mask);
        EXPECT_EQ(top.Mask->Width(), 5) << "a mask of another size is fitted to its layer";
        EXPECT_EQ(top.Mask->Height(), 3);
        EXPECT_EQ(top.StyleOn[StyleDropShadow], version >= 257);
        EXPECT_EQ(top.DropShadowBmp != nullptr, version >= 257);
        EXPECT_EQ(top.StyleOn[StyleColorOverlay], version >= 257);
        EXPECT_EQ(top.DropShadow.Size, version >= 257 ? 2 : 0);
        EXPECT_EQ(top.ColorOverlay.Opacity, version >= 257 ? 40 : 0);
        EXPECT_EQ(top.LayerTag, version >= 258 ? 9 : 0);
        EXPECT_EQ(top.LinkValue, version >= 260 ? 7 : 0);
        EXPECT_EQ(img.DocStrings[0], version >= 257 ? QStringLiteral("作者") : QString());
        EXPECT_EQ(img.DPI == 300, version >= 260);
        EXPECT_EQ(img.DocItemCount, version >= 260 ? 2 : 0);
        EXPECT_EQ(img.SelRgn.Active, version == 261);
        if (version == 261) {
            EXPECT_EQ(img.SelRgn.Mask->Width(), 30);
            EXPECT_EQ(img.SelRgn.Left, 3);
        }
    }
}

TEST(QzlReader, HeldValuesAndTheLinkTagRule)
{
    TQzlFileHeader h = Header(261, 4, 4, 1);
    h.CurrLayerID = 200;
    h.EntryCount = 500;
    std::vector<Layer> layers(1);
    layers[0].Colour = Stream32(4, 4, [](int, int) { return std::array<std::uint8_t, 4>{1, 2, 3, 4}; });
    layers[0].LinkValue = 0x58570007; // one upper byte is not "X"
    layers[0].Effects[14] = Stream8(8, 8, [](int x, int) { return x * 30; });
    layers[0].Blocks->Stroke.ContourPointCount = 9999;
    layers[0].Blocks->Stroke.Size = 1;
    layers[0].Flags = {12};
    layers[0].Blocks->GradientOverlay.StopCount = 1000;
    // Effect sizes the builders would work on for minutes, and a negative one.
    layers[0].Blocks->Stroke.Soften = 3;
    layers[0].Blocks->DropShadow.Size = 100000;
    layers[0].Blocks->OuterGlow.Spread = 7000;
    layers[0].Blocks->Bevel.Choke = -5;
    TkdImageVcl img;
    ASSERT_TRUE(img.LoadFromFile(Write(QStringLiteral("held.qzl"), Document(h, layers))));
    EXPECT_EQ(img.Layers[0].Stroke.Size, 1);
    EXPECT_EQ(img.Layers[0].Stroke.Soften, 3);
    EXPECT_EQ(img.Layers[0].DropShadow.Size, EffectSizeMax);
    EXPECT_EQ(img.Layers[0].OuterGlow.Spread, EffectSizeMax);
    EXPECT_EQ(img.Layers[0].Bevel.Choke, 0);
    EXPECT_EQ(img.CurrLayerID, 0);
    EXPECT_EQ(img.DocItemCount, QzlEntryMax);
    EXPECT_EQ(img.Layers[0].LinkValue, 0);
    EXPECT_EQ(img.Layers[0].Stroke.ContourPointCount, ContourPointMax);
    EXPECT_EQ(img.Layers[0].GradientOverlay.StopCount, GradientStopMax);
    EXPECT_TRUE(img.Layers[0].StyleOn[StyleGradientOverlay]) << "the gradient is drawn again";
    ASSERT_TRUE(img.Layers[0].GradientOverlayBmp);
    EXPECT_EQ(img.Layers[0].GradientOverlayBmp->Width(), 4);

    h.EntryCount = -3;
    ASSERT_TRUE(img.LoadFromFile(Write(QStringLiteral("held2.qzl"), Document(h, layers))));
    EXPECT_EQ(img.DocItemCount, 0);
}

// A damaged file changes nothing and says nothing; a version the reader does
// not know and a canvas it refuses say why, the canvas naming the file and
// its size.
TEST(QzlReader, BadFilesChangeNothingAndOnlyVersionsAndCanvasesSpeak)
{
    const QByteArray good = TwoLayerDocument(260);
    auto with = [&](int at, const QByteArray& bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    const int stream0 = 1044 + 2296; // first layer's colour-stream size
    struct Bad {
        const char* name;
        QByteArray file;
        QString message; // "%1": the file's path
    };
    const QString side =
        QStringLiteral("; each side of a layered document may be 1 to %1 pixels.").arg(QLocale().toString(30000));
    TQzlFileHeader header{};
    std::memcpy(&header, good.constData(), sizeof header);
    const auto canvas = [&](int w, int h) {
        return QStringLiteral("The layered document \"%1\" is ") + QStringLiteral("%1 x %2 pixels").arg(w).arg(h) + side;
    };
    const Bad cases[] = {
        {"short file", good.left(1043), {}},
        {"foreign magic", with(0, "KDL"), {}},
        {"zero width", with(8, BytesOf(std::int32_t{0})), canvas(0, header.ImageHeight)},
        {"negative height", with(12, BytesOf(std::int32_t{-4})), canvas(header.ImageWidth, -4)},
        {"wider than the limit", with(8, BytesOf(std::int32_t{30001})), canvas(30001, header.ImageHeight)},
        {"layers beyond the end", with(36, BytesOf(std::uint32_t(good.size() + 1))), {}},
        {"colour stream larger than the file", with(stream0, BytesOf(std::uint32_t{0x7FFFFFF0})), {}},
        {"colour stream that is not a bitmap", with(1044 + 8440, "XM"), {}},
        {"one layer more than stored", with(24, QByteArray(1, '\3')), {}},
        {"newer version", with(4, BytesOf(std::uint16_t{262})), VersionTooHigh},
        {"older version", with(4, BytesOf(std::uint16_t{255})), VersionTooHigh},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        auto img = HoldingADocument();
        const Snapshot before(*img);
        const QString path = Write(QStringLiteral("bad.qzl"), c.file);
        EXPECT_FALSE(img->LoadFromFile(path));
        EXPECT_EQ(img->ErrorText, c.message.contains(QStringLiteral("%1")) ? c.message.arg(QDir::toNativeSeparators(path))
                                                                            : c.message);
        EXPECT_TRUE(Snapshot(*img) == before);
    }
    TkdImageVcl img;
    EXPECT_FALSE(img.LoadFromFile(Streams().Dir + QStringLiteral("/missing.qzl")));
    EXPECT_TRUE(img.ErrorText.isEmpty());
    EXPECT_FALSE(img.LoadVersion256(Write(QStringLiteral("v257.qzl"), TwoLayerDocument(257))));
    EXPECT_EQ(img.ErrorText, Version256Only);
    EXPECT_EQ(img.LayersCount, 0) << "a failed load leaves a new component empty";
}

// Every prefix of a small document, and seeded byte flips, give False with
// the component as it was, or a whole document; the stored selection at the
// end is optional.
TEST(QzlReader, EveryPrefixAndSeededFlipsFailCleanly)
{
    const Fixture& s = Streams();
    TQzlFileHeader h = Header(261, 6, 4, 1);
    std::vector<Layer> layers(1);
    layers[0].Colour = Stream32(3, 2, [](int x, int y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 80), std::uint8_t(y * 90), 7, std::uint8_t(x * 100)};
    });
    layers[0].Mask = Stream8(3, 2, [](int x, int) { return x * 100; });
    layers[0].Effects[4] = Stream8(5, 4, [](int x, int y) { return x * y * 10; });
    const QByteArray body = Document(h, layers);
    const QByteArray doc = Document(h, layers, Selection(4, 0, 1, 1, Stream8(2, 2, [](int, int) { return 255; })));
    ASSERT_NE(s.Dir, QString());
    auto img = HoldingADocument();
    Snapshot before(*img);
    const QString path = Streams().Dir + QStringLiteral("/prefix.qzl");
    // From the whole file down, each prefix by cutting the one file shorter.
    ASSERT_TRUE(WriteTestFile(path, doc));
    for (qsizetype n = doc.size() - 1; n >= 0; --n) {
        ASSERT_TRUE(QFile::resize(path, n));
        const bool whole = n >= body.size();
        ASSERT_EQ(img->LoadFromFile(path), whole) << n;
        if (!whole) {
            ASSERT_TRUE(Snapshot(*img) == before) << n;
        } else {
            EXPECT_EQ(img->SelRgn.Active, false) << n << ": a selection cut short is no selection";
            img = HoldingADocument();
            before = Snapshot(*img);
        }
    }
    // Flips are written into the one file in place and undone after the load.
    ASSERT_TRUE(WriteTestFile(path, doc));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QRandomGenerator rng(261);
    for (int i = 0; i < 800; ++i) {
        const qint64 at[2] = {rng.bounded(doc.size()), rng.bounded(doc.size())};
        for (qint64 a : at) {
            file.seek(a);
            file.putChar(static_cast<char>(rng.bounded(256)));
        }
        file.flush();
        if (!img->LoadFromFile(path)) {
            EXPECT_TRUE(Snapshot(*img) == before) << i;
        } else {
            EXPECT_TRUE(img->CanReDraw);
            EXPECT_LE(img->LayersCount, 255);
            img = HoldingADocument();
            before = Snapshot(*img);
        }
        for (qint64 a : at) {
            file.seek(a);
            file.putChar(doc[a]);
        }
        file.flush();
    }
}

TEST(SelectionBlock, ShortForeignAndOverlongBlocksChangeNothing)
{
    const QByteArray mask = Stream8(30, 20, [](int x, int) { return x < 15 ? 255 : 0; });
    struct Case {
        const char* name;
        QByteArray block;
    };
    const Case refused[] = {
        {"19 bytes", Selection(4, 0, 0, 0, mask).left(19)},
        {"foreign magic", QByteArray("\3SEX") + Selection(4, 0, 0, 0, mask).mid(4)},
        {"box without its corners (43 bytes)", Selection(0, 0, 0, 0, QByteArray(23, '\0'))},
        {"more than 10,000 points", Selection(3, 10001, 0, 0, QByteArray(10001 * 8, '\0'))},
        {"more points than the bytes hold", Selection(5, 3, 0, 0, QByteArray(16, '\0'))},
        {"a mask that is not a bitmap", Selection(4, 0, 0, 0, QByteArray(60, 'x'))},
        {"unknown kind", Selection(6, 0, 0, 0, QByteArray(24, '\0'))},
    };
    for (const Case& c : refused) {
        auto img = HoldingADocument();
        EXPECT_FALSE(img->ReadSelectionBlock(c.block)) << c.name;
        EXPECT_FALSE(img->SelRgn.Active) << c.name;
        EXPECT_FALSE(img->SelRgn.Mask) << c.name;
    }
    auto img = HoldingADocument();
    ASSERT_TRUE(img->ReadSelectionBlock(Selection(4, 0, 5, 6, mask)));
    EXPECT_TRUE(img->SelRgn.Active);
    EXPECT_EQ(img->SelRgn.Kind, 4);
    EXPECT_EQ(img->SelRgn.Left, 5);
    EXPECT_EQ(img->SelRgn.Top, 6);
    ASSERT_EQ(img->SelRgn.Mask->Width(), 30);
    EXPECT_EQ(img->SelRgn.Mask->Height(), 20);
    EXPECT_EQ(img->SelRgn.Mask->ScanLine(3)[14], 255);
    EXPECT_EQ(img->SelRgn.Mask->ScanLine(3)[15], 0);

    // Shapes are stored from their origin and built on the current layer.
    QByteArray box;
    for (std::int32_t v : {1, 1, 4, 3, 0, 0})
        box += BytesOf(v);
    ASSERT_TRUE(img->ReadSelectionBlock(Selection(0, 0, 2, 2, box)));
    EXPECT_EQ(img->SelRgn.Kind, 0);
    EXPECT_EQ(img->SelRgn.PointCount, 2);
    EXPECT_EQ(img->SelRgn.Points[0], QPoint(3, 3));
    EXPECT_EQ(img->SelRgn.Points[1], QPoint(6, 5));
    ASSERT_TRUE(img->SelRgn.Mask);
    const Bitmap& m = *img->SelRgn.Mask;
    const int ox = img->SelRgn.Left, oy = img->SelRgn.Top;
    EXPECT_EQ(m.ScanLine(3 - oy)[3 - ox], 255);
    EXPECT_EQ(m.ScanLine(4 - oy)[5 - ox], 255);
    EXPECT_EQ(m.ScanLine(3 - oy)[2 - ox], 0);
    EXPECT_EQ(m.ScanLine(3 - oy)[6 - ox], 0);
    QByteArray triangle;
    for (std::int32_t v : {0, 0, 6, 0, 0, 6})
        triangle += BytesOf(v);
    ASSERT_TRUE(img->ReadSelectionBlock(Selection(3, 3, 1, 1, triangle)));
    EXPECT_EQ(img->SelRgn.PointCount, 3);
    EXPECT_EQ(img->SelRgn.Points[2], QPoint(1, 7));

    // A polygon of no points (found by fuzzing: it copied from nowhere).
    const bool built = img->ReadSelectionBlock(Selection(3, 0, 0, 0, QByteArray(40, '\5')));
    EXPECT_EQ(img->SelRgn.PointCount, built ? 0 : 3) << "built, or the triangle as it was";

    // Without a layer to build on, the selection held stays as it was.
    TkdImageVcl empty;
    EXPECT_FALSE(empty.ReadSelectionBlock(Selection(0, 0, 2, 2, box)));
    EXPECT_FALSE(empty.SelRgn.Active);
    EXPECT_FALSE(empty.SelRgn.Mask);
}

TEST(QzlReader, TextLayersAreDrawnFromTheirRecordsAndTheirMasksFitted)
{
    TQzlFileHeader h = Header(260, 200, 80, 1);
    std::vector<Layer> layers(1);
    layers[0].Kind = 1;
    layers[0].Left = 10;
    layers[0].Mask = Stream8(3, 3, [](int, int) { return 255; });
    TTextLayerRcd& text = layers[0].Blocks->Head.TextInfo;
    SetRecordText(text, QStringLiteral("Ab"));
    text.FontName.Set(QStringLiteral("DejaVu Sans"));
    text.Size = 24;
    text.Color = 0x0000FF;
    TkdImageVcl img;
    ASSERT_TRUE(img.LoadFromFile(Write(QStringLiteral("text.qzl"), Document(h, layers))));
    const TkdLayer& l = img.Layers[0];
    ASSERT_TRUE(l.Bitmap && !l.Bitmap->IsEmpty());
    EXPECT_GT(l.Alpha->Width(), 10);
    ASSERT_TRUE(l.Mask);
    EXPECT_EQ(l.Mask->Width(), l.Bitmap->Width());
    EXPECT_EQ(l.Mask->Height(), l.Bitmap->Height());
    int ink = 0;
    for (int y = 0; y < l.Alpha->Height(); ++y)
        for (int x = 0; x < l.Alpha->Width(); ++x)
            ink += l.Alpha->ScanLine(y)[x] > 128;
    EXPECT_GT(ink, 20) << "the text was drawn";
}

// A text layer whose font is missing is drawn in another font and its effects
// are made again: a drop shadow stored at size 4000 is rebuilt at the held
// size (in a moment; at its own size it took most of a minute and a quarter
// of a gigabyte), centred where the file placed it. An image layer keeps its
// stored shadow bitmap where the file put it.
TEST(QzlReader, ALargeStoredShadowOfATextLayerIsRebuiltAtTheHeldSizeInPlace)
{
    constexpr int StoredSize = 4000, DX = 6, DY = -4;
    TQzlFileHeader h = Header(260, 300, 120, 2);
    std::vector<Layer> layers(2);
    const QByteArray storedShadow = Stream8(9, 7, [](int x, int y) { return x * y * 4; });
    for (Layer& l : layers) {
        l.Effects[StyleDropShadow] = storedShadow;
        l.Blocks->DropShadow.Size = StoredSize;
        l.Blocks->DropShadow.Opacity = 80;
        l.Blocks->DropShadow.OffsetX = DX - 2 * StoredSize;
        l.Blocks->DropShadow.OffsetY = DY - 2 * StoredSize;
    }
    layers[0].Colour = Stream32(6, 4, [](int, int) { return std::array<std::uint8_t, 4>{9, 9, 9, 255}; });
    layers[1].Kind = 1;
    layers[1].Left = 20;
    layers[1].Top = 10;
    TTextLayerRcd& text = layers[1].Blocks->Head.TextInfo;
    SetRecordText(text, QStringLiteral("Ab"));
    text.FontName.Set(QStringLiteral("No Such Font Qz55"));
    text.Size = 24;
    ASSERT_NE(SubstituteFontName(QStringLiteral("No Such Font Qz55")), QStringLiteral("No Such Font Qz55"));
    const QString path = Write(QStringLiteral("bigshadow.qzl"), Document(h, layers));

    TkdImageVcl img;
    img.AutoSize = false;
    const bool measured = ResetPeakMemory();
    const double cpu = ProcessCpuSeconds();
    ASSERT_TRUE(img.LoadFromFile(path));
    const double seconds = ProcessCpuSeconds() - cpu;
    EXPECT_LT(seconds, 20.0);
    if (measured) {
        EXPECT_LT(PeakMemoryMiB(), 200.0);
    }

    const TkdLayer& image = img.Layers[0];
    ASSERT_TRUE(image.DropShadowBmp);
    EXPECT_EQ(image.DropShadowBmp->Width(), 9) << "the stored bitmap";
    EXPECT_EQ(image.DropShadow.OffsetX, DX - 2 * StoredSize);
    EXPECT_EQ(image.DropShadow.Size, EffectSizeMax);

    TkdLayer& t = img.Layers[1];
    ASSERT_TRUE(t.DropShadowBmp);
    EXPECT_EQ(t.DropShadow.Size, EffectSizeMax);
    const int w = t.Bitmap->Width(), hgt = t.Bitmap->Height();
    ASSERT_GT(w, 10);
    // What was made is the part of the shadow the 300 x 120 canvas shows.
    const Bitmap shown = *t.DropShadowBmp;
    const int sx = t.Left + t.DropShadow.OffsetX, sy = t.Top + t.DropShadow.OffsetY;
    EXPECT_GE(sx, 0);
    EXPECT_GE(sy, 0);
    EXPECT_LE(sx + shown.Width(), 300);
    EXPECT_LE(sy + shown.Height(), 120);
    Bitmap flat;
    EXPECT_TRUE(img.FlattenToBitmap(flat, true));

    // The whole shadow, made again where the file placed it: its middle
    // stands DX, DY from the layer's middle, and the part made at loading
    // holds its bytes.
    t.DropShadow.OffsetX = DX - 2 * EffectSizeMax;
    t.DropShadow.OffsetY = DY - 2 * EffectSizeMax;
    ASSERT_TRUE(img.RefreshDropShadow(1));
    const Bitmap& whole = *t.DropShadowBmp;
    EXPECT_EQ(whole.Width(), w + 4 * EffectSizeMax);
    EXPECT_EQ(whole.Height(), hgt + 4 * EffectSizeMax);
    const int wx = t.Left + t.DropShadow.OffsetX, wy = t.Top + t.DropShadow.OffsetY;
    int differing = 0, inked = 0;
    for (int y = 0; y < shown.Height(); ++y)
        for (int x = 0; x < shown.Width(); ++x) {
            const std::uint8_t v = shown.ScanLine(y)[x];
            differing += v != whole.ScanLine(sy + y - wy)[sx + x - wx];
            inked += v != 0;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(inked, 1000);
}

namespace {

// l made a text layer of the words in DejaVu Sans.
void MakeText(Layer& l, const QString& words, int size, int left, int top, TColor colour)
{
    l.Kind = 1;
    l.Left = left;
    l.Top = top;
    TTextLayerRcd& t = l.Blocks->Head.TextInfo;
    SetRecordText(t, words);
    t.FontName.Set(QStringLiteral("DejaVu Sans"));
    t.Size = size;
    t.Color = colour;
}

// An ordinary document of an image layer and text layers with effects, one of
// them running off the canvas on the right, one off the left and the bottom,
// and one glow at the largest blur. Every shape effect has a small stored
// bitmap, as the files carry them.
std::vector<Layer> EffectsDocumentLayers()
{
    std::vector<Layer> layers(4);
    layers[0].Colour = Stream32(360, 200, [](int x, int y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 2 / 3), std::uint8_t(y + 40), std::uint8_t((x + y) / 3),
                                           255};
    });
    const QByteArray stored = Stream8(12, 9, [](int x, int y) { return (x * 21 + y * 13) & 0xFF; });
    const auto text = MakeText;

    Layer& title = layers[1];
    text(title, QStringLiteral("Album"), 36, 20, 10, 0x2040C0);
    title.Blocks->Head.TextInfo.Bold = 1;
    TQzlLayerRcd& a = *title.Blocks;
    a.DropShadow.Opacity = 75;
    a.DropShadow.Spread = 4;
    a.DropShadow.Size = 12;
    a.DropShadow.OffsetX = 5 - 2 * 12;
    a.DropShadow.OffsetY = 6 - 2 * 12;
    a.OuterGlow.Opacity = 60;
    a.OuterGlow.Color = 0x00FFFF;
    a.OuterGlow.Size = 8;
    a.OuterGlow.OffsetX = a.OuterGlow.OffsetY = -16;
    a.Stroke.Opacity = 100;
    a.Stroke.Size = 3;
    a.Stroke.Soften = 1;
    a.Stroke.Position = 0;
    a.Stroke.Color = 0xFFFFFF;
    a.Stroke.OffsetX = a.Stroke.OffsetY = -8;
    for (int flag : {StyleDropShadow, StyleOuterGlow, StyleStroke})
        title.Effects[flag] = stored;

    Layer& right = layers[2];
    text(right, QStringLiteral("Qz 2006"), 30, 250, 120, 0x10A030);
    TQzlLayerRcd& b = *right.Blocks;
    b.InnerShadow.Opacity = 80;
    b.InnerShadow.Choke = 2;
    b.InnerShadow.Size = 6;
    b.InnerShadow.OffsetX = 3 - 2 * 6;
    b.InnerShadow.OffsetY = 3 - 2 * 6;
    b.InnerGlow.Opacity = 70;
    b.InnerGlow.Color = 0xFFFFA0;
    b.InnerGlow.Size = 5;
    b.InnerGlow.OffsetX = b.InnerGlow.OffsetY = -10;
    b.Bevel.BevelKind = 0;
    b.Bevel.Size = 6;
    b.Bevel.Choke = 1;
    b.Bevel.HighlightMode = 0;
    b.Bevel.HighlightOpacity = 75;
    b.Bevel.HighlightColor = 0xFFFFFF;
    b.Bevel.ShadowMode = 0;
    b.Bevel.ShadowOpacity = 75;
    b.Bevel.ShadowColor = 0x000000;
    b.Bevel.HighlightOffsetX = b.Bevel.HighlightOffsetY = -2 - 12;
    b.Bevel.ShadowOffsetX = b.Bevel.ShadowOffsetY = 2 - 12;
    b.ColorOverlay.Opacity = 30;
    b.ColorOverlay.Color = 0x800080;
    for (int flag : {StyleInnerShadow, StyleInnerGlow, StyleBevel})
        right.Effects[flag] = stored;
    right.Flags = {StyleColorOverlay};

    Layer& left = layers[3];
    text(left, QStringLiteral("Edge"), 28, -30, 160, 0xC02020);
    left.Blocks->Head.TextInfo.Smooth = 2;
    TQzlLayerRcd& c = *left.Blocks;
    c.OuterGlow.Opacity = 90;
    c.OuterGlow.Color = 0xFF8000;
    c.OuterGlow.Spread = 20;
    c.OuterGlow.Size = 150;
    c.OuterGlow.OffsetX = c.OuterGlow.OffsetY = -300;
    c.Stroke.Opacity = 100;
    c.Stroke.Size = 4;
    c.Stroke.Position = 2;
    c.Stroke.Color = 0x000080;
    c.Stroke.OffsetX = c.Stroke.OffsetY = -8;
    for (int flag : {StyleOuterGlow, StyleStroke})
        left.Effects[flag] = stored;
    return layers;
}

QString PixelsHash(const Bitmap& b)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < b.Height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(b.ScanLine(y)), b.Width() * b.BytesPerPixel()));
    return QString::fromLatin1(hash.result().toHex());
}

// The document of the layers on an opaque canvas of w x h, loaded and
// flattened as the photo import does: the hash of its picture, or "" when
// it does not load and flatten to the canvas size, or when the picture
// differs from the one of the document loaded whole and then flattened. A
// document saved long ago has every effect of its text made again.
std::string FlattenedHash(const QString& name, int version, int w, int h, std::vector<Layer>& layers,
                          bool savedLongAgo)
{
    TQzlFileHeader header = Header(version, w, h, static_cast<int>(layers.size()));
    header.OpaqueBackground = 1;
    const QString path = Write(name, Document(header, layers));
    if (savedLongAgo) {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite) ||
            !file.setFileTime(QDateTime(QDate(2005, 6, 1), QTime(12, 0)), QFileDevice::FileModificationTime))
            return {};
    }
    TkdImageVcl img, whole;
    img.AutoSize = whole.AutoSize = false;
    Bitmap flat, wholeFlat;
    if (!img.LoadPicture(path, flat) || flat.Width() != w || flat.Height() != h || img.ShowBmp)
        return {};
    if (!whole.LoadFromFile(path) || !whole.FlattenToBitmap(wholeFlat, false) ||
        PixelsHash(wholeFlat) != PixelsHash(flat))
        return {};
    return PixelsHash(flat).toStdString();
}

} // namespace

// The picture of an ordinary document with text layers and effects, loaded
// and flattened as the photo import does, stays byte for byte what it was:
// once with the effects the file stores, once with every effect of its text
// made again (a document saved before the text drawing changed).
TEST(QzlReader, TextLayersWithEffectsFlattenToTheSamePicture)
{
    if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
        GTEST_SKIP() << "the pictures were recorded with DejaVu Sans";
    struct Case {
        int version;
        bool savedLongAgo;
        const char* sha1;
    };
    for (const Case& c : {Case{261, false, "80354bb2a0530345e62e6ea7bb5a6b3f199f6cb3"},
                         Case{259, true, "71ddc88f639bfd0f783ed8feb4ed1e1f080677fb"}}) {
        SCOPED_TRACE(c.version);
        std::vector<Layer> layers = EffectsDocumentLayers();
        EXPECT_EQ(FlattenedHash(QStringLiteral("effects%1.qzl").arg(c.version), c.version, 360, 200, layers,
                                c.savedLongAgo),
                  std::string(c.sha1));
    }
}

namespace {

// A gradient block of the kind with the stops (colour, share) given.
void SetGradient(TGradientStyleRcd& g, std::uint8_t kind, std::initializer_list<std::pair<TColor, double>> stops)
{
    g.GradientKind = kind;
    g.StopCount = 0;
    for (const auto& [colour, share] : stops) {
        g.Stops[g.StopCount].Color = colour;
        g.Stops[g.StopCount].Share = share;
        ++g.StopCount;
    }
}

void PutBigEndian32(char* p, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// Text layers of every kind a document holds, each running off an edge of
// a 360 x 240 canvas: an outline with a wide pen, a masked text, a gradient
// fill with a stroke and its gradient, a pattern, text on an arc, placed
// characters, turned text outlined with a thin dashed pen, and a fill of
// ellipses.
std::vector<Layer> EveryKindDocumentLayers(const QString& font)
{
    std::vector<Layer> layers(9);
    layers[0].Colour = Stream32(360, 240, [](int x, int y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 2 / 3), std::uint8_t(y + 10), std::uint8_t((x + y) / 3),
                                           255};
    });
    const auto text = [&](Layer& l, const QString& words, int size, int left, int top, TColor colour) -> TQzlLayerRcd& {
        l.Kind = 1;
        l.Left = left;
        l.Top = top;
        TTextLayerRcd& t = l.Blocks->Head.TextInfo;
        SetRecordText(t, words);
        t.FontName.Set(font);
        t.Size = size;
        t.Color = colour;
        return *l.Blocks;
    };
    const auto gradient = [](TGradientStyleRcd& g, std::uint8_t kind, TColor from, TColor to) {
        SetGradient(g, kind, {{from, 0.4}, {to, 0.6}});
        g.Opacity = 90;
    };
    const QByteArray stored = Stream8(12, 9, [](int x, int y) { return (x * 21 + y * 13) & 0xFF; });

    TQzlLayerRcd& outline = text(layers[1], QStringLiteral("Qz"), -120, 280, 20, 0x2040C0);
    outline.Head.TextOutline.Marker = TextOutlineMarker;
    outline.Head.TextOutline.PenWidth = 3;
    outline.Head.TextOutline.BrushColor = RgbColor(160, 160, 160);

    text(layers[2], QStringLiteral("Mask"), -90, 40, 190, 0x10A030);
    layers[2].Mask = Stream8(4, 4, [](int x, int y) { return 40 + x * 50 + y * 10; });

    TQzlLayerRcd& filled = text(layers[3], QStringLiteral("Grad"), -100, -60, 60, 0xC02020);
    gradient(filled.GradientOverlay, 1, RgbColor(255, 230, 120), RgbColor(120, 40, 0));
    filled.Stroke.Opacity = 100;
    filled.Stroke.Size = 3;
    filled.Stroke.Position = 0;
    filled.Stroke.OffsetX = filled.Stroke.OffsetY = -6;
    gradient(filled.StrokeGradient, 0, RgbColor(0, 0, 255), RgbColor(0, 255, 0));
    layers[3].Effects[StyleStroke] = stored;
    layers[3].Flags = {StyleGradientOverlay, StyleStrokeGradient};

    TQzlLayerRcd& patterned = text(layers[4], QStringLiteral("Pat"), -100, 150, -40, 0x808000);
    patterned.Pattern.Opacity = 80;
    layers[4].Effects[StylePattern] = Stream32(5, 3, [](int x, int y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 60), std::uint8_t(y * 100), 200, 255};
    });

    TQzlLayerRcd& arc = text(layers[5], QStringLiteral("ARC OF TEXT"), -40, 210, 90, 0x3050E0);
    arc.Head.TextInfo.Layout = 4;
    arc.Head.TextInfo.Spacing = (150 << 16) | 300;
    arc.Head.TextOutline.ArcSpacing = 4;

    TQzlLayerRcd& placed = text(layers[6], QStringLiteral("XYZ"), -60, 0, 0, 0x600060);
    placed.Head.TextInfo.Layout = 5;
    const std::int32_t at[3][3] = {{10, 10, 0}, {290, 150, 30}, {330, 200, -20}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            PutBigEndian32(placed.Head.TextInfo.Text + 600 + 12 * i + 4 * k, at[i][k]);

    TQzlLayerRcd& dashed = text(layers[7], QStringLiteral("Dash"), -80, 250, 150, 0x000000);
    dashed.Head.TextInfo.Layout = 1;
    dashed.Head.TextInfo.Spacing = 20;
    dashed.Head.TextOutline.Marker = TextOutlineMarker;
    dashed.Head.TextOutline.PenWidth = 1;
    dashed.Head.TextOutline.PenStyle = 1;
    dashed.Head.TextOutline.BrushStyle = 1;

    TQzlLayerRcd& rings = text(layers[8], QStringLiteral("Ring"), -90, 300, 120, 0x000000);
    gradient(rings.GradientOverlay, 3, RgbColor(255, 255, 255), RgbColor(0, 0, 160));
    rings.Head.TextInfo.Smooth = 2;
    layers[8].Flags = {StyleGradientOverlay};
    return layers;
}

} // namespace

// The picture of a document whose text layers of every kind run off the
// canvas, loaded and flattened as the photo import does, stays byte for
// byte what it was: with the effects the file stores and with them made
// again, with text cropped to its ink as the running program crops it and
// without.
TEST(QzlReader, TextLayersOfEveryKindFlattenToTheSamePicture)
{
    if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
        GTEST_SKIP() << "the pictures were recorded with DejaVu Sans";
    struct Case {
        bool savedLongAgo;
        bool crop;
        const char* sha1;
    };
    const bool savedCrop = CropTextLayers;
    for (const Case& c : {Case{false, false, "acf25c3b0ec0f375baefcd95f1e65dd1deabf364"},
                          Case{false, true, "b594399e24d30799298445b2e3946e758c3679aa"},
                          Case{true, false, "cbf50e58eacecf9cc2c1b04499763f2e2ffe5fda"},
                          Case{true, true, "7d0fa18ab698d71bb614a7a895ba535c10a55ecd"}}) {
        SCOPED_TRACE(testing::Message() << (c.savedLongAgo ? "effects made again" : "stored effects")
                                        << (c.crop ? ", cropped to the ink" : ""));
        CropTextLayers = c.crop;
        std::vector<Layer> layers = EveryKindDocumentLayers(QStringLiteral("DejaVu Sans"));
        const int version = c.savedLongAgo ? 259 : 261;
        EXPECT_EQ(FlattenedHash(QStringLiteral("everykind%1.qzl").arg(version), version, 360, 240, layers,
                                c.savedLongAgo),
                  std::string(c.sha1));
    }
    CropTextLayers = savedCrop;
}

// Remaking the effects of text whose font is missing is bounded by the
// pixels it shapes: in a document of many layers of a large letter with every
// shape effect at 250, the first layers' effects are made again and the last
// ones keep the effects the file stores, where the file put them; the whole
// loads and flattens in seconds.
TEST(QzlReader, RemadeTextEffectsAreBoundedAndLaterLayersKeepTheStoredOnes)
{
    constexpr int Count = 12, StoredWidth = 7;
    const QByteArray stored = Stream8(StoredWidth, 5, [](int x, int y) { return x * 30 + y; });
    std::vector<Layer> layers(Count);
    for (Layer& l : layers) {
        l.Kind = 1;
        l.Left = 100;
        l.Top = 50;
        TQzlLayerRcd& r = *l.Blocks;
        for (TShadowStyleRcd* b : {&r.DropShadow, &r.InnerShadow}) {
            b->Opacity = 50;
            b->Spread = b->Size = EffectSizeMax;
            b->OffsetX = b->OffsetY = 3;
        }
        for (TGlowStyleRcd* b : {&r.OuterGlow, &r.InnerGlow}) {
            b->Opacity = 50;
            b->Spread = b->Size = EffectSizeMax;
        }
        r.Bevel.Size = r.Bevel.Choke = EffectSizeMax;
        r.Stroke.Size = r.Stroke.Soften = EffectSizeMax;
        r.Stroke.Opacity = 50;
        for (int flag : {StyleDropShadow, StyleInnerShadow, StyleOuterGlow, StyleInnerGlow, StyleBevel, StyleStroke})
            l.Effects[flag] = stored;
        TTextLayerRcd& text = r.Head.TextInfo;
        SetRecordText(text, QStringLiteral("W"));
        text.FontName.Set(QStringLiteral("No Such Font Qz55"));
        text.Size = -800;
    }
    const QString path = Write(QStringLiteral("manyeffects.qzl"), Document(Header(261, 1200, 900, Count), layers));

    TkdImageVcl img;
    img.AutoSize = false;
    const double cpu = ProcessCpuSeconds();
    ASSERT_TRUE(img.LoadFromFile(path));
    Bitmap flat;
    ASSERT_TRUE(img.FlattenToBitmap(flat, true));
    EXPECT_LT(ProcessCpuSeconds() - cpu, 60.0);
    const TkdLayer& first = img.Layers[0];
    const TkdLayer& last = img.Layers[Count - 1];
    ASSERT_TRUE(first.DropShadowBmp && last.DropShadowBmp);
    EXPECT_NE(first.DropShadowBmp->Width(), StoredWidth) << "made again";
    EXPECT_EQ(last.DropShadowBmp->Width(), StoredWidth) << "as stored";
    EXPECT_EQ(last.DropShadow.OffsetX, 3) << "where the file put it";
    EXPECT_EQ(last.StrokeBmp->Width(), StoredWidth);
}

namespace {

// What a text layer may carry besides its effects, each laid over the whole
// layer or drawn glyph by glyph.
void WideOutline(Layer& l)
{
    TTextOutlineRcd& o = l.Blocks->Head.TextOutline;
    o.Marker = TextOutlineMarker;
    o.PenWidth = 5;
    o.BrushColor = RgbColor(150, 150, 150);
}
void ThinDashedOutline(Layer& l)
{
    TTextOutlineRcd& o = l.Blocks->Head.TextOutline;
    o.Marker = TextOutlineMarker;
    o.PenWidth = 1;
    o.PenStyle = 1;
    o.BrushStyle = 1;
}
void HatchedOutline(Layer& l)
{
    TTextOutlineRcd& o = l.Blocks->Head.TextOutline;
    o.Marker = TextOutlineMarker;
    o.PenWidth = 2;
    o.BrushStyle = 4;
    o.BrushColor = RgbColor(255, 255, 255);
}
void Masked(Layer& l)
{
    l.Mask = Stream8(4, 4, [](int x, int y) { return 30 + x * 60 + y * 5; });
}
template <std::uint8_t Kind, std::int32_t Angle = 0>
void Gradient(Layer& l)
{
    TGradientStyleRcd& g = l.Blocks->GradientOverlay;
    SetGradient(g, Kind, {{RgbColor(255, 230, 120), 0.3}, {RgbColor(200, 20, 20), 0.5}, {RgbColor(20, 20, 200), 0.2}});
    g.Angle = Angle;
    g.Opacity = 85;
    l.Flags.push_back(StyleGradientOverlay);
}
void Patterned(Layer& l)
{
    l.Blocks->Pattern.Opacity = 90;
    l.Effects[StylePattern] = Stream32(7, 5, [](int x, int y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 36), std::uint8_t(y * 60), 220, 255};
    });
}
void StrokeGradient(Layer& l)
{
    SetGradient(l.Blocks->StrokeGradient, 0, {{RgbColor(0, 0, 255), 0.5}, {RgbColor(0, 255, 0), 0.5}});
    l.Flags.push_back(StyleStrokeGradient);
    Masked(l);
}
void Placed(Layer& l)
{
    const std::int32_t at[3][3] = {{-40, 20, 0}, {120, 60, 30}, {170, -30, -20}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            PutBigEndian32(l.Blocks->Head.TextInfo.Text + 600 + 12 * i + 4 * k, at[i][k]);
}

} // namespace

// Text running far off a small canvas is drawn only where the canvas shows
// it: the picture is byte for byte the one the whole drawing gives (the same
// layers moved onto a canvas that holds every letter, the part compared),
// and the text layer holds no more than the canvas, or, where its effects
// are made again, than the part of the text those effects take in. So it is
// with every kind of text: outlined, masked, under a gradient fill or a
// pattern, on an arc or of placed characters, its mask and fills holding
// the same part.
TEST(QzlReader, TextIsDrawnOnlyWhereTheCanvasShowsIt)
{
    constexpr int W = 200, H = 120;
    // The reference canvas holds the layers moved by Shift each way (a
    // multiple of the checkerboard's squares).
    constexpr int Shift = 2048, BigW = 4400, BigH = 2600;
    struct Case {
        const char* name;
        QString words;
        int left, top;
        int size; // below 0 a pixel height
        int smooth;
        std::uint8_t layout;
        std::int32_t spacing; // layout 1: the angle
        bool fontMissing;     // the effects are made again
        bool crop;            // text layers cropped to their ink
        int shadowX, shadowY;
        void (*extra)(Layer&) = nullptr;
    };
    const Case cases[] = {
        {"off the right and the bottom", QStringLiteral("WWWW"), 60, 40, -300, 0, 0, 0, false, false, 6, 5},
        {"smoothed, off the left and the top", QStringLiteral("WWWW"), -500, -150, -300, 2, 0, 0, false, false, 6, 5},
        {"small text at the finest smoothing", QStringLiteral("Album pages run on"), -40, 100, 12, 3, 0, 0, false,
         false, 3, 3},
        {"effects made again, a shadow thrown in from text off the canvas", QStringLiteral("WWWW"), -1300, -60, -300,
         0, 0, 0, true, false, 900, 40},
        {"effects made again around smoothed text", QStringLiteral("WWWW"), -450, -100, -300, 1, 0, 0, true, false,
         -30, 25},
        {"turned text cropped to its ink", QStringLiteral("WWWW"), -200, -300, -300, 1, 1, 30, false, true, 6, 5},
        {"cropped text with its effects made again", QStringLiteral("W W"), -350, -200, -400, 0, 0, 0, true, true, 80,
         60},
        {"an outline of a wide pen", QStringLiteral("WWWW"), 60, 40, -300, 0, 0, 0, false, false, 6, 5, &WideOutline},
        {"turned text outlined with a thin dashed pen, cropped", QStringLiteral("WWWW"), -200, -300, -300, 0, 1, 30,
         false, true, 6, 5, &ThinDashedOutline},
        {"an outline filled with a hatched brush, smoothed", QStringLiteral("WWW"), -150, -60, -300, 1, 0, 0, false,
         false, 6, 5, &HatchedOutline},
        {"masked, smoothed", QStringLiteral("WWWW"), -500, -150, -300, 2, 0, 0, false, false, 6, 5, &Masked},
        {"masked and cropped, effects made again", QStringLiteral("W W"), -350, -200, -400, 0, 0, 0, true, true, 80,
         60, &Masked},
        {"a gradient across", QStringLiteral("WWWW"), -400, -90, -300, 0, 0, 0, false, false, 6, 5, &Gradient<0>},
        {"a gradient down, cropped", QStringLiteral("WWWW"), -400, -90, -300, 0, 0, 0, false, true, 6, 5,
         &Gradient<1>},
        {"a gradient of rectangles", QStringLiteral("WWWW"), -350, -120, -300, 0, 0, 0, false, false, 6, 5,
         &Gradient<2>},
        {"a gradient of ellipses, cropped", QStringLiteral("WWWW"), -350, -120, -300, 0, 0, 0, false, true, 6, 5,
         &Gradient<3>},
        {"a gradient at an angle", QStringLiteral("WWWW"), -300, -100, -300, 0, 0, 0, false, false, 6, 5,
         &Gradient<4, 30>},
        {"a gradient at a mirrored angle, effects made again", QStringLiteral("WWWW"), -300, -100, -300, 0, 0, 0, true,
         false, 6, 5, &Gradient<4, 200>},
        {"a pattern", QStringLiteral("WWWW"), -333, -77, -300, 0, 0, 0, false, false, 6, 5, &Patterned},
        {"a pattern, cropped", QStringLiteral("WWWW"), -333, -77, -300, 0, 0, 0, false, true, 6, 5, &Patterned},
        {"text on an arc", QStringLiteral("ARC OF TEXT ALL AROUND"), -250, -10, -90, 0, 4, (300 << 16) | 300, false,
         false, 6, 5},
        {"text round a circle, cropped", QStringLiteral("CIRCLE OF TEXT"), -60, -40, -120, 0, 3, 0, false, true, 6,
         5},
        {"placed characters", QStringLiteral("XYZ"), 0, 0, -120, 0, 5, 0, false, false, 6, 5, &Placed},
        {"a stroke and its gradient made again over masked text", QStringLiteral("WWWW"), -420, -80, -300, 0, 0, 0,
         true, false, 6, 5, &StrokeGradient},
    };
    const bool savedCrop = CropTextLayers;
    const QByteArray stored = Stream8(12, 9, [](int x, int y) { return (x * 21 + y * 13) & 0xFF; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CropTextLayers = c.crop;
        const auto load = [&](TkdImageVcl& img, int shift, int w, int h, const QString& name) {
            std::vector<Layer> layers(2);
            layers[0].Left = layers[0].Top = shift;
            layers[0].Colour = Stream32(W, H, [](int x, int y) {
                return std::array<std::uint8_t, 4>{std::uint8_t(x), std::uint8_t(y * 2), 90, 255};
            });
            Layer& l = layers[1];
            l.Kind = 1;
            l.Left = c.left + shift;
            l.Top = c.top + shift;
            TQzlLayerRcd& r = *l.Blocks;
            TTextLayerRcd& t = r.Head.TextInfo;
            SetRecordText(t, c.words);
            t.FontName.Set(c.fontMissing ? QStringLiteral("No Such Font Qz55") : QStringLiteral("DejaVu Sans"));
            t.Size = c.size;
            t.Smooth = static_cast<std::uint8_t>(c.smooth);
            t.Layout = c.layout;
            t.Spacing = c.spacing;
            t.Color = 0x3050E0;
            r.DropShadow.Opacity = 80;
            r.DropShadow.Spread = 5;
            r.DropShadow.Size = 20;
            r.DropShadow.OffsetX = c.shadowX - 2 * 20;
            r.DropShadow.OffsetY = c.shadowY - 2 * 20;
            r.OuterGlow.Opacity = 60;
            r.OuterGlow.Color = 0x00FFFF;
            r.OuterGlow.Size = 10;
            r.OuterGlow.OffsetX = r.OuterGlow.OffsetY = -20;
            r.InnerShadow.Opacity = 70;
            r.InnerShadow.Choke = 2;
            r.InnerShadow.Size = 6;
            r.InnerShadow.OffsetX = r.InnerShadow.OffsetY = 3 - 12;
            r.Bevel.Size = 6;
            r.Bevel.HighlightOpacity = r.Bevel.ShadowOpacity = 75;
            r.Bevel.HighlightColor = 0xFFFFFF;
            r.Bevel.HighlightOffsetX = r.Bevel.HighlightOffsetY = -2 - 12;
            r.Bevel.ShadowOffsetX = r.Bevel.ShadowOffsetY = 2 - 12;
            r.Stroke.Opacity = 100;
            r.Stroke.Size = 3;
            r.Stroke.Position = 2;
            r.Stroke.Color = 0x000080;
            r.Stroke.OffsetX = r.Stroke.OffsetY = -6;
            for (int flag : {StyleDropShadow, StyleOuterGlow, StyleInnerShadow, StyleBevel, StyleStroke})
                l.Effects[flag] = stored;
            if (c.extra)
                c.extra(l);
            TQzlFileHeader header = Header(261, w, h, 2);
            header.OpaqueBackground = 1;
            img.AutoSize = false;
            return img.LoadFromFile(Write(name, Document(header, layers)));
        };
        TkdImageVcl small, whole;
        ASSERT_TRUE(load(small, 0, W, H, QStringLiteral("offcanvas.qzl")));
        ASSERT_TRUE(load(whole, Shift, BigW, BigH, QStringLiteral("offcanvas-whole.qzl")));
        const TkdLayer& part = small.Layers[1];
        const TkdLayer& all = whole.Layers[1];
        ASSERT_GE(all.Left, 0) << "the reference holds the whole text";
        ASSERT_GE(all.Top, 0);
        ASSERT_LE(all.Left + all.Alpha->Width(), BigW);
        ASSERT_LE(all.Top + all.Alpha->Height(), BigH);
        const std::int64_t partPixels = std::int64_t(part.Alpha->Width()) * part.Alpha->Height();
        if (c.layout != 5) {
            EXPECT_LT(partPixels, std::int64_t(all.Alpha->Width()) * all.Alpha->Height()) << "the text runs off";
        }
        if (!c.fontMissing) {
            EXPECT_LE(part.Alpha->Width(), W);
            EXPECT_LE(part.Alpha->Height(), H);
        }
        const QSize held(part.Alpha->Width(), part.Alpha->Height());
        EXPECT_EQ(QSize(part.Bitmap->Width(), part.Bitmap->Height()), held);
        if (part.Mask) {
            EXPECT_EQ(QSize(part.Mask->Width(), part.Mask->Height()), held) << "the mask";
        }
        if (part.GradientOverlayBmp) {
            EXPECT_EQ(QSize(part.GradientOverlayBmp->Width(), part.GradientOverlayBmp->Height()), held)
                << "the gradient fill";
        }

        Bitmap flatSmall, flatWhole;
        ASSERT_TRUE(small.FlattenToBitmap(flatSmall, false));
        ASSERT_TRUE(whole.FlattenToBitmap(flatWhole, false));
        int differing = 0, text = 0;
        for (int y = 0; y < H; ++y) {
            const std::uint8_t* a = flatSmall.ScanLine(y);
            const std::uint8_t* b = flatWhole.ScanLine(y + Shift) + 4 * Shift;
            differing += std::memcmp(a, b, 4 * W) != 0;
            for (int x = 0; x < W; ++x)
                text += a[4 * x] != x;
        }
        EXPECT_EQ(differing, 0) << "rows of the flattened picture that differ";
        EXPECT_GT(text, 100) << "the text or its effects show";
        int viewDiffering = 0;
        for (int y = 0; y < H; ++y)
            viewDiffering +=
                std::memcmp(small.ShowBmp->ScanLine(y), whole.ShowBmp->ScanLine(y + Shift) + 3 * Shift, 3 * W) != 0;
        EXPECT_EQ(viewDiffering, 0) << "rows of the view that differ";
    }
    CropTextLayers = savedCrop;
}

// Layers past what a document's layers may hold together are flattened into
// the picture and the view as they are read: a document of many large text
// layers (blend modes, opacities, a mask, effects stored and made again,
// text cropped to its ink or not) gives the same picture and view byte for
// byte as when every layer is held, and its layers hold nothing afterwards.
TEST(QzlReader, LayersPastTheirBudgetAreFlattenedAsTheyAreReadToTheSamePicture)
{
    constexpr int W = 640, H = 480;
    const QByteArray stored = Stream8(12, 9, [](int x, int y) { return (x * 21 + y * 13) & 0xFF; });
    std::vector<Layer> layers(12);
    layers[0].Colour = Stream32(W, H, [](int x, int y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y), std::uint8_t(y / 2)};
    });
    for (int i = 1; i < 12; ++i) {
        Layer& l = layers[static_cast<std::size_t>(i)];
        l.Kind = 1;
        l.Left = -300 + 53 * i;
        l.Top = -150 + 29 * i;
        l.Opacity = 0.5 + 0.04 * i;
        l.BlendMode = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : i % 7);
        TTextLayerRcd& t = l.Blocks->Head.TextInfo;
        SetRecordText(t, QStringLiteral("WWW"));
        t.FontName.Set(i % 2 ? QStringLiteral("DejaVu Sans") : QStringLiteral("No Such Font Qz67"));
        t.Size = -500;
        t.Smooth = static_cast<std::uint8_t>(i % 3);
        t.Color = 0x101010 * static_cast<TColor>(i) + 0x0000A0;
        l.Blocks->DropShadow.Opacity = 70;
        l.Blocks->DropShadow.Size = 6;
        l.Blocks->DropShadow.OffsetX = l.Blocks->DropShadow.OffsetY = 4 - 12;
        l.Effects[StyleDropShadow] = stored;
    }
    Masked(layers[5]);
    const bool savedCrop = CropTextLayers;
    for (const bool crop : {false, true}) {
        SCOPED_TRACE(crop ? "cropped to the ink" : "as the file gives them");
        CropTextLayers = crop;
        TQzlFileHeader header = Header(259, W, H, static_cast<int>(layers.size()));
        const QString path = Write(QStringLiteral("budget.qzl"), Document(header, layers));
        // Saved long ago: the effects of text whose font is missing are made
        // again.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2005, 6, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
        file.close();
        const auto load = [&](std::int64_t limit, TkdImageVcl& img, Bitmap& flat) {
            img.AutoSize = false;
            img.LayerBytesLimit = limit;
            ASSERT_TRUE(img.LoadFromFile(path));
            ASSERT_TRUE(img.FlattenToBitmap(flat, false));
            ASSERT_EQ(flat.Width(), W);
            ASSERT_EQ(flat.Height(), H);
        };
        TkdImageVcl whole, flattened;
        Bitmap wholeFlat, flattenedFlat;
        load(std::int64_t(1) << 40, whole, wholeFlat);
        // Three layers' worth: the rest are flattened as they are read.
        load(3 * W * H * 4, flattened, flattenedFlat);
        EXPECT_EQ(whole.FlattenedLayers, 0);
        EXPECT_GT(flattened.FlattenedLayers, 3);
        EXPECT_EQ(flattened.FlattenedLayers, flattened.LayersCount);
        for (const TkdLayer& l : flattened.Layers)
            EXPECT_FALSE(l.Alpha && !l.Alpha->IsEmpty());
        EXPECT_EQ(PixelsHash(flattenedFlat), PixelsHash(wholeFlat));
        // Read for its picture only, as the photo import reads it: no view,
        // every layer flattened as it is read, the same picture.
        TkdImageVcl pictureOnly;
        Bitmap picture;
        pictureOnly.AutoSize = false;
        ASSERT_TRUE(pictureOnly.LoadPicture(path, picture));
        EXPECT_EQ(pictureOnly.FlattenedLayers, pictureOnly.LayersCount);
        EXPECT_FALSE(pictureOnly.ShowBmp);
        EXPECT_EQ(PixelsHash(picture), PixelsHash(wholeFlat));
        ASSERT_TRUE(whole.ShowBmp && flattened.ShowBmp);
        EXPECT_EQ(PixelsHash(*flattened.ShowBmp), PixelsHash(*whole.ShowBmp));
        // The picture asked for opaque is not to be had of a flattened
        // document; the transparent one stays as it was flattened.
        Bitmap again;
        EXPECT_FALSE(flattened.FlattenToBitmap(again, true));
        ASSERT_TRUE(flattened.FlattenToBitmap(again, false));
        EXPECT_EQ(PixelsHash(again), PixelsHash(wholeFlat));
    }
    CropTextLayers = savedCrop;
}

namespace {

// A small generator of its own, so that the layers are the same on every
// machine.
struct Draws {
    std::uint32_t State;
    int Below(int n)
    {
        State = State * 1664525u + 1013904223u;
        return static_cast<int>((static_cast<std::uint64_t>(State >> 8) * static_cast<std::uint64_t>(n)) >> 24);
    }
};

// An image layer of w x h whose alpha runs in stretches that are clear,
// whole or of any value, as text and soft edges have them.
Layer RunsLayer(Draws& d, int w, int h)
{
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < alpha.size();) {
        const int kind = d.Below(3), run = 1 + d.Below(70);
        for (int k = 0; k < run && i < alpha.size(); ++k, ++i)
            alpha[i] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<std::uint8_t>(d.Below(256));
    }
    const int r = d.Below(256), g = d.Below(256);
    Layer l;
    l.Colour = Stream32(w, h, [&](int x, int y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 7 + r), std::uint8_t(y * 5 + g), std::uint8_t(x ^ y),
                                           alpha[static_cast<std::size_t>(y) * w + x]};
    });
    return l;
}

// A text layer without effects.
Layer PlainText(const QString& words, int size, int left, int top, TColor colour)
{
    Layer l;
    MakeText(l, words, size, left, top, colour);
    return l;
}

} // namespace

// Layers that lay only their own pixels are laid on the picture together, a
// few rows at a time; the picture read for itself alone holds text colours in
// memory it never writes and flattens its layers in batches. Over many
// layouts (every blend mode but dissolve, masks, opacities, layers off every
// edge or hidden, text among pictures, canvases one pixel narrow or wide) the
// picture is byte for byte the one of the layers laid one after the other,
// and so is the view of a document flattened as it is read.
TEST(QzlReader, LayersLaidTogetherGiveThePictureOfLayersLaidOneAfterAnother)
{
    struct Case {
        const char* Name;
        int Width, Height;
        bool Opaque;
        int Layers;
        bool Modes, Masks, Texts, Edges;
    };
    const Case cases[] = {
        {"many whole and clear stretches on a clear canvas", 300, 40, false, 12, false, false, false, false},
        {"every blend mode at any opacity", 260, 50, true, 33, true, false, false, false},
        {"masked layers among plain ones", 200, 60, false, 10, true, true, false, false},
        {"text among pictures", 420, 120, false, 12, true, false, true, false},
        {"layers off every edge and hidden ones", 180, 90, true, 16, true, true, true, true},
        {"a canvas one pixel wide", 1, 300, false, 8, true, false, false, true},
        {"a canvas one row high", 900, 1, true, 8, true, false, false, true},
        {"a wide canvas cut into many bands", 3000, 70, false, 6, false, false, true, false},
    };
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Draws d{seed++};
        std::vector<Layer> layers;
        for (int i = 0; i < c.Layers; ++i) {
            if (c.Texts && i % 3 == 1) {
                // Above 64 pixels: the toolkit draws smaller text from its
                // glyph cache, whose first drawing of a glyph may differ by
                // a shade from the later ones.
                layers.push_back(PlainText(QStringLiteral("Wave"), -(70 + d.Below(60)), d.Below(c.Width) - 40,
                                           d.Below(c.Height) - 30, i % 2 ? 0x2040C0 : 0x20C040));
            } else {
                const int w = c.Edges ? 1 + d.Below(c.Width + 40) : c.Width;
                const int h = c.Edges ? 1 + d.Below(c.Height + 40) : c.Height;
                layers.push_back(RunsLayer(d, w, h));
                if (c.Edges) {
                    layers.back().Left = d.Below(c.Width + 40) - 30;
                    layers.back().Top = d.Below(c.Height + 40) - 30;
                }
            }
            Layer& l = layers.back();
            if (c.Modes) {
                l.BlendMode = static_cast<std::uint8_t>(i % 33 == 14 ? 0 : i % 33);
                const double opacities[] = {1.0, 0.5, 0.004, 0.999, 0.73};
                l.Opacity = opacities[d.Below(5)];
            }
            if (c.Masks && i % 4 == 2)
                l.Mask = Stream8(5, 3, [](int x, int y) { return 20 + x * 50 + y * 30; });
            if (c.Edges && i % 5 == 4)
                l.Visible = false;
        }
        TQzlFileHeader header = Header(261, c.Width, c.Height, static_cast<int>(layers.size()));
        header.OpaqueBackground = c.Opaque ? 1 : 0;
        const QString path = Write(QStringLiteral("together.qzl"), Document(header, layers));

        TkdImageVcl oneByOne, picture, flattened;
        oneByOne.AutoSize = picture.AutoSize = flattened.AutoSize = false;
        oneByOne.LayerBytesLimit = std::int64_t(1) << 40;
        // About three layers are held, then flattened together, and every
        // later one as soon as it is drawn.
        flattened.LayerBytesLimit = std::int64_t(3) * c.Width * c.Height * 5;
        Bitmap expected, alone, asRead;
        ASSERT_TRUE(oneByOne.LoadFromFile(path));
        ASSERT_EQ(oneByOne.FlattenedLayers, 0);
        ASSERT_TRUE(oneByOne.FlattenToBitmap(expected, false));
        ASSERT_TRUE(picture.LoadPicture(path, alone));
        ASSERT_TRUE(flattened.LoadFromFile(path));
        EXPECT_EQ(flattened.FlattenedLayers, flattened.LayersCount);
        EXPECT_EQ(picture.FlattenedLayers, picture.LayersCount);
        EXPECT_FALSE(picture.ShowBmp);
        ASSERT_TRUE(flattened.FlattenToBitmap(asRead, false));
        EXPECT_EQ(PixelsHash(alone), PixelsHash(expected));
        EXPECT_EQ(PixelsHash(asRead), PixelsHash(expected));
        ASSERT_TRUE(oneByOne.ShowBmp && flattened.ShowBmp);
        EXPECT_EQ(PixelsHash(*flattened.ShowBmp), PixelsHash(*oneByOne.ShowBmp));
    }
}

// Text layers drawn the same way (the same text, look and part of it shown)
// share one drawing of their coverage: each holds byte for byte what it
// holds drawn alone, in a document of its own, cropped to its ink or not.
TEST(QzlReader, TextLayersDrawnTheSameWayShareOneDrawingAndHoldWhatEachWouldAlone)
{
    constexpr int W = 400, H = 150;
    const auto layersOf = [] {
        std::vector<Layer> l;
        l.push_back(PlainText(QStringLiteral("Share"), -120, -30, 10, 0x0000FF));
        l.push_back(PlainText(QStringLiteral("Share"), -120, -30, 10, 0x0000FF));
        l.push_back(PlainText(QStringLiteral("Share"), -120, -30, 10, 0xFF0000)); // another colour
        l.push_back(PlainText(QStringLiteral("Share"), -120, 60, 10, 0xFF0000));  // another part shown
        l.push_back(PlainText(QStringLiteral("Share"), -120, 150, 60, 0xFF0000));
        l.push_back(PlainText(QStringLiteral("Share"), -120, 150, 60, 0xFF0000));
        l.push_back(PlainText(QStringLiteral("Share"), -120, -30, 10, 0x0000FF));
        l.back().Blocks->Head.TextInfo.Smooth = 2;
        l.push_back(PlainText(QStringLiteral("Share"), -120, -30, 10, 0x0000FF));
        WideOutline(l.back());
        l.push_back(PlainText(QStringLiteral("Share"), -120, -30, 10, 0x0000FF));
        l.push_back(PlainText(QStringLiteral("Shore"), -120, -30, 10, 0x0000FF));
        return l;
    };
    // Layer k shares the drawing of layer `shares[k]`.
    const int shares[] = {0, 0, 0, 3, 4, 4, 6, 7, 8, 9};
    const bool savedCrop = CropTextLayers;
    for (const bool crop : {false, true}) {
        SCOPED_TRACE(crop ? "cropped to the ink" : "as the file gives them");
        CropTextLayers = crop;
        std::vector<Layer> layers = layersOf();
        const int count = static_cast<int>(layers.size());
        TkdImageVcl all;
        all.AutoSize = false;
        ASSERT_TRUE(all.LoadFromFile(Write(QStringLiteral("shared.qzl"), Document(Header(261, W, H, count), layers))));
        ASSERT_EQ(all.LayersCount, count);
        for (int k = 0; k < count; ++k) {
            SCOPED_TRACE(k);
            std::vector<Layer> one;
            one.push_back(std::move(layersOf()[static_cast<std::size_t>(k)]));
            TkdImageVcl alone;
            alone.AutoSize = false;
            ASSERT_TRUE(alone.LoadFromFile(Write(QStringLiteral("alone.qzl"), Document(Header(261, W, H, 1), one))));
            const TkdLayer& a = all.Layers[static_cast<std::size_t>(k)];
            const TkdLayer& b = alone.Layers[0];
            EXPECT_EQ(QPoint(a.Left, a.Top), QPoint(b.Left, b.Top));
            EXPECT_EQ(a.PartAt, b.PartAt);
            EXPECT_EQ(a.WholeSize, b.WholeSize);
            EXPECT_EQ(PixelsHash(*a.Alpha), PixelsHash(*b.Alpha));
            EXPECT_EQ(PixelsHash(*a.Bitmap), PixelsHash(*b.Bitmap));
            if (k > 0) {
                const TkdLayer& before = all.Layers[static_cast<std::size_t>(k - 1)];
                EXPECT_EQ(a.Alpha->Image().cacheKey() == before.Alpha->Image().cacheKey(), shares[k] == shares[k - 1])
                    << "the coverage is drawn once for the layers drawn the same way";
            }
        }
    }
    CropTextLayers = savedCrop;
}
