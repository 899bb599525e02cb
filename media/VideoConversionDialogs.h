#pragma once
// The video conversion dialogs: any video into a QZV video (TForm63), an
// animated GIF into a QZV video with its transparency (TForm87), and a video
// recompressed with H.264 through the ffmpeg program (TForm96).
#include "media/VideoConversion.h"
#include "platform/ToolSource.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

// Asks for a file name: save (true) or open (false), a proposed name and a
// filter; "" when cancelled. Tests replace it.
using TChooseFileProc = std::function<QString(bool save, const QString& proposed, const QString& filter)>;
TChooseFileProc& VideoDialogChooseFile();

class TForm63 : public QDialog {
    Q_OBJECT
public:
    explicit TForm63(QWidget* owner = nullptr);

    QLabel* Label1;
    QLabel* Label2;       // "Source video file:"
    QLabel* Label3;       // the source path, set by the caller
    QLabel* Label4;       // "QZV file location:"
    QLineEdit* Edit1;     // the target path
    QPushButton* Button1; // "&Browse..."
    QSpinBox* SpinEdit1;  // quality, %
    QSpinBox* SpinEdit2;  // frames per second
    QLabel* Label9;       // status
    QProgressBar* PB;
    QPushButton* BitBtn1; // "&Start Convert" / "&Stop"
    QPushButton* BitBtn2; // "&Cancel"
    int Tag = 0;          // 1 while converting

    // Edit1 := file, the name the caller made for the QZV (beside its video).
    void ProposeOutput(const QString& file);

public slots:
    void FormShow();
    void Button1Click();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TQzvConversion* running_ = nullptr;
    // The QZV's name as the caller proposed it (ProposeOutput), until the
    // user chooses another: a file of it is replaced only after the replace
    // question. The program's own name in the temporary folder is none.
    QString madeOutput_;
};

// Offers the conversion of source into a QZV video with TForm63, its source
// label set to label and the target proposed; the QZV written, or "" when the
// user closed the dialog without converting.
QString AskVideoConversion(QWidget* owner, const QString& label, const QString& source, const QString& target);

class TForm87 : public QDialog {
    Q_OBJECT
public:
    explicit TForm87(QWidget* owner = nullptr);

    QLineEdit* Edit1;      // the GIF path
    QPushButton* BitBtn11; // "浏览(&L)..."
    QPushButton* BitBtn1;  // "开始转换(&B)"
    QPushButton* BitBtn3;  // "关闭(&C)"
    QProgressBar* PB;

public slots:
    void BitBtn11Click();
    void BitBtn1Click();
};

class TForm96 : public QDialog {
    Q_OBJECT
public:
    explicit TForm96(QWidget* owner = nullptr);

    QLabel* Label1;
    QLabel* Label5;       // "Video file:"
    QLineEdit* Edit1;
    QPushButton* Button1; // "&Browse..."
    QPushButton* BitBtn1; // "&Compress"
    QPushButton* BitBtn2; // "&Exit"
    QProgressBar* PB;

    // The name proposed for the compressed copy of source.
    static QString ProposedName(const QString& source);

public slots:
    void Button1Click();
    void BitBtn1Click();

private:
    // The video browsed or typed, refused or put in the field; true when taken.
    bool TakeSource(const QString& name);
    // Why source cannot be compressed (none when it can, with its length).
    static TSourceRefusal CompressRefusal(const QString& source, int& lengthMs);
};
