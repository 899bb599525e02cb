#pragma once
// Cut music clips: listens to a music file, marks a start and an end second
// and saves the part between them as a new file of the same type, copied
// without re-encoding. Embedded in the sound synthesis tool it writes the
// clip (or the whole sound) as a 44,100 Hz stereo WAV file to the tool's
// temporary target and closes with OK; a video's sound is extracted first.
#include "album/qzPlayer.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;

class TForm55 : public QDialog {
    Q_OBJECT
public:
    explicit TForm55(QWidget* owner = nullptr);
    ~TForm55() override;

    QLabel* Label1;
    QLineEdit* Edit1;        // the source, read-only
    QPushButton* Button1;    // "&Browse..."
    QSlider* TB;
    QLabel* StaticText1;     // the play position
    QPushButton* Button2;    // "&Play"
    QPushButton* Button3;    // "P&ause"
    QPushButton* Button4;    // "Set to start"
    QPushButton* Button5;    // "Set to end"
    QSpinBox* SpinEdit1;     // start, seconds
    QSpinBox* SpinEdit2;     // end, seconds
    QPushButton* Button6;    // "Cut the clips"
    QPushButton* Button7;    // "All use" (hidden)
    QProgressBar* PB;
    QLabel* StaticText2;     // the total length (hidden)
    QTimer* Timer1;
    TqzPlayer Player;

    // Embedded use, set by the caller before showing.
    bool Embedded = false;
    QString TargetFile;       // the WAV file to write
    bool FromVideo = false;   // extract VideoFile's sound when shown
    QString VideoFile;
    int MaxLength = 99999999; // ms, the longest sound wanted
    // Read by the caller after OK: "All use" was chosen.
    bool UseWhole = false;
    // The temporary MP3 holding the video's sound; deleted on close.
    QString VideoSoundFile;

    // "mm:ss.zzz" of a time in ms.
    static QString GetPostionString(int ms);
    // Puts the file into Edit1 and opens it for listening; false after the
    // message when it cannot be played.
    bool OpenSource(const QString& file);
    // The name the save dialog proposes: the source + "_" + start + "_" + end.
    QString ProposedTarget() const;
    // The clip's extension: the source's, as its sound is copied as it stands.
    QString ClipExt() const;
    // Checks the marks and cuts into the name chosen, given the clip's
    // extension (platform/OutputName.h); false after the message that says
    // why, or when the user keeps a file of that name.
    bool CutTo(const QString& chosen);
    // True, after the message, when target is the music being cut.
    bool RefuseSourceAsTarget(const QString& target);
    // Installs this dialog's runner callbacks.
    void UpdateFFmpegph();
    // Extracts the video's sound into VideoSoundFile and loads it; with a
    // sound more than a second longer than MaxLength only its first MaxLength
    // can be marked.
    void GetAudioFromVideo(const QString& videoFile);
    // What showing the dialog does (the extraction while FromVideo).
    void FormActivate();

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Embedded: cuts the marked span (Button6) or converts the whole sound
    // (Button7) into TargetFile; the runner's done callback closes with OK.
    void CutEmbedded();
    void SetLoadedSource(const QString& file);
    bool CheckMarks();
    bool StepOk = false;
    bool Extracting = false;
    // The next tick of Timer1 closes the dialog with Cancel (a failed extraction).
    bool CloseOnTick = false;
};
