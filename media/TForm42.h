#pragma once
// Merge music files: joins WAV and MP3 files into one MP3 or WAV file of a
// chosen quality, with their lyrics merged beside it.
#include "media/FileListView.h"
#include "media/ToolWorker.h"

#include <QDialog>

#include <memory>

class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TMusicMerge;

class TForm42 : public QDialog {
    Q_OBJECT
public:
    explicit TForm42(QWidget* owner = nullptr);
    ~TForm42() override;

    TFileListView* ListView1;   // "Music files", "Lyrics files"
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QPushButton* Button6;
    QPushButton* Button7;
    QGroupBox* GroupBox1;       // "Sound quality"
    QRadioButton* RadioButton[6];
    QLabel* Label1;
    QProgressBar* PB1;
    QMenu* PopupMenu1;          // "Mp3..." / "Wav..."
    TToolWorker* Worker;        // runs the merge off the window's thread; closing stops it

    // 10: a finished merge puts the output into Hint and closes with OK.
    int Tag = 0;
    QString Hint;

    // Rows for the files (up to 2,001), with their lyrics found beside them.
    void AddFiles(const QStringList& files);
    void SetLyrics(const QString& lyricFile);
    // Starts merging the rows on the worker into the name chosen, given its
    // extension (platform/OutputName.h): Label1 names the
    // piece at work and PB1 follows it. The buttons stay usable meanwhile:
    // Close stops the merge, and a second start is refused while it runs.
    // False when it could not start.
    bool MergeTo(const QString& chosen, bool mp3);

public slots:
    void Button1Click();
    void Button5Click();
    void Button6Click();

private:
    // True, after saying why, while a merge runs.
    bool RefusedWhileMerging();
    void SaveAs(bool mp3);
    void ShowPiece(int piece);
    void MergeDone(bool ok, const QString& errorText);
    std::shared_ptr<TMusicMerge> Merge;
};
