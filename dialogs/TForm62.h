#pragma once
// "Add frame": lays a frame picture over every photo selected in the main
// window's list, or takes the frame away again ("Clear").
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QListWidget;
class QProgressBar;
class QPushButton;

class TForm62 : public QDialog {
    Q_OBJECT
public:
    // Lists the frames of programFolder ("" = the program's own folder).
    explicit TForm62(QWidget* owner = nullptr, const QString& programFolder = QString());

    QListWidget* ListView1;   // row 0 "Clear", then the frame files
    QPushButton* BitBtn1;     // "&Ok"
    QPushButton* BitBtn2;     // "&Cancel"
    QProgressBar* Pb;

    // The album photos to frame, in list order (the caller's selection).
    QList<int> SelectedPhotos;
    // The main window's status text; may be empty.
    std::function<void(const QString&)> ShowStatus;
    // The photos whose streams changed in the last OK.
    QList<int> ChangedPhotos;

    void FormCreate();
    void UpdateFrameList(const QString& folder);
    void BitBtn1Click();

private:
    QString folder_;
};
