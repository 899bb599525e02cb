#pragma once
// The "Add status" dialog: after how many seconds a key state is reached.
#include <QDialog>

class QCheckBox;
class QLineEdit;

class TForm72 : public QDialog {
    Q_OBJECT
public:
    explicit TForm72(QWidget* owner = nullptr);
    QLineEdit* Edit1;      // seconds, "1"
    QCheckBox* CheckBox1;  // "创建补间动画", checked and hidden
};

// Opens the dialog with seconds and tween; true on OK with both read back.
bool RunStateTimeDialog(QWidget* owner, QString& seconds, bool& tween);
