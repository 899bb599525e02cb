#pragma once
// MP3 to WAV: decodes one MP3 file into a 16-bit WAV file.
#include "media/ToolWorker.h"
#include "platform/ToolSource.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TForm11 : public QDialog {
    Q_OBJECT
public:
    explicit TForm11(QWidget* owner = nullptr);

    QLabel* Label1;
    QLineEdit* Edit1;   // the MP3 file
    QPushButton* Button1;
    QLabel* Label2;
    QLineEdit* Edit2;   // the WAV file
    QPushButton* Button2;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QProgressBar* PB;
    TToolWorker* Worker;

    // Edit1 := file, Edit2 := the same name with ".wav".
    void SetSource(const QString& file);

public slots:
    void Button1Click();
    void Button2Click();
    // Starts the conversion on the worker; BitBtn1 is disabled until done.
    void BitBtn1Click();

private:
    void ConvertDone(bool ok, const QString& errorText);
    // The MP3 browsed or typed, refused or taken as SetSource takes it;
    // true when taken.
    bool TakeSource(const QString& file);
    // Why source cannot be converted (none when it can).
    TSourceRefusal SourceRefusal(const QString& source) const;
    // The WAV's name as SetSource filled it in, until the user chooses
    // another: a file of it is replaced only after the replace question.
    QString MadeOutput;
};
