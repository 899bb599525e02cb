#pragma once
// "提示": a problem, the advice against it, and a link in the advice's third line.
#include <QDialog>
#include <QString>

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

// The advice dialog over owner, shown modally and freed: problem in Label1
// when given, otherwise the dialog's own texts.
void ShowAdviceDialog(QWidget* owner, const QString& problem = QString());
// A notice written as its problem, an empty line, a heading line and the
// advice lines, in the advice dialog: the problem in Label1, the heading in
// Label2 and the advice in Memo1. A notice without an empty line is all
// problem.
void ShowNoticeDialog(QWidget* owner, const QString& notice);
