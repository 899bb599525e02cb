#pragma once
// The chooser of the scanner or camera to take pictures from.
#include "album/SaneScanner.h"

#include <QDialog>

class QListWidget;
class QPushButton;

// "Select Source": the devices found, one of which the user picks. "Select"
// is only possible with a device selected; double-clicking a device picks it.
class TScanSourceDialog : public QDialog {
    Q_OBJECT
public:
    explicit TScanSourceDialog(const QList<SaneDevice>& devices, QWidget* owner = nullptr);

    QListWidget* ListBox1;
    QPushButton* Button1;  // Select
    QPushButton* Button2;  // Cancel

    // The name of the selected device; empty when none is selected.
    QString SelectedDevice() const;

private:
    void ListBox1Change();
    QList<SaneDevice> devices_;
};

// Shows the chooser modally; the chosen device's name, or empty when the user
// chose none.
QString SelectScanSource(QWidget* owner, const QList<SaneDevice>& devices);
