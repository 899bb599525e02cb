/*
 * Paints the image against the panel's full rectangle, whatever part needs repainting.
 */
#include "slideshow/kdImagePanel.h"

#include <QPainter>

void TkdImagePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Image.PaintImage(painter, rect());
}
