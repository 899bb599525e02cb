#pragma once
// Reading back the PDF files the printing tests print into: the pages, the
// media box, the pictures and where each picture was drawn.
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

struct PdfImage {
    int Width = 0;
    int Height = 0;
    QImage Picture;  // decoded when the stream could be read
};

struct PdfSummary {
    bool Header = false;
    int Pages = 0;
    QSizeF Media;                 // points
    std::vector<PdfImage> Images;
    std::vector<QRectF> Placed;   // where images were drawn, points from the page's top-left
};

// Reads the PDF file Qt's PDF writer produced at path.
PdfSummary ReadPdf(const QString& path);
