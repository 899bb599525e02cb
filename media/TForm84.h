#pragma once
// "Custom": a free video size for the MP4 options.
#include <QDialog>

class QPushButton;
class QSpinBox;

class TForm84 : public QDialog {
    Q_OBJECT
public:
    explicit TForm84(QWidget* owner = nullptr);

    QSpinBox* SpinEdit1;  // "Width:"
    QSpinBox* SpinEdit2;  // "Height:"
    QPushButton* BitBtn1; // "&Ok"
    QPushButton* BitBtn2; // "&Cancel"
};
