#pragma once
// The sound recorder: records from the sound input into a WAV file of ours in
// the temporary folder, in the quality chosen.
#include "media/SoundRecording.h"
#include "platform/AudioRecorder.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class TForm12 : public QDialog {
    Q_OBJECT
public:
    explicit TForm12(QWidget* owner = nullptr);
    ~TForm12() override;

    QLabel* Label1;
    QComboBox* Cb;         // the quality
    QPushButton* Button1;  // start / stop; its Tag: 0 idle, 1 recording
    QPushButton* Button2;
    int Button1Tag = 0;

    // The recording's file; the caller reads it after OK.
    QString RecordedFile;

    // Starts recording (Button1 idle) or stops it and closes with OK; a
    // recording that could not be written whole closes with Cancel.
    void Button1Click();
    // Stops a recording and closes with Cancel.
    void Button2Click();
    // Test accessor: a write of the running recording has failed.
    bool RecordingFailed() const { return Recording && Recording->Failed(); }

private:
    bool StartRecording();
    // False (the reason shown) when the recording could not be finished.
    bool StopRecording();

    AudioRecorder Recorder;
    std::unique_ptr<TSoundRecording> Recording;
};
