#pragma once
// Small working forms of the dialogs the embellishment page opens: the size
// dialog. The page reaches every dialog through a hook, so fuller dialogs
// can take their place.
#include <QDialog>

class QSpinBox;

// The size dialog "Input dimension value".
class TForm51 : public QDialog {
    Q_OBJECT
public:
    TForm51(int width, int height, QWidget* owner = nullptr);
    QSpinBox *SpinEdit1, *SpinEdit2;
};
