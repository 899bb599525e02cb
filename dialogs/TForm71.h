#pragma once
// The notice that the double pictures seen while a video is made are not in
// the video: two pictures blinking, an explanation and a spoken tip.
#include <QDialog>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TqzPlayer;

class TForm71 : public QDialog {
    Q_OBJECT
public:
    // programFolder holds "soundtip/" ("" = the program's own folder).
    explicit TForm71(QWidget* owner = nullptr, const QString& programFolder = QString());
    ~TForm71() override;
    QLabel *Image1, *Image2, *Image3, *Image4;
    QPlainTextEdit* Memo1;
    QPushButton* BitBtn1;
    QTimer* Timer1;
    std::unique_ptr<TqzPlayer> Player;

    void FormCreate(const QString& programFolder);
    void Timer1Timer();
    void BitBtn1Click();
    void FormClick();
    void Memo1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
