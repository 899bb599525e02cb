#pragma once
// "Please select the aspect ratio": 4:3 or 16:9, preselected by the screen.
#include <QDialog>
#include <QSize>

class QPushButton;
class QRadioButton;

class TForm85 : public QDialog {
    Q_OBJECT
public:
    // screen: the size the choice is preselected for (empty = the screen the program runs on).
    explicit TForm85(QWidget* owner = nullptr, QSize screen = {});
    QRadioButton* RadioButton1;   // "4:3"
    QRadioButton* RadioButton2;   // "16:9"
    QPushButton* BitBtn1;         // "&OK"
    int Tag = 0;                  // the caller's mode
    void FormCreate(QSize screen);
};
