#pragma once
// "Masks": "No mask" and the mask pictures "Mask/*.bmp" of the program
// folder; hidden range controls for the wizard's mask page.
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

class TForm52 : public QDialog {
    Q_OBJECT
public:
    // programFolder: where "Mask/" lies ("" = the program's own folder).
    explicit TForm52(QWidget* owner = nullptr, const QString& programFolder = QString());
    QListWidget* ListView1;
    QLabel *Label1, *Label2, *Label3;
    QSpinBox* SpinEdit1;   // from, 1..1000
    QSpinBox* SpinEdit2;   // to, 1..1000
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    void FormCreate();
    // Shows the range controls, limited to the photo count.
    void ShowRange(int photoCount);

private:
    QString folder_;
};

// The masks dialog for one embellishment: the item captioned maskName is
// preselected; on OK maskName takes the chosen caption ("No mask" when
// nothing is chosen). False when cancelled.
bool ChooseMaskDialog(QWidget* owner, const QString& programFolder, QString& maskName);
