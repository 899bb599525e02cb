#pragma once
// Cut music clips: listens to a music file, marks a start and an end second
// and saves the part between them as a new file of the same type, copied
// without re-encoding.
#include "app/qzPlayer.h"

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

    // "mm:ss.zzz" of a time in ms.
    static QString GetPostionString(int ms);
    // Puts the file into Edit1 and opens it for listening; false after the
    // message when it cannot be played.
    bool OpenSource(const QString& file);
    // The name the save dialog proposes: the source + "_" + start + "_" + end.
    QString ProposedTarget() const;
    // Checks the marks and cuts into target; false after the message that says why.
    bool CutTo(const QString& target);
    // Installs this dialog's runner callbacks.
    void UpdateFFmpegph();

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Timer1Timer();

private:
    bool CheckMarks();
    bool StepOk = false;
};
