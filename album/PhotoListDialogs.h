#pragma once
// The small dialogs of the photo list commands: batch settings (TForm65) and
// the number prompt (TForm66). Neither has logic of its own: the caller sets
// them up, shows them modally and reads the controls afterwards.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// "Batch settings": one value for all photos or for a range of them.
class TForm65 : public QDialog {
    Q_OBJECT
public:
    explicit TForm65(QWidget* owner = nullptr);
    QLabel* Label1;          // the field's caption
    QLineEdit* Edit1;        // one-line value
    QPlainTextEdit* Memo1;   // multi-line value, hidden unless the caller shows it
    QRadioButton* Rb1;       // "All photos"
    QRadioButton* Rb2;       // "Specified range:"
    QSpinBox* SpinEdit1;     // first photo, counted from 1
    QSpinBox* SpinEdit2;     // last photo, counted from 1
    QPushButton* BitBtn1;    // OK
    QPushButton* BitBtn2;    // Cancel
};

// "Specify numeric": a single number.
class TForm66 : public QDialog {
    Q_OBJECT
public:
    explicit TForm66(QWidget* owner = nullptr);
    QLabel* Label1;          // "Number:"
    QSpinBox* SpinEdit1;
    QPushButton* BitBtn1;    // OK
    QPushButton* BitBtn2;    // Cancel
};
