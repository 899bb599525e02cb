#pragma once
// The widget that shows a layered image component: it is the component (forms
// call its operations directly), paints ShowBmp through PaintImage and takes
// the view size that ApplyZoom gives it while AutoSize is on.
#include "imaging/kdImageVcl.h"

#include <QWidget>

#include <functional>

class TkdImageView : public QWidget, public TkdImageVcl {
    Q_OBJECT
public:
    // objectName is the form's field name ("kdImg", "kdImg1", ...).
    explicit TkdImageView(QWidget* parent = nullptr, const QString& objectName = QStringLiteral("kdImg"));
    // Draws over the document after it was painted (selection handles,
    // rubber bands, marching ants).
    std::function<void(QPainter& painter)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;
};
