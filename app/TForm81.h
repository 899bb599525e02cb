#pragma once
// The video clip cutter: previews a video, marks a start and an end second
// and cuts that span into a new MP4 or AVI file with the ffmpeg program.
#include "media/VideoReader.h"
#include "platform/Bitmap.h"
#include "platform/ToolSource.h"

#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class QWidget;

class TForm81 : public QDialog {
    Q_OBJECT
public:
    explicit TForm81(QWidget* owner = nullptr);
    ~TForm81() override;

    // "mm:ss.fff" of a position in ms: minutes at least two digits, the
    // milliseconds as three digits, or "0" when there are none.
    static QString GetPostionString(int ms);

    QLineEdit* Edit1;        // the source path
    QPushButton* Button1;    // "&Browse..."
    QWidget* Pb;             // the preview
    QSlider* TB;             // position, ms
    QLabel* StaticText1;     // position text
    QPushButton* Button2;    // "Play"
    QPushButton* Button3;    // "Pause"
    QPushButton* Button4;    // "Set to start"
    QPushButton* Button5;    // "Set to end"
    QSpinBox* SpinEdit1;     // start second
    QSpinBox* SpinEdit2;     // end second
    QPushButton* Button6;    // "Cut the clips"
    QProgressBar* PB1;
    QTimer* Timer1;
    QTimer* Timer2;
    QMenu* PopupMenu1;

    TqzVideoReader Reader;
    Bitmap PreviewBitmap;
    qint64 StartTick = 0;
    bool Paused = true;
    // Set by a caller: a finished cut closes the form with Accepted.
    bool CloseWhenDone = false;
    // The file of the last cut that was started.
    QString OutputFile;

public slots:
    // Opens fileName as the source (what the browse button does after its dialog).
    void OpenSource(const QString& fileName);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Timer1Timer();
    void TBChange();
    void CutMp4();
    void CutAvi();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Why the video cannot be cut, named as the preview refuses it.
    TSourceRefusal SourceRefusal(const QString& fileName) const;
    void Cut(bool mp4);
    void PaintPreview();
    qint64 Now() const;
};
