#pragma once
// A panel showing a layered image document as the engine composed it.
#include "imaging/kdImageVcl.h"

#include <QWidget>

class TkdImagePanel : public QWidget {
    Q_OBJECT
public:
    explicit TkdImagePanel(QWidget* parent = nullptr) : QWidget(parent) {}
    TkdImageVcl Image;

protected:
    void paintEvent(QPaintEvent* event) override;
};
