#pragma once
// Printing of photos: the printer every print command uses, its page size in
// screen pixels and its resolution, and one bitmap printed as one job.
#include <cstdint>

class Bitmap;
class QPrinter;

// The program's printer, as the print dialog leaves it (created on first use,
// at the printer's own resolution; freed with the application).
QPrinter& Printer();

// True when the program can print: a printer queue is installed, or Qt's own
// PDF writer is there to print into a file, which the print dialog always
// offers. Print commands check it before they offer to print.
bool PrinterInstalled();

// The printable width and height of the page converted to screen pixels
// (device pixels x screen pixels per inch / printer dots per inch).
int GetPrintPageWidth();
int GetPrintPageHeight();
// The printer's horizontal resolution in dots per inch.
int GetPrinterDPI();
// The screen pixels per inch the page measures above are given in.
int GetScreenDPI();
// A position on the page given in the page measures' screen pixels, in
// printer pixels from the corner of the printable area (what PrintBitmap takes).
int PageToPrinterX(int x);
int PageToPrinterY(int y);

// Prints the bitmap as one job on Printer(), its top-left corner at (x, y) in
// printer pixels from the corner of the printable area, scaled by
// printerDpi / screenDpi (printerDpi 0: the printer's own resolution).
// mode 0: the picture stretched by the printer; 1: the same, smoothed;
// 2: resampled bilinearly to the printed size first; 3: bicubically;
// any other mode prints an empty page. False when the job cannot be started
// or finished, on an empty bitmap, a screenDpi not above 0, a negative
// printerDpi, a printed size out of range or a failing resampling.
bool PrintBitmap(const Bitmap& bitmap, int x, int y, std::uint8_t mode, int printerDpi, int screenDpi);
