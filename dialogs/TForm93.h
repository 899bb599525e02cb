#pragma once
// "Custom position": places a 3D scene embellishment in space with three
// track bars while the preview follows.
#include "dialogmodels/CustomPosition.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QSlider;

class TForm93 : public QDialog {
    Q_OBJECT
public:
    explicit TForm93(QWidget* owner = nullptr);

    QSlider *TrackBar1, *TrackBar2, *TrackBar3;   // x, y, z in thousandths
    QPushButton *BitBtn1, *BitBtn2;
    int Tag = 0;

    // With Tag 0 every change moves the preview's scene to (x, y, z).
    std::function<void(float x, float y, float z)> Ref3DSPos;

    // Ranges from the scene's extent, positions from the embellishment's.
    void SetUp(const TCustomPosition& position, const TSceneExtent& extent);
    // The values OK stores.
    TCustomPosition Result() const;

    void TrackBar1Change();
};

// Runs the dialog; position takes the result on OK. preview follows the
// track bars while the dialog is open.
bool RunCustomPositionDialog(QWidget* owner, const TSceneExtent& extent, TCustomPosition& position,
                             const std::function<void(float, float, float)>& preview);
