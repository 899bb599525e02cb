#pragma once
// WAV merge: joins WAV files one after the other into one WAV file.
#include "media/FileListView.h"
#include "media/ToolWorker.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TForm15 : public QDialog {
    Q_OBJECT
public:
    explicit TForm15(QWidget* owner = nullptr);

    QLabel* Label1;
    TFileListView* ListView1;   // "文件名"
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QPushButton* Button6;
    QPushButton* Button7;
    QProgressBar* PB;
    TToolWorker* Worker;

    void AddFiles(const QStringList& files);
    // Joins the rows on the worker (more than one row needed) into the name
    // chosen, given its extension (platform/OutputName.h); Button1 and
    // Button2 are disabled until done.
    bool MergeTo(const QString& chosen);

public slots:
    void Button1Click();
    void Button2Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();

private:
    void MergeDone(bool ok, const QString& errorText);
    void Enb(bool enabled);
};
