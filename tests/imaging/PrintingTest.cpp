#include "platform/Bitmap.h"
#include "tests/PdfSupport.h"
#include "tests/TestSupport.h"
#include "imaging/kdImageZoom.h"
#include "imaging/kdPrint.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

// ---- bitmaps -------------------------------------------------------------

using Channel = std::vector<int>;

// A 24-bit bitmap whose three channels all hold the given row-major levels.
Bitmap GreyRgb(int width, int height, const Channel& levels)
{
    Bitmap bmp(width, height, PixelFormat::pf24bit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                bmp.ScanLine(y)[3 * x + c] = static_cast<std::uint8_t>(levels[static_cast<size_t>(y) * width + x]);
    return bmp;
}

Bitmap Random24(int width, int height, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> level(0, 255);
    Bitmap bmp(width, height, PixelFormat::pf24bit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 3 * width; ++x)
            bmp.ScanLine(y)[x] = static_cast<std::uint8_t>(level(gen));
    return bmp;
}

// Every channel of every pixel, row by row; false when the channels of a pixel differ.
Channel Levels(const Bitmap& bmp, bool* channelsEqual = nullptr)
{
    Channel out;
    if (channelsEqual)
        *channelsEqual = true;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            const std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
            if (channelsEqual && (p[0] != p[1] || p[1] != p[2]))
                *channelsEqual = false;
            out.push_back(p[1]);
        }
    return out;
}

QByteArray Bytes(const Bitmap& bmp)
{
    QByteArray out;
    for (int y = 0; y < bmp.Height(); ++y)
        out.append(reinterpret_cast<const char*>(bmp.ScanLine(y)), bmp.Width() * bmp.BytesPerPixel());
    return out;
}

// ---- the printer as a PDF file ----------------------------------------------

// A 600-dpi printer of 8 x 10 inch pages with half-inch margins (a printable
// area of 4,200 x 5,400 printer pixels from (300, 300)), printing to a PDF file.
class PrintToPdf : public ::testing::Test {
protected:
    static constexpr double MarginPt = 36.0;
    static constexpr double PtPerDot = 72.0 / 600.0;

    void SetUp() override
    {
        file_ = MakeTestDir("print") + "/page.pdf";
        QPrinter& printer = Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file_);
        printer.setFullPage(false);
        printer.setResolution(600);
        printer.setPageSize(QPageSize(QSizeF(8, 10), QPageSize::Inch));
        printer.setPageOrientation(QPageLayout::Portrait);
        ASSERT_TRUE(printer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch));
    }

    // The file holds one page of the printer's size; pdfinfo confirms it when installed.
    PdfSummary ExpectOnePage()
    {
        EXPECT_TRUE(QFile::exists(file_));
        const PdfSummary pdf = ReadPdf(file_);
        EXPECT_TRUE(pdf.Header);
        EXPECT_EQ(pdf.Pages, 1);
        EXPECT_NEAR(pdf.Media.width(), 576, 0.5);
        EXPECT_NEAR(pdf.Media.height(), 720, 0.5);
        const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
        if (!pdfinfo.isEmpty()) {
            QByteArray out;
            EXPECT_EQ(RunProgram(pdfinfo, {file_}, &out), 0);
            EXPECT_TRUE(out.contains("Pages:") && QRegularExpression("Pages:\\s+1\\b").match(QString::fromLatin1(out)).hasMatch())
                << out.constData();
            EXPECT_TRUE(out.contains("576 x 720 pts")) << out.constData();
        }
        return pdf;
    }

    // Expects one image drawn at printer pixel (x, y), w x h printer pixels large.
    static void ExpectPlaced(const PdfSummary& pdf, int x, int y, int w, int h)
    {
        ASSERT_EQ(pdf.Placed.size(), 1u);
        const QRectF r = pdf.Placed[0];
        EXPECT_NEAR(r.left(), MarginPt + x * PtPerDot, 0.05);
        EXPECT_NEAR(r.top(), MarginPt + y * PtPerDot, 0.05);
        EXPECT_NEAR(r.width(), w * PtPerDot, 0.05);
        EXPECT_NEAR(r.height(), h * PtPerDot, 0.05);
    }

    QString file_;
};

// Left half red, right half blue.
Bitmap TwoColours(int width, int height)
{
    Bitmap bmp(width, height, PixelFormat::pf24bit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
            const bool left = x < width / 2;
            p[0] = left ? 0 : 255;   // blue
            p[1] = 0;                // green
            p[2] = left ? 255 : 0;   // red
        }
    return bmp;
}

void ExpectTwoColours(const QImage& picture)
{
    ASSERT_FALSE(picture.isNull());
    const QRgb left = picture.pixel(picture.width() / 4, picture.height() / 2);
    const QRgb right = picture.pixel(3 * picture.width() / 4, picture.height() / 2);
    EXPECT_GT(qRed(left), 200);
    EXPECT_LT(qBlue(left), 60);
    EXPECT_GT(qBlue(right), 200);
    EXPECT_LT(qRed(right), 60);
}

} // namespace

// ---- resamplers ----------------------------------------------------------------

TEST(ZoomBicubic24, WorkedRows)
{
    // Positions 0, 0.5, 1, ... of the source; overshoot is limited to 0..255
    // after adding 0.5 and truncating.
    struct Case {
        const char* name;
        Channel in, out;
    };
    const Case cases[] = {
        {"ramp", {0, 100, 200, 255}, {0, 38, 100, 156, 200, 240, 255, 255}},
        {"step", {255, 255, 0, 0}, {255, 255, 255, 128, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Along a row (two equal rows) and along a column (two equal columns).
        Channel rows = c.in;
        rows.insert(rows.end(), c.in.begin(), c.in.end());
        Channel columns;
        for (int v : c.in)
            columns.insert(columns.end(), {v, v});
        Bitmap wide, tall;
        ASSERT_TRUE(ZoomBicubic24(GreyRgb(4, 2, rows), wide, 8, 2)) << c.name;
        ASSERT_TRUE(ZoomBicubic24(GreyRgb(2, 4, columns), tall, 2, 8)) << c.name;
        bool equal = false;
        Channel expectedRows = c.out;
        expectedRows.insert(expectedRows.end(), c.out.begin(), c.out.end());
        EXPECT_EQ(Levels(wide, &equal), expectedRows) << c.name;
        EXPECT_TRUE(equal);
        Channel expectedColumns;
        for (int v : c.out)
            expectedColumns.insert(expectedColumns.end(), {v, v});
        EXPECT_EQ(Levels(tall, &equal), expectedColumns) << c.name;
        EXPECT_EQ(tall.Format(), PixelFormat::pf24bit);
    }
}

TEST(ZoomBilinear24, WorkedRowsAndPointSampledShrink)
{
    // 0, 255 enlarged to four columns: positions 0, 0.5, 1, 1.5; the last column repeats.
    Bitmap wide;
    ASSERT_TRUE(ZoomBilinear24(GreyRgb(2, 2, {0, 255, 0, 255}), wide, 4, 2));
    EXPECT_EQ(Levels(wide), (Channel{0, 128, 255, 255, 0, 128, 255, 255}));

    // Shrinking to half takes every second pixel, without averaging.
    const Bitmap source = Random24(6, 4, 11);
    for (auto zoom : {ZoomBilinear24, ZoomBicubic24}) {
        Bitmap half;
        ASSERT_TRUE(zoom(source, half, 3, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(half.ScanLine(y)[3 * x + c], source.ScanLine(2 * y)[6 * x + c]) << x << "," << y;
    }
}

TEST(ZoomBicubic24, SpecialSizes)
{
    const Bitmap source = Random24(7, 5, 3);
    Bitmap uniform(7, 5, PixelFormat::pf24bit);
    uniform.Fill(RgbColor(30, 140, 250));
    for (auto zoom : {ZoomBicubic24, ZoomBilinear24}) {
        // Its own size: an exact copy.
        Bitmap same(2, 2, PixelFormat::pf8bit);
        ASSERT_TRUE(zoom(source, same, 7, 5));
        EXPECT_EQ(same.Format(), PixelFormat::pf24bit);
        EXPECT_EQ(Bytes(same), Bytes(source));

        // A side of 1: stretched over the target, here from a uniform picture.
        for (auto [w, h] : {std::pair{1, 9}, {12, 1}, {1, 1}}) {
            Bitmap thin;
            ASSERT_TRUE(zoom(uniform, thin, w, h));
            ASSERT_EQ(thin.Width(), w);
            ASSERT_EQ(thin.Height(), h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    EXPECT_EQ(thin.ToQImage().pixel(x, y) & 0xFFFFFF, qRgb(30, 140, 250) & 0xFFFFFFu);
        }
        Bitmap none;
        EXPECT_TRUE(zoom(source, none, 0, 4));
        EXPECT_TRUE(none.IsEmpty());

        // A uniform picture stays uniform at any size.
        Bitmap grown;
        ASSERT_TRUE(zoom(uniform, grown, 23, 17));
        Bitmap expected(23, 17, PixelFormat::pf24bit);
        expected.Fill(RgbColor(30, 140, 250));
        EXPECT_EQ(Bytes(grown), Bytes(expected));

        // Source and target may be one bitmap.
        Bitmap self = GreyRgb(2, 2, {0, 255, 0, 255});
        ASSERT_TRUE(zoom(self, self, 4, 2));
        EXPECT_EQ(self.Width(), 4);
        EXPECT_EQ(Levels(self)[0], 0);
        EXPECT_EQ(Levels(self)[3], 255);
    }
}

TEST(ZoomBicubic24, RejectsSourcesThatAreNot24Bit)
{
    for (auto zoom : {ZoomBicubic24, ZoomBilinear24}) {
        Bitmap target = Random24(3, 3, 1);
        const QByteArray before = Bytes(target);
        EXPECT_FALSE(zoom(Bitmap(5, 5, PixelFormat::pf8bit), target, 10, 10));
        EXPECT_FALSE(zoom(Bitmap(5, 5, PixelFormat::pf32bit), target, 10, 10));
        EXPECT_FALSE(zoom(Bitmap(0, 0, PixelFormat::pf24bit), target, 10, 10));
        EXPECT_EQ(Bytes(target), before);
        EXPECT_EQ(target.Width(), 3);
    }
}

// ---- printing --------------------------------------------------------------------

TEST_F(PrintToPdf, PageSizeAndResolution)
{
    EXPECT_EQ(GetPrinterDPI(), 600);
    // The printable area is 7 x 9 inches.
    const int screenDpi = static_cast<int>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInchX()));
    EXPECT_EQ(GetPrintPageWidth(), 7 * screenDpi);
    EXPECT_EQ(GetPrintPageHeight(), 9 * screenDpi);
    EXPECT_EQ(GetScreenDPI(), screenDpi);
    // Positions on the page in those screen pixels become printer pixels.
    EXPECT_EQ(PageToPrinterX(screenDpi), 600);
    EXPECT_EQ(PageToPrinterY(2 * screenDpi), 1200);
    EXPECT_EQ(PageToPrinterX(-screenDpi / 2), -300);
    EXPECT_EQ(PageToPrinterX(0), 0);
    // Without any printer queue (as here) Qt's PDF writer still prints into a
    // file, so printing is always offered.
    EXPECT_TRUE(PrinterInstalled());
}

TEST_F(PrintToPdf, EveryModePlacesThePictureAtItsPrintedSize)
{
    // 96 x 64 screen pixels at 300 printer dpi over 96 screen dpi: 300 x 200
    // printer pixels. Modes 0 and 1 send the picture as it is for the printer
    // to scale; modes 2 and 3 send it at its printed size.
    struct Case {
        int mode;
        int sentWidth, sentHeight;
    };
    for (const Case c : {Case{0, 96, 64}, {1, 96, 64}, {2, 300, 200}, {3, 300, 200}}) {
        SCOPED_TRACE(c.mode);
        QFile::remove(file_);
        ASSERT_TRUE(PrintBitmap(TwoColours(96, 64), 120, 60, static_cast<std::uint8_t>(c.mode), 300, 96));
        const PdfSummary pdf = ExpectOnePage();
        ExpectPlaced(pdf, 120, 60, 300, 200);
        ASSERT_EQ(pdf.Images.size(), 1u);
        EXPECT_EQ(pdf.Images[0].Width, c.sentWidth);
        EXPECT_EQ(pdf.Images[0].Height, c.sentHeight);
        ExpectTwoColours(pdf.Images[0].Picture);
    }
}

TEST_F(PrintToPdf, PrinterDpiZeroMeansThePrintersOwn)
{
    // 960 x 640 at 600 over 96 dpi: 6,000 x 4,000 printer pixels (10 x 6.67 inches).
    ASSERT_TRUE(PrintBitmap(TwoColours(960, 640), 0, 0, 0, 600, 96));
    ExpectPlaced(ExpectOnePage(), 0, 0, 6000, 4000);
    QFile::remove(file_);
    ASSERT_TRUE(PrintBitmap(TwoColours(960, 640), 0, 0, 0, 0, 96));
    ExpectPlaced(ExpectOnePage(), 0, 0, 6000, 4000);
    // An 8-bit picture goes through the resamplers as well.
    QFile::remove(file_);
    Bitmap grey(48, 32, PixelFormat::pf8bit);
    ASSERT_TRUE(PrintBitmap(grey, 10, 20, 3, 0, 96));
    const PdfSummary pdf = ExpectOnePage();
    ExpectPlaced(pdf, 10, 20, 300, 200);
    ASSERT_EQ(pdf.Images.size(), 1u);
    EXPECT_EQ(pdf.Images[0].Width, 300);
}

TEST_F(PrintToPdf, UnknownModePrintsAnEmptyPage)
{
    ASSERT_TRUE(PrintBitmap(TwoColours(16, 16), 0, 0, 5, 300, 96));
    const PdfSummary pdf = ExpectOnePage();
    EXPECT_TRUE(pdf.Images.empty());
    EXPECT_TRUE(pdf.Placed.empty());
}

TEST_F(PrintToPdf, FailuresAreReported)
{
    // Bad input, a printed size beyond what the printer can address, or a
    // picture too large to resample start no job.
    EXPECT_FALSE(PrintBitmap(Bitmap(0, 0, PixelFormat::pf24bit), 0, 0, 3, 300, 96));
    EXPECT_FALSE(PrintBitmap(TwoColours(8, 8), 0, 0, 3, 300, 0));
    EXPECT_FALSE(PrintBitmap(TwoColours(8, 8), 0, 0, 3, -300, 96));
    EXPECT_FALSE(PrintBitmap(TwoColours(8, 8), 0, 0, 0, 2000000000, 1));
    EXPECT_FALSE(PrintBitmap(TwoColours(8, 8), 0, 0, 3, 200000000, 1));
    EXPECT_FALSE(QFile::exists(file_));
    // A job that cannot start: nowhere to print to, as without any printer.
    Printer().setOutputFileName(MakeTestDir("print") + "/missing/page.pdf");
    EXPECT_FALSE(PrintBitmap(TwoColours(8, 8), 0, 0, 3, 300, 96));
    Printer().setOutputFileName(QString());
    EXPECT_FALSE(PrintBitmap(TwoColours(8, 8), 0, 0, 0, 300, 96));
    EXPECT_FALSE(QFile::exists(file_));
}
