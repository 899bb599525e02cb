#pragma once
// The page setup dialog: a scaled preview of the printer's paper with a drop
// shadow and the photo on it. The photo is placed by dragging it or by its
// position in page pixels, can be centred per axis, and is printed at a chosen
// scale (printer dots per 96 screen pixels). The caller fills it and keeps the
// position and scale for the print command.
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

// A box painted all over in one colour.
class TPBColor : public QWidget {
    Q_OBJECT
public:
    explicit TPBColor(QWidget* parent = nullptr);

    // Stores the colour and repaints the whole box with it.
    void SetSelColor(TColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TColor selColor = RgbColor(255, 255, 255);
};

class TForm13 : public QDialog {
    Q_OBJECT
public:
    explicit TForm13(QWidget* owner = nullptr);

    // The paper: a panel painted white, with its grey shadow behind it.
    QWidget* PbColor2;
    TPBColor* PBColorOk2;
    TPBColor* PBColor1;
    // The photo on the paper, and the outline shown while it is dragged.
    QLabel* Image1;
    QWidget* Shape1;
    // Top-left corner of the photo on the page, in page pixels.
    QSpinBox* SpinEdit1;
    QSpinBox* SpinEdit2;
    QCheckBox* Ck1;  // centre horizontally
    QCheckBox* Ck2;  // centre vertically
    // Print scale: printer dots for 96 screen pixels.
    QSlider* TB1;
    QSpinBox* SpinEdit3;
    QPushButton* Button1;  // printer set-up
    QPushButton* BitBtn1;  // OK
    QPushButton* BitBtn2;  // Cancel

    // The photo to place, filled by the caller together with Image1's picture;
    // emptied when the dialog closes.
    Bitmap PagePhoto;
    // Page pixels per preview pixel.
    double PageScale = 1.0;

    // Sizes the paper preview, its shadow and the photo for the current page
    // and scale, then places the photo.
    void PageLayout();
    // Recomputes the centred coordinates and moves the preview to the position
    // the spin edits hold.
    void UpdatePosition();

    void Ck1Click();
    void Ck2Click();
    void SpinEdit1Change();
    void SpinEdit2Change();
    void SpinEdit3Change();
    void TB1Change();
    void Button1Click();
    // Dragging the photo; coordinates are Image1's.
    void Image1MouseDown(int x, int y);
    void Image1MouseMove(int x, int y);
    void Image1MouseUp(int x, int y);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The centred coordinate of one axis: half the page less half the printed photo.
    int CentredValue(int pageSize, int photoSize) const;
    // The drag distances, zero on axes that are centred.
    QPoint DragDistance(int x, int y) const;

    int dragX = 0;
    int dragY = 0;
    bool dragging = false;
};
