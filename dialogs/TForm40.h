#pragma once
// "Batch settings": display time, appear and hide effects and durations and
// scaling for a range of photos.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TForm40 : public QDialog {
    Q_OBJECT
public:
    explicit TForm40(QWidget* owner = nullptr);
    QSpinBox* SpinEdit1;   // duration, s
    QLineEdit* Edit1;      // appear duration, s
    QLineEdit* Edit2;      // hide duration, s
    QComboBox* Cb1;        // appear effect (filled by the caller)
    QComboBox* Cb2;        // hide effect
    QSpinBox* SpinEdit2;   // scaling, %
    QSpinBox* SpinEdit3;   // from
    QSpinBox* SpinEdit4;   // to
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    // Rewrites both durations as numbers ("1.5" for what is not one) and closes with OK.
    void BitBtn1Click();
};
