/*
 * Draws a small sketch of the movie window with the photo area centred in it, and shows it in a
 * widget. The widget takes its shape from the movie's size and the area's size from a percentage;
 * either change asks for a repaint, which draws the whole sketch afresh.
 */
#include "flashwizard/TForm43_PhotoArea.h"

#include "platform/WizardControls.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

void DrawPhotoAreaSketch(QImage& image, int percent)
{
    if (image.isNull())
        return;
    const QPalette palette;
    const int bw = image.width(), bh = image.height();
    QPainter p(&image);
    // The window: desktop colour framed in the window-frame colour.
    p.setPen(palette.color(QPalette::Shadow));
    p.setBrush(TColorBox::DisplayColor(clBackground));
    // A one-pixel outline reaches one pixel beyond the given width and height, hence the - 1.
    p.drawRect(0, 0, bw - 1, bh - 1);
    // The photo area, centred: active caption framed in the active border.
    const int w = static_cast<int>(std::lround(percent * bw / 100.0));
    const int h = static_cast<int>(std::lround(percent * bh / 100.0));
    const int x = (bw - w) / 2, y = (bh - h) / 2;
    p.setPen(palette.color(QPalette::Mid));
    p.setBrush(TColorBox::DisplayColor(SystemColorBase + 2));  // active caption
    p.drawRect(x, y, std::max(w - 1, 0), std::max(h - 1, 0));
    p.setPen(Qt::red);
    p.drawText(QRect(0, 0, bw, bh), Qt::AlignCenter, QStringLiteral("相片显示区域"));
}

TPhotoAreaBox::TPhotoAreaBox(QWidget* parent) : QWidget(parent)
{
    SetMovieSize(SketchRoom.width(), SketchRoom.height());
}

void TPhotoAreaBox::SetMovieSize(int width, int height)
{
    // Sizes below 1 are raised to 1, as a zero side has no ratio to keep.
    const QSize movie = QSize(std::max(width, 1), std::max(height, 1)).scaled(SketchRoom, Qt::KeepAspectRatio);
    // A very thin movie still shows its label's line.
    setFixedSize(movie.expandedTo(QSize(16, 16)));
    update();
}

void TPhotoAreaBox::SetPercent(int percent)
{
    percent_ = percent;
    update();
}

void TPhotoAreaBox::paintEvent(QPaintEvent*)
{
    QImage image(size(), QImage::Format_RGB32);
    DrawPhotoAreaSketch(image, percent_);
    QPainter(this).drawImage(0, 0, image);
}
