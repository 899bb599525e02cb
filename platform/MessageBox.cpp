#include "platform/MessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QThread>

namespace {
// What a window frame takes beside its title: the icon and the buttons.
constexpr int TitleButtonsRoom = 120;
QString g_title = QStringLiteral("Quorvel Zeviz Udova Vavud");
ScriptedMessages* g_script = nullptr;

// The window a box comes up over: its owner's window when that is on the
// screen, else the nearest one on the screen that holds it, else the window
// the user is working in. A box over a window not shown yet (a form still
// being prepared) or over none would open wherever the toolkit puts it, at
// the screen's corner.
QWidget* ShownOwner(QWidget* owner)
{
    for (QWidget* w = owner; w; w = w->parentWidget())
        if (w->window()->isVisible())
            return w->window();
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

MsgResult DefaultAnswer(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
        return MsgResult::Yes;
    default:
        return MsgResult::Ok;
    }
}
} // namespace

void SetApplicationTitle(const QString& title)
{
    g_title = title;
    if (QCoreApplication::instance())
        QCoreApplication::setApplicationName(title);
}

QString ApplicationTitle() { return g_title; }

ScriptedMessages::ScriptedMessages() { g_script = this; }
ScriptedMessages::~ScriptedMessages()
{
    if (g_script == this)
        g_script = nullptr;
}

MsgResult ShowMessage(QWidget* owner, const QString& text, MsgIcon icon, MsgButtons buttons,
                      MsgDefault defaultButton)
{
    return ShowWriterMessage(-1, owner, text, icon, buttons, defaultButton);
}

MsgResult ShowWriterMessage(int writer, QWidget* owner, const QString& text, MsgIcon icon, MsgButtons buttons,
                            MsgDefault defaultButton)
{
    if (g_script) {
        g_script->Shown.push_back({text, icon, buttons, writer, defaultButton});
        if (g_script->OnShown)
            g_script->OnShown(g_script->Shown.back());
        if (!g_script->Answers.isEmpty())
            return g_script->Answers.takeFirst();
        return DefaultAnswer(buttons);
    }
    QMessageBox box(ShownOwner(owner));
    box.setWindowTitle(g_title);
    box.setText(text);
    switch (icon) {
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    switch (buttons) {
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    if (defaultButton == MsgDefault::No)
        box.setDefaultButton(QMessageBox::No);
    // A short text would make the box narrower than its title, which the
    // window's frame then cuts; the title's width (and room for the frame's
    // icon and buttons) keeps it whole. The box lays itself out anew when its
    // icon or buttons are set, so this comes last.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(QFontMetrics(box.font()).horizontalAdvance(g_title) + TitleButtonsRoom, 0,
                                      QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    switch (box.exec()) {
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    default: return MsgResult::Ok;
    }
}

void ShowMessageFromAnyThread(const QString& text, MsgIcon icon)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        ShowMessage(nullptr, text, icon);
    else
        QMetaObject::invokeMethod(app, [text, icon] { ShowMessage(nullptr, text, icon); }, Qt::QueuedConnection);
}
