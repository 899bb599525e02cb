#pragma once
// "Input dimension value": a width and a height, with the proportion locked
// to the base size the opener sets.
#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

class TForm51 : public QDialog {
    Q_OBJECT
public:
    explicit TForm51(QWidget* owner = nullptr);

    QSpinBox* SpinEdit1;   // width, 1..10000
    QSpinBox* SpinEdit2;   // height, 1..10000
    QCheckBox* CK1;        // "Lock proportion"
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    // The proportion kept while CK1 is checked.
    int BaseWidth = 100;
    int BaseHeight = 100;

    // Shows the dialog for width x height; on OK both take the typed size.
    static bool AskSize(QWidget* owner, int& width, int& height);
    // Both boxes and both bases := width x height.
    void SetSize(int width, int height);
    void SpinEdit1Change();
    void SpinEdit2Change();

private:
    bool updating_ = false;
};
