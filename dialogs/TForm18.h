#pragma once
// "提示": a problem, the advice against it, and a link in the advice's third line.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TForm18 : public QDialog {
    Q_OBJECT
public:
    explicit TForm18(QWidget* owner = nullptr);
    QLabel* Label1;          // the problem
    QLabel* Label2;          // "解决方案:"
    QPlainTextEdit* Memo1;   // the advice
    QPushButton* BitBtn1;
    // Whether the point (memo pixels) lies on the third line: strictly
    // between the heights of the first two lines and of the first three.
    bool OnLinkLine(int y) const;
    void Memo1MouseMove(int x, int y);
    void Memo1MouseUp(int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
