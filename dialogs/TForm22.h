#pragma once
// The position and size picker: the picture (layer 1 of kdImg1) is moved by
// dragging it, sized by its eight handles or typed in.
#include "dialogmodels/PickerGeometry.h"

#include <QDialog>
#include <QSize>

class Bitmap;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QWidget;
class TkdImageView;

class TForm22 : public QDialog {
    Q_OBJECT
public:
    explicit TForm22(QWidget* owner = nullptr);

    QScrollArea* ScrollBox1;
    TkdImageView* kdImg1;
    QWidget* Panel1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    QSpinBox* SpinEdit1;   // hidden opacity, 1..100
    QSpinBox* SpinEdit2;   // left
    QSpinBox* SpinEdit3;   // top
    QPushButton* Button1;  // "Specified size..."
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    // The longest side the picker holds its canvas and layer at. A layer
    // placed larger (a picture of many pixels at its own size) is held
    // reduced by one factor with its canvas and shown zoomed by as much, its
    // place still counted in canvas pixels: the picker shows no more of it
    // on a screen, and a few bytes announcing a huge picture cost little.
    static constexpr int HeldSide = 4096;

    // The callers' set-up: a transparent canvas of canvasWidth x canvasHeight
    // (layer 0, hidden) and the picture as layer 1 at place (size by the
    // halftone resize). False when the picture cannot be laid there.
    bool Prepare(int canvasWidth, int canvasHeight, const Bitmap& picture, const QRect& place);
    // The picker over a canvas of canvasWidth x canvasHeight for a placement
    // kept as fractions (PlacementFromFractions) of the picture's own size
    // (picture may hold it smaller); on OK the fractions of the new place and
    // size. False when cancelled or the picture cannot be shown.
    static bool PickPlacement(QWidget* owner, int canvasWidth, int canvasHeight, const Bitmap& picture, QSize own,
                              double& posX, double& posY, double& scaleX, double& scaleY);
    // The picker over a canvas of canvas's size with the picture laid at
    // layer and the hidden opacity field at opacity; on OK layer and opacity
    // hold the user's choice. False when cancelled or the picture cannot be
    // shown.
    static bool PickLayer(QWidget* owner, QSize canvas, const Bitmap& picture, QRect& layer, int& opacity);
    // Layer 1's left, top, width and height in canvas pixels.
    TPickerRect LayerRect() const;

    // The size dialog; tests put their own answer here (false = cancelled).
    std::function<bool(int& width, int& height)> RunSizeDialog;

    // Handlers; x and y in view pixels.
    void kdImg1Paint(QPainter& painter);
    void kdImg1MouseDown(int x, int y);
    void kdImg1MouseMove(int x, int y, bool shift);
    void kdImg1MouseUp(int x, int y, bool shift);
    void Panel1Resize();
    void SpinEdit2Change();
    void SpinEdit3Change();
    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Canvas pixels to the pixels the picker holds, and back.
    TPickerRect ToHeld(const TPickerRect& r) const;
    TPickerRect ToCanvas(const TPickerRect& r) const;
    // Layer 1 in the pixels the picker holds.
    TPickerRect HeldRect() const;
    void SetHeldRect(const TPickerRect& r, bool resize);
    void SetLayerRect(const TPickerRect& r, bool resize);
    void Refresh();
    double held_ = 1.0;        // held pixels a canvas pixel
    bool dragging_ = false;
    QPoint last_;
    int grabbed_ = -1;         // the handle grabbed, -1 the whole picture
    QRect rubber_;             // the rectangle a handle drag would give
    bool syncing_ = false;
};
