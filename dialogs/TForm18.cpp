/*
 * Builds a small modal dialog that states a problem and gives advice, and opens the advice's third
 * line when it is clicked. ShowAdviceDialog and ShowNoticeDialog each create the form on the
 * stack, replace its default texts as needed and run it modally. The memo's viewport, not the
 * memo, receives the mouse, so the event filter sits there and passes moves and releases to two
 * handlers. Both ask OnLinkLine whether the pointer is over the link.
 */
#include "dialogs/TForm18.h"

#include "platform/FormControls.h"
#include "platform/ModalDialog.h"
#include "platform/ShellOpen.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

TForm18::TForm18(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form18"));
    setWindowTitle(QStringLiteral("提示"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    Label1 = MakeNamed<QLabel>(this, QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("添加背景音乐失败！"));
    Label1->setWordWrap(true);
    Label2 = MakeNamed<QLabel>(this, QStringLiteral("Label2"));
    Label2->setText(QStringLiteral("解决方案:"));
    Memo1 = MakeNamed<QPlainTextEdit>(this, QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QStringLiteral("请确认音乐文件存在并且可以播放，\n或者先把它转换为MP3或WAV格式再添加。"));
    Memo1->viewport()->installEventFilter(this);
    Memo1->viewport()->setMouseTracking(true);
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("确定(&T)"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(Memo1, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(BitBtn1);
    layout->addLayout(row);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    resize(460, 260);
}

bool TForm18::OnLinkLine(int y) const
{
    // The default advice has two lines, so nothing in it is clickable.
    if (Memo1->document()->blockCount() <= 2)
        return false;
    // Each line is one text height of the memo's font.
    const int h = QFontMetrics(Memo1->font()).height();
    // At a text height of 15, y values 31 to 44 count as the link.
    return y > 2 * h && y < 3 * h;
}

void TForm18::Memo1MouseMove(int, int y)
{
    Memo1->viewport()->setCursor(OnLinkLine(y) ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void TForm18::Memo1MouseUp(int, int y)
{
    // A selection of more than ten characters counts as marking text, so releasing the button then
    // opens nothing.
    if (OnLinkLine(y) && Memo1->textCursor().selectedText().size() <= 10) {
        const QString link = Memo1->document()->findBlockByNumber(2).text().trimmed();
        if (!link.isEmpty())
            ShellOpenFile(link);
        return;
    }
    Memo1->viewport()->setCursor(Qt::IBeamCursor);
}

bool TForm18::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Memo1->viewport())
        ForwardMouseEvent(event, [](int, int) {}, [this](int x, int y) { Memo1MouseMove(x, y); },
                          [this](int x, int y) { Memo1MouseUp(x, y); });
    return QDialog::eventFilter(watched, event);
}

void ShowAdviceDialog(QWidget* owner, const QString& problem)
{
    TForm18 form(owner);
    if (!problem.isEmpty())
        form.Label1->setText(problem);
    ExecModal(form);
}

void ShowNoticeDialog(QWidget* owner, const QString& notice)
{
    TForm18 form(owner);
    // Without an empty line gap is -1, and left(-1) returns the whole notice.
    const qsizetype gap = notice.indexOf(QStringLiteral("\n\n"));
    form.Label1->setText(notice.left(gap).trimmed());
    if (gap >= 0) {
        // split returns at least one entry even for an empty string, so takeFirst has something to
        // take.
        QStringList advice = notice.mid(gap + 2).split(QLatin1Char('\n'));
        form.Label2->setText(advice.takeFirst());
        form.Memo1->setPlainText(advice.join(QLatin1Char('\n')));
    }
    ExecModal(form);
}
