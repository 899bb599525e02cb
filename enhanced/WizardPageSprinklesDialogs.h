#pragma once
// Small working forms of the dialogs the embellishment page opens: the
// scrolling dialog and the size dialog. The page reaches every dialog through
// a hook, so fuller dialogs can take their place.
#include "enhanced/ScrollingLayers.h"
#include "enhanced/SprinkleEditing.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QSpinBox;

// The scrolling dialog's values.
struct TScrollDialogResult {
    int Cb1 = TimingCustom;
    QString Edit2 = QStringLiteral("10");
    int Cb2 = TimingCustom;
    QString Edit3 = QStringLiteral("100");
    int Cb3 = ScrollRightToLeft;
    QString Edit1 = QStringLiteral("10");
    int Cb4 = ScrollAtBottom;
    int SpinEdit1 = 32;
    int SpinEdit2 = 7;
};

class TForm99 : public QDialog {
    Q_OBJECT
public:
    TForm99(int photoCount, const TScrollDialogResult& values, QWidget* owner = nullptr);

    QComboBox *Cb1, *Cb2, *Cb3, *Cb4;
    QLineEdit *Edit1, *Edit2, *Edit3;
    QSpinBox *SpinEdit1, *SpinEdit2;

    TScrollDialogResult Result() const;
    // Choosing a vertical mode moves a top or bottom position to the right, a
    // horizontal mode a left or right position to the bottom.
    void Cb3Change();
};

// The size dialog "Input dimension value".
class TForm51 : public QDialog {
    Q_OBJECT
public:
    TForm51(int width, int height, QWidget* owner = nullptr);
    QSpinBox *SpinEdit1, *SpinEdit2;
};
