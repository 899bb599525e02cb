#pragma once
// The tilt correction dialog: a preview of the photo turned by the track
// bar's angle; the opener turns the document on OK.
#include "platform/Bitmap.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class TkdImageVcl;

class TForm28 : public QDialog {
    Q_OBJECT
public:
    explicit TForm28(QWidget* owner = nullptr);

    QScrollArea* ScrollBox1 = nullptr;
    QLabel* Image1 = nullptr;
    QSlider* TB = nullptr;       // -90..90
    QLabel* Label1 = nullptr;    // "Angle: <n>"
    QLabel* Label2 = nullptr;    // the hint, hidden
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    // Set by the opener: the preview's source picture and the document.
    Bitmap Source;
    TkdImageVcl* Image = nullptr;

    void TBChange();
    void DoChange();
    void ShowPreview(const Bitmap& picture);
};
