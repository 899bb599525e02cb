#pragma once
// Music file format conversion: one WAV, MP3 or WMA file into a WAV or MP3
// file of a chosen bit rate, sample rate and channel count, through ffmpeg.
#include "platform/ToolSource.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TForm48 : public QDialog {
    Q_OBJECT
public:
    explicit TForm48(QWidget* owner = nullptr);
    // The runner keeps no callback into a form that is gone.
    ~TForm48() override;

    QLineEdit* Edit1;        // the music file
    QPushButton* BitBtn1;    // "&Browse..."
    QGroupBox* GroupBox1;    // "WAV Setting"
    QComboBox* ComboBox1;    // kbps
    QComboBox* ComboBox2;    // Hz
    QComboBox* ComboBox3;    // channels
    QGroupBox* GroupBox2;    // "MP3 Setting"
    QComboBox* ComboBox4;
    QComboBox* ComboBox5;
    QComboBox* ComboBox6;
    QPushButton* Button1;    // "Convert to WAV ..."
    QPushButton* Button2;    // "Convert to MP3 ..."
    QProgressBar* PB1;

    // The name the save dialog proposes for kind 0 (WAV) or 1 (MP3).
    QString ProposedTarget(int kind) const;
    // Converts Edit1's file into the name chosen, given its format's
    // extension (platform/OutputName.h); false after the message that says
    // why, or when the user keeps a file of that name.
    bool ConvertTo(int kind, const QString& chosen);
    // The source's length in ms for the progress bar (0 when unknown); an MP3
    // that cannot be measured is measured again without its ID3v2 tag.
    static int MeasureSoundLength(const QString& fileName);
    // Installs this dialog's runner callbacks.
    void UpdateFFmpegph();

public slots:
    void BitBtn1Click();
    void Button1Click();
    void Button2Click();

private:
    void Checkfile(int kind);
    // Shows a refusal with the bar back at rest; false, the conversion's result.
    bool Refuse(const QString& text);
    // Refuse a missing source, or a target that is the source; true when they did.
    bool RefuseMissingSource();
    bool RefuseOwnSource(const QString& target);
    // The music browsed or typed, refused or put in the field; true when taken.
    bool TakeSource(const QString& file);
    // Why source cannot be converted (none when it can).
    TSourceRefusal SourceRefusal(const QString& source) const;
    bool StepOk = false;
};
