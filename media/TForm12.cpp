/*
 * Records sound into a file in the temporary folder and hands the caller its name. Button1 starts
 * a recording and, pressed again, finishes it and closes the dialog. While it runs, Recorder
 * delivers samples to OnData, which appends them to Recording; a set Recording pointer is what
 * marks a recording in progress. Each way out of the dialog's code passes through StopRecording,
 * which ends delivery before it finishes the file.
 */
#include "media/TForm12.h"

#include "album/Settings.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TForm12::TForm12(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("录制声音"));
    Label1 = MakeNamed<QLabel>(this, QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("录音质量:"));
    Cb = MakeNamed<QComboBox>(this, QStringLiteral("Cb"));
    // The order of these items matters: the current index is the quality number passed to
    // TSoundRecording::Create and RecorderFormat.
    Cb->addItems({QStringLiteral("CD 质量"), QStringLiteral("电话质量"), QStringLiteral("收音机质量"),
                  QStringLiteral("MPEG Layer-3 24000 Hz")});
    Cb->setCurrentIndex(RecordMp3);
    Button1 = MakeButton(this, QStringLiteral("Button1"), QStringLiteral("开始录制(&R)"));
    Button2 = MakeButton(this, QStringLiteral("Button2"), QStringLiteral("关闭窗口(&C)"));
    auto* quality = new QHBoxLayout;
    quality->addWidget(Label1);
    quality->addWidget(Cb, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* all = new QVBoxLayout(this);
    all->addLayout(quality);
    all->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TForm12::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm12::Button2Click);
    Recorder.OnData = [this](const QByteArray& samples) {
        if (Recording)
            Recording->AddSamples(samples);
    };
}

TForm12::~TForm12()
{
    StopRecording();
}

bool TForm12::StartRecording()
{
    // No device, no file: the check comes before anything is created.
    if (!AudioRecorder::HasInputDevice()) {
        AudioRecorder probe;
        // With no input device present, this start is made for the message it leaves in ErrorText.
        probe.Start(8000, 1);
        ShowMessage(this, probe.ErrorText, MsgIcon::Error);
        return false;
    }
    QString folder;
    GetTempFolder(folder);
    auto recording = std::make_unique<TSoundRecording>();
    const int quality = Cb->currentIndex();
    if (!recording->Create(folder, quality)) {
        // A failed Create may already have named a file, so what is left of it is removed.
        if (!recording->FileName().isEmpty())
            QFile::remove(recording->FileName());
        ShowWriteFailure(this, TWriter::SoundRecording, recording->ErrorText);
        return false;
    }
    // Recording is in place before the recorder starts, since OnData drops samples that find no
    // recording.
    Recording = std::move(recording);
    const TRecorderFormat& format = RecorderFormat(quality);
    if (!Recorder.Start(format.SampleRate, format.Channels)) {
        // The name is copied first: reset destroys the object that holds it.
        const QString name = Recording->FileName();
        Recording.reset();
        QFile::remove(name);
        ShowMessage(this, Recorder.ErrorText, MsgIcon::Error);
        return false;
    }
    RecordedFile = Recording->FileName();
    return true;
}

bool TForm12::StopRecording()
{
    // Nothing to stop counts as success, so Button2Click and the destructor may call this in
    // either state.
    if (!Recording)
        return true;
    // The recorder stops first so that no samples are added once Finish has completed the file.
    Recorder.Stop();
    const bool ok = Recording->Finish();
    if (!ok)
        ShowWriteFailure(this, TWriter::SoundRecording, Recording->ErrorText);
    Recording.reset();
    Button1Tag = 0;
    Button1->setText(QStringLiteral("开始录制(&R)"));
    return ok;
}

void TForm12::Button1Click()
{
    if (Button1Tag == 0) {
        if (!StartRecording())
            return;
        Button1Tag = 1;
        Button1->setText(QStringLiteral("停止录音(&S)"));
        return;
    }
    // A recording whose sizes were never written is no sound for the photo.
    if (StopRecording())
        accept();
    else
        reject();
}

void TForm12::Button2Click()
{
    StopRecording();
    reject();
}
