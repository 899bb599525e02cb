// Generated embellishments: automatic texts worded from the album and drawn
// as text pictures, and pictures cut out by a mask, read back through Qt's
// own BMP reader.
#include "enhanced/GeneratedSprinkles.h"

#include "album/AlbumModel.h"
#include "album/Settings.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "enhanced/WizardSettings.h"
#include "platform/BmpStream.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"
#include "tests/TestSupport.h"
#include "tests/enhanced/AlbumPhotoFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

// The stored texts of one photo in UTF-8. Tests pass blank ones to reach the words that replace
// empty values.
struct PhotoText {
    const char* name;
    const char* photographer;
    const char* description;
};

// An open album of the photos, each a solid picture of its own colour.
void OpenAlbum(std::initializer_list<PhotoText> photos, const QString& title = QStringLiteral("Summer"))
{
    // Photos are appended in list order. Entries count them from 1 while the Photos array counts
    // from 0, so <title1> speaks of Photos[0].
    NewAlbumModel();
    AlbumHeader.Title.Set(title);
    static const QColor Colours[] = {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200),
                                     QColor(200, 200, 30)};
    int i = 0;
    for (const PhotoText& p : photos) {
        // The widths run 80, 90, 100 and so on, which lets a test tell from a picture's size which
        // photo it was made from. Colours repeat from the fifth photo.
        TPhotoHeader1 photo = SolidAlbumPhoto(80 + 10 * i, 60, Colours[i % 4], QString::fromUtf8(p.name));
        photo.Photographer.Set(QString::fromUtf8(p.photographer));
        photo.Description.Set(QString::fromUtf8(p.description));
        // A fixed time with one-digit parts: the text made from it pads the clock but not the
        // date, as in 2008/5/7 09:03:05.
        photo.ShootTime = DateTimeFromQt(QDateTime(QDate(2008, 5, 7), QTime(9, 3, 5)));
        // A failed ASSERT leaves only this function, and the calling test goes on.
        ASSERT_GE(AppendPhoto(std::move(photo)), 0);
        ++i;
    }
}

TGeneratedPictureContext AlbumContext(const QString& programFolder = ProgramFolder())
{
    // Tests with their own masks or text effects pass their own folder, which must end in a slash
    // because subfolder names are appended directly.
    return OpenAlbumPictureContext(programFolder, 800, 600);
}

// The picture as Qt reads it, in ARGB32; null when Qt cannot read it or the
// file does not hold 32 bits with alpha.
QImage ReadAlphaPicture(const QString& file)
{
    QImageReader reader(file);
    const QImage image = reader.read();
    // Alpha has to be checked before the conversion, since an ARGB32 image has an alpha channel
    // whatever the file held.
    if (image.isNull() || !image.hasAlphaChannel())
        return QImage();
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool IsRed(QRgb p)
{
    // Matches the default text colour, 255, whose low byte is red. The high alpha limit leaves out
    // the faint pixels at the edges of letters.
    return qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

// Rows holding a pixel with alpha above 128, as runs [first, last].
std::vector<std::pair<int, int>> InkBands(const QImage& image)
{
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = qAlpha(image.pixel(x, y)) > 128;
        if (!ink)
            continue;
        // A row joins the last run only when that run ended on the row directly above: ink in rows
        // 3, 4, 5 and 9 gives [3, 5] and [9, 9].
        if (!bands.empty() && bands.back().second == y - 1)
            bands.back().second = y;
        else
            bands.emplace_back(y, y);
    }
    return bands;
}

int CountPixels(const QImage& image, bool (*test)(QRgb))
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// The first row and column, from the top and the left, holding a pixel whose
// alpha is not 0.
QPoint FirstVisible(const QImage& image)
{
    // A wholly transparent picture keeps -1 in both. The row and the column come from separate
    // scans, so the point they form need not be a visible pixel itself.
    QPoint first(-1, -1);
    for (int y = 0; y < image.height() && first.y() < 0; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) {
                first.setY(y);
                break;
            }
    for (int x = 0; x < image.width() && first.x() < 0; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) != 0) {
                first.setX(x);
                break;
            }
    return first;
}

QString TempFolder()
{
    QString folder;
    EXPECT_TRUE(GetTempFolder(folder));
    // cleanPath drops a trailing slash, which absolutePath never has, so the two can be compared
    // as strings.
    return QDir::cleanPath(folder);
}

}  // namespace

TEST(GeneratedSprinkles, TwoLinesOfBoldRedTextWithTransparencyAround)
{
    OpenAlbum({{"one", "", ""}});
    // The text runs up to the first dollar sign and the options follow it. Each kind of value has
    // its own end character: # for a size, @ for a font, % for a colour and | for a style.
    // MustDeleteName comes back in place of a file when no text can be made.
    const QString file = CreateAutoText(QStringLiteral("autotext:Hello<br>World$size:24#fontbold"), AlbumContext());
    ASSERT_NE(file, MustDeleteName);
    EXPECT_EQ(QFileInfo(file).absolutePath(), TempFolder());
    EXPECT_TRUE(file.endsWith(QLatin1String(".bmp")));
    EXPECT_TRUE(TempFileList().contains(file)) << "deleted when the program closes";

    const QImage picture = ReadAlphaPicture(file);
    ASSERT_FALSE(picture.isNull()) << "a 32-bit BMP whose alpha Qt reads";
    EXPECT_EQ(QImageReader(file).format(), QByteArray("bmp"));
    EXPECT_GT(CountPixels(picture, &IsRed), 150) << "red ink";
    // Two lines, each about as high as 24 points, one above the other.
    const auto bands = InkBands(picture);
    ASSERT_EQ(bands.size(), 2u);
    // The height of the ink depends on the font, hence the wide range. Lines that touched would
    // form one band and fail the count above.
    for (const auto& [top, bottom] : bands) {
        EXPECT_GE(bottom - top + 1, 12);
        EXPECT_LE(bottom - top + 1, 48);
    }
    // Cropped to the ink with 6 transparent pixels kept (the box widened by
    // margin + 1), so the corners are clear.
    EXPECT_EQ(FirstVisible(picture), QPoint(7, 7));
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(picture.width() - 1, picture.height() - 1)), 0);
    // 800 is the width given to the context, so a picture that wide would not have been cropped to
    // its text.
    EXPECT_LT(picture.width(), 800);

    // Bold takes more ink than the same text without it (in a font the
    // machine has in both weights).
    const QImage bold = ReadAlphaPicture(
        CreateAutoText(QStringLiteral("autotext:Hello<br>World$size:24#fontbold font:DejaVu Sans@"), AlbumContext()));
    const QImage regular = ReadAlphaPicture(
        CreateAutoText(QStringLiteral("autotext:Hello<br>World$size:24#font:DejaVu Sans@"), AlbumContext()));
    ASSERT_FALSE(bold.isNull());
    ASSERT_FALSE(regular.isNull());
    // Bold must have over a tenth more red pixels. Multiplying before dividing keeps the integer
    // arithmetic from losing that tenth.
    EXPECT_GT(CountPixels(bold, &IsRed), CountPixels(regular, &IsRed) * 11 / 10);
}

TEST(GeneratedSprinkles, VerticalTextStandsInAColumn)
{
    OpenAlbum({{"one", "", ""}});
    const QImage picture =
        ReadAlphaPicture(CreateAutoText(QStringLiteral("autotext:ABCD$size:20#vertical"), AlbumContext()));
    ASSERT_FALSE(picture.isNull());
    // Four letters side by side would be wider than high, so this ratio holds only when they are
    // stacked.
    EXPECT_GT(picture.height(), picture.width() * 2);
}

TEST(GeneratedSprinkles, TagsAreFilledFromTheAlbum)
{
    // Photo 1 has a description with a dollar part that must not reach the text, and no
    // photographer. Photo 2 has tags inside its own texts, and photo 3 has blanks around or in
    // place of its values.
    OpenAlbum({{"Beach", "", "Sea and sand$0000000A"},
               {"x<title1>", "Ann", "<title2> at <psz2>"},
               {"  ", "  Bob  ", "   "}},
              QStringLiteral("Holiday"));
    struct Case {
        const char* entry;
        const char* text;  // nullptr: the entry names a photo the album lacks
    };
    // For <memo2> the description "<title2> at <psz2>" goes in first, then its tags become
    // "x<title1>" and "Ann". In "a$b<title9>" the tag stands after the dollar sign, so the missing
    // photo 9 does not matter. In the last row one missing photo refuses the whole entry, although
    // its other tags can be filled.
    const Case cases[] = {
        {"autotext:Hello<br>World$size:24#fontbold", "Hello\r\nWorld"},
        {"autotext:<TITLE1>, <title1>", "Beach, Beach"},
        {"autotext:<psz1>", "unknow"},
        {"autotext:<pstime1>", "2008/5/7 09:03:05"},
        {"autotext:<memo1>", "Sea and sand"},
        {"autotext:<albumtitle> <ALBUMTITLE>", "Holiday Holiday"},
        // Empty after trimming: the word for empty; otherwise the value as stored.
        {"autotext:[<title3>][<psz3>][<memo3>]", "[No name][  Bob  ][No memo]"},
        // A value put in is searched again for higher numbers and later kinds
        // only: photo 2's name keeps its "<title1>".
        {"autotext:<memo2>", "x<title1> at Ann"},
        {"autotext:<title2>", "x<title1>"},
        // Tags the search never builds stay as they are.
        {"autotext:<title01><title0><title20001><memo>", "<title01><title0><title20001><memo>"},
        {"autotext:a$b<title9>", "a"},
        {"autotext:<title4>", nullptr},
        {"autotext:<pstime20000>", nullptr},
        {"autotext:ok <title1> <memo2> <psz7>", nullptr},
    };
    const TGeneratedPictureContext context = AlbumContext();
    for (const Case& c : cases) {
        const QString entry = QString::fromUtf8(c.entry);
        QString text;
        const bool made = ExpandAutoText(entry, EnhancedPictureRules(), context, text);
        if (!c.text) {
            EXPECT_FALSE(made) << c.entry;
            // The refusal has to carry through to the picture maker, which must not draw a
            // half-filled text.
            EXPECT_EQ(CreateAutoText(entry, context), MustDeleteName) << c.entry;
            continue;
        }
        ASSERT_TRUE(made) << c.entry;
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.entry;
    }
}

TEST(GeneratedSprinkles, TitleOfASecondPhotoInAnAlbumOfOneIsDropped)
{
    OpenAlbum({{"only", "", ""}});
    // A text tag past the last photo is refused, whereas a "Photo #4" entry in an album of three
    // wraps round to photo 1.
    EXPECT_EQ(CreateAutoText(QStringLiteral("autotext:<title2>"), AlbumContext()), MustDeleteName);
    const QString kept = CreateAutoText(QStringLiteral("autotext:<title1>"), AlbumContext());
    EXPECT_NE(kept, MustDeleteName);
    EXPECT_TRUE(QFileInfo(kept).isFile());
}

TEST(GeneratedSprinkles, ExpandedTextsAreCutToWhatATextLayerHolds)
{
    const QString memo(250, QLatin1Char('m'));
    OpenAlbum({{"a", "", ""}});
    Photos[0].Description.Set(memo);
    QString entry = QStringLiteral("autotext:");
    // Ten memos of 250 characters, each followed by a break of two characters, come to 2520, well
    // over the limit.
    for (int i = 0; i < 10; ++i)
        entry += QStringLiteral("<memo1><br>");
    QString text;
    ASSERT_TRUE(ExpandAutoText(entry, EnhancedPictureRules(), AlbumContext(), text));
    EXPECT_EQ(text.size(), 2000);
    // A cut never splits a character of two code units.
    ASSERT_TRUE(ExpandAutoText(QStringLiteral("autotext:") + QString(1999, QLatin1Char('a')) +
                                   QString::fromUtf8("😀😀"),
                               EnhancedPictureRules(), AlbumContext(), text));
    // The input is 1999 letters and two characters of two code units each. A cut at 2000 would
    // fall inside the first of these, so it is kept whole and the result is 2001 units long.
    EXPECT_EQ(text, QString(1999, QLatin1Char('a')) + QString::fromUtf8("😀"));
    // A text over the limit is shortened, not refused.
    EXPECT_NE(CreateAutoText(entry, AlbumContext()), MustDeleteName);
}

TEST(GeneratedSprinkles, OptionsSetTheTextLayer)
{
    struct Case {
        const char* entry;
        const char* font;
        int size;
        TColor color;
        bool bold, italic, underline, strikeOut;
        int layout;
    };
    // The first row shows the defaults. Option names match in any letter case, and an option with
    // an empty value keeps its default. A size given by name is stored as a negative number, here
    // -20, while a size in digits stays positive.
    const Case cases[] = {
        {"autotext:plain", "Tahoma", 16, 255, false, false, false, false, 0},
        {"autotext:x$size:24#fontbold", "Tahoma", 24, 255, true, false, false, false, 0},
        {"autotext:x$FONT:Arial@Color:16711680%FontItalic fontUnderline FONTSTRIKEOUT Vertical", "Arial", 16,
         16711680, false, true, true, true, 6},
        {"autotext:x$size:小三#", "Tahoma", -20, 255, false, false, false, false, 0},
        {"autotext:x$size:#font:@color:%", "Tahoma", 16, 255, false, false, false, false, 0},
        // An end character in the text ahead of the option does not end it.
        {"autotext:100% #1 x@y$size:30#color:65280%font:Serif@", "Serif", 30, 65280, false, false, false, false,
         0},
        // Without the end character the value runs to the end.
        {"autotext:x$color:32768", "Tahoma", 16, 32768, false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        QString style;
        // The text is passed separately from the entry, which supplies only the options here.
        const TTextLayerRcd info = AutoTextRecord(QString::fromUtf8(c.entry), QStringLiteral("x"),
                                                  EnhancedPictureRules(), AlbumContext(), style);
        EXPECT_EQ(info.FontName.Get(), QString::fromUtf8(c.font)) << c.entry;
        EXPECT_EQ(info.Size, c.size) << c.entry;
        EXPECT_EQ(info.Color, c.color) << c.entry;
        EXPECT_EQ(bool(info.Bold), c.bold) << c.entry;
        EXPECT_EQ(bool(info.Italic), c.italic) << c.entry;
        EXPECT_EQ(bool(info.Underline), c.underline) << c.entry;
        EXPECT_EQ(bool(info.StrikeOut), c.strikeOut) << c.entry;
        EXPECT_EQ(info.Layout, c.layout) << c.entry;
        EXPECT_EQ(info.Smooth, 3) << c.entry;
        EXPECT_EQ(style, QString()) << c.entry;
    }
    QString style;
    const TTextLayerRcd longFont = AutoTextRecord(
        QStringLiteral("autotext:x$font:") + QString(150, QLatin1Char('f')) + QLatin1Char('@'), QStringLiteral("x"),
        EnhancedPictureRules(), AlbumContext(), style);
    // Of the 150 characters given, the font name keeps the first 100.
    EXPECT_EQ(longFont.FontName.Get(), QString(100, QLatin1Char('f')));
}

TEST(GeneratedSprinkles, StyleNamesAFileOrATextEffect)
{
    // The first folder takes the place of the program's folder, and the second holds style files
    // outside it, one of them without an extension.
    const QString app = MakeTestDir(QStringLiteral("styleapp")) + "/";
    const QString own = MakeTestDir(QStringLiteral("stylefiles")) + "/";
    ASSERT_TRUE(WriteTestFile(own + "Mine.style", "x"));
    ASSERT_TRUE(WriteTestFile(own + "Gold", "x"));
    const TGeneratedPictureContext context = AlbumContext(app);
    struct Case {
        QString entry;
        QString style;
    };
    // A value that names an existing file is used as it stands. Any other becomes a .style file
    // under "Text effects", and the path is built even though neither Gold.style nor Gold
    // Leaf.style has been made there. Names may contain spaces, since only | ends them.
    const Case cases[] = {
        {"autotext:x$style:Gold|", app + "Text effects/Gold.style"},
        {"autotext:x$STYLE:Gold Leaf|size:20#", app + "Text effects/Gold Leaf.style"},
        {"autotext:x$style:" + own + "Mine.style|", own + "Mine.style"},
        {"autotext:x$style:" + own + "Gold|", own + "Gold"},
        {"autotext:x$fontbold", QString()},
    };
    for (const Case& c : cases) {
        QString style;
        AutoTextRecord(c.entry, QStringLiteral("x"), EnhancedPictureRules(), context, style);
        EXPECT_EQ(style, c.style) << c.entry.toStdString();
    }
    // A name that exists as a file where the program runs is that file.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(own));
    QString style;
    AutoTextRecord(QStringLiteral("autotext:x$style:Gold|"), QStringLiteral("x"), EnhancedPictureRules(), context,
                   style);
    // The working folder belongs to the whole process, so it is put back before the result is
    // checked.
    QDir::setCurrent(before);
    EXPECT_EQ(style, QStringLiteral("Gold"));
    // A style file that is missing or unreadable leaves plain text.
    OpenAlbum({{"a", "", ""}});
    ASSERT_TRUE(QDir().mkpath(app + "Text effects"));
    ASSERT_TRUE(WriteTestFile(app + "Text effects/Broken.style", "not a style"));
    // One name has no file and the other has a file that is no style. Both must still give the
    // default red letters.
    for (const char* name : {"Missing", "Broken"}) {
        const QImage picture = ReadAlphaPicture(
            CreateAutoText(QStringLiteral("autotext:Plain$style:%1|").arg(QLatin1String(name)), context));
        ASSERT_FALSE(picture.isNull()) << name;
        EXPECT_GT(CountPixels(picture, &IsRed), 20) << name;
    }
}

namespace {

// Mask "round" of w x h: grey levels rising left to right (0 .. 255).
Bitmap RampMask(int w, int h)
{
    // The width must be at least 2, because the ramp divides by w - 1. At width 100, column 50
    // gets 50 * 255 / 99 = 128 and the last column exactly 255.
    Bitmap mask = Bitmap::Filled(w, h, PixelFormat::pf8bit, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask.ScanLine(y)[x] = static_cast<std::uint8_t>(x * 255 / (w - 1));
    return mask;
}

QString MaskApp()
{
    // The tests using this folder each write a round.bmp of their own size before they use it.
    const QString app = MakeTestDir(QStringLiteral("maskapp")) + "/";
    EXPECT_TRUE(QDir().mkpath(app + "Mask"));
    return app;
}

}  // namespace

TEST(GeneratedSprinkles, AlbumPhotoTakesTheMaskAsAlpha)
{
    OpenAlbum({{"a", "", ""}, {"b", "", ""}, {"c", "", ""}});
    const QString app = MaskApp();
    // Photo 3 is 100 x 60 (blue), photo 1 80 x 60 (red).
    ASSERT_TRUE(WriteTestFile(app + "Mask/round.bmp", WriteBmpStream(RampMask(100, 60))));
    // Lies beside the Mask folder, not in it, so that a refused entry can name a mask that does
    // exist.
    ASSERT_TRUE(WriteTestFile(app + "outside.bmp", WriteBmpStream(RampMask(100, 60))));
    const TGeneratedPictureContext context = AlbumContext(app);
    struct Case {
        const char* entry;
        int width;  // 0: the picture part comes back
        QColor colour;
    };
    // The refused rows cover a mask that is not there, the number 0, a number that is no number or
    // is absent, and a lower-case "photo". A path that leads back into the Mask folder is
    // accepted, while one that ends outside it is not.
    const Case cases[] = {
        {"Photo #3|addmask:round", 100, QColor(30, 30, 200)},
        {"Photo #4|addmask:round", 80, QColor(200, 30, 30)},  // (4 - 1) mod 3: photo 1
        {"Photo #3|addmask:square", 0, {}},
        {"Photo #0|addmask:round", 0, {}},
        {"Photo #x|addmask:round", 0, {}},
        {"Photo #|addmask:round", 0, {}},
        {"photo #3|addmask:round", 0, {}},
        {"Photo #3|addmask:../Mask/round", 100, QColor(30, 30, 200)},
        {"Photo #3|addmask:../outside", 0, {}},
    };
    for (const Case& c : cases) {
        const QString entry = QString::fromUtf8(c.entry);
        TSprinkleRcd layer{};
        layer.ZoomX = layer.ZoomY = 1.0f;
        // A starting value that shows whether the layer was touched: it must survive a refusal and
        // turn into .bmp on success.
        layer.Ext.Set(QStringLiteral(".PHO"));
        const QString file = CreateMaskBmp(entry, layer, context);
        if (c.width == 0) {
            // A refusal returns the part ahead of the bar, such as "Photo #0", so the caller still
            // has a picture name.
            EXPECT_EQ(file, MaskedPicturePart(entry)) << c.entry;
            EXPECT_EQ(layer.Ext.Get(), QStringLiteral(".PHO")) << c.entry;
            continue;
        }
        EXPECT_EQ(QFileInfo(file).absolutePath(), TempFolder()) << c.entry;
        const QImage picture = ReadAlphaPicture(file);
        ASSERT_FALSE(picture.isNull()) << c.entry;
        ASSERT_EQ(picture.size(), QSize(c.width, 60)) << c.entry;
        EXPECT_EQ(layer.Ext.Get(), QStringLiteral(".bmp"));
        EXPECT_EQ(layer.Size, QFileInfo(file).size());
        const QRgb middle = picture.pixel(c.width / 2, 30);
        // The photo colours differ by 170 in at least two channels, so a tolerance of 12 cannot
        // confuse them.
        EXPECT_NEAR(qRed(middle), c.colour.red(), 12) << c.entry;
        EXPECT_NEAR(qGreen(middle), c.colour.green(), 12) << c.entry;
        EXPECT_NEAR(qBlue(middle), c.colour.blue(), 12) << c.entry;
        // Only the photo of the mask's own width takes the ramp column for column, for example 85
        // at x = 33. For the 80 pixel photo the mask is fitted to another width, so just its two
        // ends are checked.
        if (c.width == 100) {
            for (int x : {0, 1, 33, 50, 99})
                EXPECT_EQ(qAlpha(picture.pixel(x, 20)), x * 255 / 99) << c.entry << " x " << x;
        }
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << c.entry;
        EXPECT_GE(qAlpha(picture.pixel(c.width - 1, 59)), 250) << c.entry;
    }
}

TEST(GeneratedSprinkles, PicturesAreShrunkByTheirZoomAndIntoTheSizeLimit)
{
    OpenAlbum({{"a", "", ""}});
    const QString app = MaskApp();
    // The mask has a size that none of the pictures share, so each case also needs it stretched to
    // the picture.
    ASSERT_TRUE(WriteTestFile(app + "Mask/round.bmp", WriteBmpStream(RampMask(64, 32))));
    const QString wide = app + "wide.bmp";
    {
        QImage image(2048, 1024, QImage::Format_RGB888);
        image.fill(QColor(200, 10, 10));
        ASSERT_TRUE(SaveBmpFile(Bitmap::FromQImage(image, PixelFormat::pf24bit), wide));
    }
    const QString tall = app + "tall.jpg";
    {
        QImage image(600, 1500, QImage::Format_RGB888);
        image.fill(QColor(10, 120, 10));
        ASSERT_TRUE(image.save(tall, "JPG"));
    }
    // 32 bits with its own alpha: the left quarter transparent.
    const QString own = app + "own.bmp";
    {
        Bitmap b(200, 100, PixelFormat::pf32bit);
        // Clears the alpha byte, the fourth of each pixel, in the first 50 columns. The rest stays
        // as the constructor left it, and the later check for alpha above 150 needs it opaque.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 50; ++x)
                b.ScanLine(y)[x * 4 + 3] = 0;
        ASSERT_TRUE(SaveBmpFile(b, own));
    }
    struct Case {
        QString entry;
        float zoomX, zoomY;
        QSize size;  // empty: the picture part comes back
        float zoomAfterX, zoomAfterY;
    };
    // No side may exceed 1024: 600 x 1500 becomes 410 x 1024, since 600 * 1024 / 1500 is 409.6. A
    // zoom below 1 on either axis is worked into the pixels, so 0.5 and 2 turn 200 x 100 into 100
    // x 200. Resized pictures get both zooms set to 1, while one that keeps its size also keeps
    // zooms of 1.5 and 2. Refused entries leave the zooms alone.
    const Case cases[] = {
        {wide + "|addmask:round", 1.0f, 1.0f, QSize(1024, 512), 1.0f, 1.0f},
        {wide + "|addmask:round", 2.0f, 3.0f, QSize(1024, 512), 1.0f, 1.0f},
        {tall + "|addmask:round", 1.0f, 1.0f, QSize(410, 1024), 1.0f, 1.0f},
        {tall + "|addmask:round", 0.5f, 0.5f, QSize(300, 750), 1.0f, 1.0f},
        {own + "|addmask:round", 1.0f, 1.0f, QSize(200, 100), 1.0f, 1.0f},
        {own + "|addmask:round", 0.5f, 2.0f, QSize(100, 200), 1.0f, 1.0f},
        {own + "|addmask:round", 1.5f, 2.0f, QSize(200, 100), 1.5f, 2.0f},
        {app + "picture.png|addmask:round", 1.0f, 1.0f, QSize(), 1.0f, 1.0f},
        {app + "absent.jpg|addmask:round", 0.5f, 0.5f, QSize(), 0.5f, 0.5f},
        {own, 0.5f, 0.5f, QSize(), 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        TSprinkleRcd layer{};
        layer.ZoomX = c.zoomX;
        layer.ZoomY = c.zoomY;
        const QString file = CreateMaskBmp(c.entry, layer, AlbumContext(app));
        // Checked ahead of the early exit below, so that refused entries are covered too.
        EXPECT_FLOAT_EQ(layer.ZoomX, c.zoomAfterX) << c.entry.toStdString();
        EXPECT_FLOAT_EQ(layer.ZoomY, c.zoomAfterY) << c.entry.toStdString();
        if (c.size.isEmpty()) {
            EXPECT_EQ(file, MaskedPicturePart(c.entry)) << c.entry.toStdString();
            continue;
        }
        const QImage picture = ReadAlphaPicture(file);
        ASSERT_FALSE(picture.isNull()) << c.entry.toStdString();
        EXPECT_EQ(picture.size(), c.size) << c.entry.toStdString();
        EXPECT_EQ(layer.Size, QFileInfo(file).size());
        // The mask's ramp: clear at the left, opaque at the right.
        EXPECT_EQ(qAlpha(picture.pixel(0, c.size.height() / 2)), 0) << c.entry.toStdString();
        EXPECT_EQ(qAlpha(picture.pixel(c.size.width() - 1, c.size.height() / 2)), 255) << c.entry.toStdString();
        if (c.entry.startsWith(own)) {
            // The picture's own alpha is kept under the mask: the left quarter
            // stays clear where the mask is already half open.
            EXPECT_EQ(qAlpha(picture.pixel(c.size.width() / 5, c.size.height() / 2)), 0);
            // Three quarters of the way across, the ramp alone gives about 191. At a fifth it
            // would give about 51, so the 0 there can only come from the picture.
            EXPECT_GT(qAlpha(picture.pixel(c.size.width() * 3 / 4, c.size.height() / 2)), 150);
        }
    }
}

TEST(GeneratedSprinkles, TheWizardMakesThePicturesForItsLayers)
{
    OpenAlbum({{"a", "", ""}, {"b", "", ""}, {"c", "", ""}});
    // The wizard receives pointers to these two, so they are declared first and destroyed after
    // it.
    TEnhancedDocument document;
    TWizardSettings settings;
    for (int i = 0; i < 2; ++i) {
        TSprinkleEntry e;
        e.Rcd.ZoomX = e.Rcd.ZoomY = 1.0f;
        e.Caption = QStringLiteral("x");
        ASSERT_TRUE(document.AddLayer(e));
    }
    TForm21 wizard;
    wizard.SetModel(&document, &settings);
    wizard.resize(640, 480);

    // The third photo is named "c" and the album has the default title, so the text reads "c in
    // Summer".
    const QString text = wizard.CreateAutoText(QStringLiteral("autotext:<title3> in <albumtitle>$color:65280%"));
    ASSERT_NE(text, MustDeleteName);
    EXPECT_FALSE(ReadAlphaPicture(text).isNull());
    EXPECT_EQ(wizard.CreateAutoText(QStringLiteral("autotext:<memo4>")), MustDeleteName);

    // The program's own mask folder.
    ASSERT_TRUE(QFileInfo(ProgramFolder() + "Mask/Round.bmp").isFile());
    // The layer index counts from 0 here while Sprinkles counts from 1, so index 1 is the layer
    // read back as Sprinkles(2).
    const QString masked = wizard.CreateMaskBmp(QStringLiteral("Photo #2|addmask:Round"), 1);
    EXPECT_NE(masked, QStringLiteral("Photo #2"));
    EXPECT_EQ(document.Sprinkles(2).Ext.Get(), QStringLiteral(".bmp"));
    EXPECT_EQ(document.Sprinkles(2).Size, QFileInfo(masked).size());
    EXPECT_EQ(document.Sprinkles(1).Size, 0) << "only the named layer follows";
    // The second photo is 80 + 10 = 90 pixels wide, which shows that the right one was masked.
    EXPECT_EQ(ReadAlphaPicture(masked).size(), QSize(90, 60));
    // With two layers, -1 and 2 lie just outside the valid indices. No layer can be updated, so
    // the picture part comes back.
    for (int index : {-1, 2})
        EXPECT_EQ(wizard.CreateMaskBmp(QStringLiteral("Photo #2|addmask:Round"), index), QStringLiteral("Photo #2"))
            << index;
}

TEST(GeneratedSprinkles, AShippedTextEffectDrawsOverTheText)
{
    OpenAlbum({{"a", "", ""}});
    // Checked first because a missing style silently gives plain text, and the colour counts below
    // would then fail without naming the cause.
    ASSERT_TRUE(QFileInfo(ProgramFolder() + "Text effects/Gold.style").isFile());
    // Needs green above 130 where IsRed needs it below 60, so no pixel can count as both.
    const auto golden = [](QRgb p) {
        return qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) > 130 && qBlue(p) < 160;
    };
    const QImage gold =
        ReadAlphaPicture(CreateAutoText(QStringLiteral("autotext:Gold$size:30#style:Gold|"), AlbumContext()));
    // The same text at the same size, so any difference between the two pictures comes from the
    // style.
    const QImage plain = ReadAlphaPicture(CreateAutoText(QStringLiteral("autotext:Gold$size:30#"), AlbumContext()));
    ASSERT_FALSE(gold.isNull());
    ASSERT_FALSE(plain.isNull());
    int goldenPixels = 0;
    for (int y = 0; y < gold.height(); ++y)
        for (int x = 0; x < gold.width(); ++x)
            goldenPixels += golden(gold.pixel(x, y)) ? 1 : 0;
    EXPECT_GT(goldenPixels, 100);
    EXPECT_LT(CountPixels(gold, &IsRed), 10) << "the gradient covers the red";
    EXPECT_GT(CountPixels(plain, &IsRed), 100);
    // The stroke widens the picture around the letters.
    EXPECT_GT(gold.width(), plain.width());
}
