#pragma once
// "提示信息": a tip whose text the caller sets in Label1.
#include <QDialog>

class QLabel;
class QPushButton;

class TForm49 : public QDialog {
    Q_OBJECT
public:
    explicit TForm49(QWidget* owner = nullptr);
    QLabel* Label1;
    QPushButton* BitBtn1;
};
