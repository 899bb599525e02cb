#pragma once
// MP3 file merge: joins the frames of MP3 files of one format into one stream
// and writes one LRC file with the lyrics of all of them, each shifted to
// where its file begins. Closing the dialog stops a join.
#include "media/FileListView.h"
#include "media/ToolWorker.h"

#include <QDialog>

#include <memory>
#include <vector>

class QProgressBar;
class QPushButton;

class TForm16 : public QDialog {
    Q_OBJECT
public:
    explicit TForm16(QWidget* owner = nullptr);

    TFileListView* ListView1;   // "MP3 文件", "LRC 同步歌词文件"
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QPushButton* Button6;
    QPushButton* Button7;
    QProgressBar* Pb1;
    TToolWorker* Worker;

    // 10: a finished merge puts the output into Hint and closes with OK.
    int Tag = 0;
    QString Hint;

    // Rows for the files, with X.lrc beside X.mp3 as their lyrics.
    void AddFiles(const QStringList& files);
    // The selected row's lyrics.
    void SetLyrics(const QString& lrcFile);
    // Joins the rows on the worker into the name chosen, given its extension
    // (platform/OutputName.h); the form is disabled until done.
    bool MergeTo(const QString& chosen);
    void Enb(bool enabled);

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();

private:
    void MergeDone(bool ok, const QString& errorText);
    QString Output;
};
