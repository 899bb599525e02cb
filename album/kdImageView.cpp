/*
 * Shows the layered image as a widget: the component's size callback resizes the widget, and
 * painting draws the image first and the owner's overlay last.
 */
#include "album/kdImageView.h"

#include <QPaintEvent>
#include <QPainter>

TkdImageView::TkdImageView(QWidget* parent, const QString& objectName) : QWidget(parent)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_OpaquePaintEvent);
    OnViewResize = [this](TkdImageVcl&, int width, int height) { resize(width, height); };
}

void TkdImageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    PaintImage(painter, event->rect());
    if (OnPaint)
        OnPaint(painter);
}
