#include "imaging/kdPrint.h"

#include "platform/Bitmap.h"
#include "imaging/kdImageZoom.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

QPrinter* ProgramPrinter = nullptr;

void FreeProgramPrinter()
{
    delete ProgramPrinter;
    ProgramPrinter = nullptr;
}

// a * b / c rounded to the nearest integer, halves away from zero; -1 when c
// is 0 or the result does not fit in 32 bits.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long product = static_cast<long long>(a) * b;
    long long quotient = product / c;
    const long long remainder = product % c;
    if (2 * std::llabs(remainder) >= std::llabs(static_cast<long long>(c)))
        quotient += ((product < 0) != (c < 0)) ? -1 : 1;
    if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(quotient);
}

// The screen's logical pixels per inch; 96 where there is no screen.
int ScreenPixelsPerInch()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = app->primaryScreen()) {
            const int dpi = static_cast<int>(std::lround(screen->logicalDotsPerInchX()));
            if (dpi > 0)
                return dpi;
        }
    return 96;
}

} // namespace

QPrinter& Printer()
{
    if (!ProgramPrinter) {
        ProgramPrinter = new QPrinter(QPrinter::HighResolution);
        qAddPostRoutine(FreeProgramPrinter);
    }
    return *ProgramPrinter;
}

bool PrinterInstalled()
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        return true;
    // Without a queue the print dialog still offers to print into a PDF
    // file, and the program's printer starts out doing so.
    QPrinter probe(QPrinter::ScreenResolution);
    probe.setOutputFormat(QPrinter::PdfFormat);
    return probe.outputFormat() == QPrinter::PdfFormat && probe.paintEngine() != nullptr;
}

int GetPrintPageWidth()
{
    QPrinter& printer = Printer();
    return MulDiv(printer.width(), ScreenPixelsPerInch(), printer.logicalDpiX());
}

int GetPrintPageHeight()
{
    QPrinter& printer = Printer();
    return MulDiv(printer.height(), ScreenPixelsPerInch(), printer.logicalDpiY());
}

int GetPrinterDPI()
{
    return Printer().logicalDpiX();
}

int GetScreenDPI()
{
    return ScreenPixelsPerInch();
}

int PageToPrinterX(int x)
{
    return MulDiv(x, Printer().logicalDpiX(), ScreenPixelsPerInch());
}

int PageToPrinterY(int y)
{
    return MulDiv(y, Printer().logicalDpiY(), ScreenPixelsPerInch());
}

bool PrintBitmap(const Bitmap& bitmap, int x, int y, std::uint8_t mode, int printerDpi, int screenDpi)
{
    if (bitmap.IsEmpty() || screenDpi <= 0 || printerDpi < 0)
        return false;
    QPrinter& printer = Printer();

    // The picture is made ready before the job starts, so that a failure
    // never leaves an empty page in the printer.
    QImage picture;
    QRect target;
    bool smooth = false;
    try {
        const int dpi = printerDpi == 0 ? printer.logicalDpiX() : printerDpi;
        const int drawWidth = MulDiv(bitmap.Width(), dpi, screenDpi);
        const int drawHeight = MulDiv(bitmap.Height(), dpi, screenDpi);
        if (dpi <= 0 || drawWidth < 0 || drawHeight < 0)
            return false;
        if (mode == 0 || mode == 1) {
            // The printer scales the picture; mode 1 asks it to smooth.
            picture = bitmap.ToQImage();
            target = QRect(x, y, drawWidth, drawHeight);
            smooth = mode == 1;
        } else if (mode == 2 || mode == 3) {
            // Resampled here to the printed size, sent pixel for pixel.
            Bitmap source = bitmap;
            if (source.Format() != PixelFormat::pf24bit)
                source.SetPixelFormat(PixelFormat::pf24bit);
            Bitmap printed(0, 0, PixelFormat::pf24bit);
            const bool zoomed = mode == 2 ? ZoomBilinear24(source, printed, drawWidth, drawHeight)
                                          : ZoomBicubic24(source, printed, drawWidth, drawHeight);
            if (!zoomed)
                return false;
            if (!printed.IsEmpty()) {
                picture = printed.ToQImage();
                if (picture.isNull())
                    return false;
                target = QRect(QPoint(x, y), picture.size());
            }
        }
        if (!target.isEmpty() && picture.isNull())
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    if (!target.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        painter.drawImage(target, picture);
    }
    return painter.end();
}
